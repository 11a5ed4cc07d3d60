// The installed wait observer, read by whichever thread waits.

#include "platform/core/WaitObserver.h"

#include <atomic>
#include <cerrno>

namespace
{
std::atomic<IWaitObserver*> Installed{nullptr};
} // namespace

IWaitObserver* SetWaitObserver(IWaitObserver* observer)
{
    return Installed.exchange(observer);
}

void TObservedWait::Begin()
{
    if (begun_)
        return;
    begun_ = true;
    observer_ = Installed.load();
    if (observer_)
        observer_->WaitBegins();
}

TObservedWait::~TObservedWait()
{
    // The waiting call's caller reads its errno (a lock that stayed taken) after this.
    const int saved = errno;
    if (observer_)
        observer_->WaitEnds();
    errno = saved;
}

#pragma once
// A hook for the waits of the platform layer that last long enough to be seen, such as a lock
// another program holds: the program installs an observer that shows it is busy. A wait is
// told only once it has really begun (a call that gets what it waits for at once costs nothing),
// and on the thread that waits, which need not be the user-interface thread.

class IWaitObserver
{
public:
    virtual ~IWaitObserver() = default;
    virtual void WaitBegins() = 0;
    // Told once for every WaitBegins, on the same thread, however the wait ended.
    virtual void WaitEnds() = 0;
};

// Installs the observer (nullptr for none) and returns the one it replaced; the caller keeps
// ownership. A wait already begun ends with the observer it began with.
IWaitObserver* SetWaitObserver(IWaitObserver* observer);

// One wait of a blocking call: Begin tells the installed observer the first time it is called,
// the end of the scope tells it that the wait is over.
class TObservedWait
{
public:
    TObservedWait() = default;
    ~TObservedWait();
    TObservedWait(const TObservedWait&) = delete;
    TObservedWait& operator=(const TObservedWait&) = delete;
    void Begin();

private:
    bool begun_ = false;
    IWaitObserver* observer_ = nullptr;
};

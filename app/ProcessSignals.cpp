/*
 * Installs SIG_IGN for SIGXFSZ through sigaction, which covers the whole process.
 */
#include "app/ProcessSignals.h"

#include <csignal>

void IgnoreFileSizeLimitSignal()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

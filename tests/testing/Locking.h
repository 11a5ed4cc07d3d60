#pragma once
// Whether a folder's file system takes advisory locks (flock): where it refuses them (some
// network and FUSE file systems), a test of what locks keep apart has nothing to test, and
// skips instead of waiting for a lock that never comes or counting a refusal as a fault.

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

// Why files in folder take no lock; empty where they do.
inline std::string LockRefusal(const std::filesystem::path& folder)
{
    const std::string probe = (folder / ".vx_lock_probe").string();
    const int fd = ::open(probe.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    std::string why = fd < 0 ? std::strerror(errno) : "";
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        why = std::strerror(errno);
    if (fd >= 0)
        ::close(fd);
    ::unlink(probe.c_str());
    return why.empty() ? why : "no locks in " + folder.string() + ": " + why;
}

// Skips the running test, with the reason, where files in folder take no lock.
#define VX_SKIP_UNLESS_LOCKING(folder)                                                             \
    do                                                                                             \
    {                                                                                              \
        if (const std::string whyNot = LockRefusal(folder); !whyNot.empty())                       \
            GTEST_SKIP() << whyNot;                                                                \
    } while (false)

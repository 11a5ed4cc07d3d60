#pragma once
// A folder that refuses new files for one test, where files can only be rewritten in place.

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Makes a folder refuse new files, for root too: root ignores the folder's mode but not the
// immutable flag, which only root may set. Reason() tells why it could not be closed.
class TClosedFolder
{
public:
    explicit TClosedFolder(std::filesystem::path folder) : folder_(std::move(folder))
    {
        closed_ =
            geteuid() == 0 ? SetImmutable(true) : ::chmod(folder_.c_str(), 0500) == 0 && Refuses();
        if (!closed_)
            reason_ = "cannot close " + folder_.string() + ": " + std::strerror(errno);
    }
    ~TClosedFolder()
    {
        if (geteuid() == 0)
            SetImmutable(false);
        else
            ::chmod(folder_.c_str(), 0700);
    }
    TClosedFolder(const TClosedFolder&) = delete;
    TClosedFolder& operator=(const TClosedFolder&) = delete;

    bool Closed() const { return closed_; }
    const std::string& Reason() const { return reason_; }

private:
    bool SetImmutable(bool on)
    {
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        bool set = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        set = set && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0)
            ::close(fd);
        return set && (!on || Refuses());
    }
    bool Refuses() const
    {
        const std::string probe = (folder_ / "probe").string();
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return true;
        ::close(fd);
        ::unlink(probe.c_str());
        errno = EEXIST;
        return false;
    }

    std::filesystem::path folder_;
    bool closed_ = false;
    std::string reason_;
};

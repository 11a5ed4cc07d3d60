/*
 * Turns a spawn request into a running child. SpawnProgram first builds a TSpawnSetup, which
 * collects file actions and signal attributes for posix_spawn, then passes both along with a
 * pointer array over the request's strings. A failed preparation step stops the launch before a
 * child exists, and the caller sees 0 for that just as for a failed spawn. Nothing here waits for
 * the child.
 */
#include "platform/core/Spawn.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>

extern char** environ;

namespace
{
// What posix_spawn gets besides the arguments: the child's files and the signals the program
// ignores on purpose, back at their default action; Ready is false when a step failed.
class TSpawnSetup
{
public:
    explicit TSpawnSetup(const TSpawnRequest& request)
    {
        // Each init result is kept separately because the destructor may destroy only what was
        // initialised.
        haveActions_ = posix_spawn_file_actions_init(&actions_) == 0;
        haveAttributes_ = posix_spawnattr_init(&attributes_) == 0;
        ready_ = haveActions_ && haveAttributes_;
        if (!request.showStreams)
            for (int fd = 0; fd <= 2; ++fd)
                Check(posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null",
                                                       fd == 0 ? O_RDONLY : O_WRONLY, 0));
        if (!request.folder.empty())
            Check(posix_spawn_file_actions_addchdir_np(&actions_, request.folder.c_str()));
        // File actions run in the child in the order added, so this process keeps its own
        // descriptors.
        Check(posix_spawn_file_actions_addclosefrom_np(&actions_, 3));
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGXFSZ);
        Check(posix_spawnattr_setsigdefault(&attributes_, &defaults));
        // Without this flag posix_spawn ignores the signal set given above.
        Check(posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF));
    }
    ~TSpawnSetup()
    {
        if (haveActions_)
            posix_spawn_file_actions_destroy(&actions_);
        if (haveAttributes_)
            posix_spawnattr_destroy(&attributes_);
    }
    TSpawnSetup(const TSpawnSetup&) = delete;
    TSpawnSetup& operator=(const TSpawnSetup&) = delete;

    bool Ready() const { return ready_; }
    const posix_spawn_file_actions_t* Actions() const { return &actions_; }
    const posix_spawnattr_t* Attributes() const { return &attributes_; }

private:
    // One failure sticks: later successes cannot make the setup ready again.
    void Check(int result) { ready_ = ready_ && result == 0; }

    posix_spawn_file_actions_t actions_ = {};
    posix_spawnattr_t attributes_ = {};
    bool haveActions_ = false;
    bool haveAttributes_ = false;
    bool ready_ = false;
};
} // namespace

pid_t SpawnProgram(const TSpawnRequest& request)
{
    if (request.argv.empty())
        return 0;
    const TSpawnSetup setup(request);
    if (!setup.Ready())
        return 0;
    // The pointers borrow the request's strings, which must stay unchanged until the spawn call
    // returns.
    std::vector<char*> args;
    for (const std::string& arg : request.argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const auto spawn = request.searchPath ? posix_spawnp : posix_spawn;
    pid_t pid = 0;
    if (spawn(&pid, args[0], setup.Actions(), setup.Attributes(), args.data(), environ) != 0)
        return 0;
    return pid;
}

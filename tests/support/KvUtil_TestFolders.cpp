#include "tests/support/KvUtil_TestFolders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
// Set up at static initialisation, before any code can ask for a folder root; removed at exit.
struct TScratchRoot
{
    TScratchRoot()
    {
        char pattern[] = "/tmp/vx_kvutil_test_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        root = made != nullptr ? made : "/tmp/vx_kvutil_test_fallback";
        std::filesystem::create_directories(root + "/home");
        std::filesystem::create_directories(root + "/data");
        std::filesystem::create_directories(root + "/tmp");
        ::setenv("HOME", (root + "/home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ::setenv("TMPDIR", (root + "/tmp").c_str(), 1);
    }
    // Also when the run only lists the tests, so no global test environment tears down.
    ~TScratchRoot()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::string root;
    int scratchCount = 0;
};

TScratchRoot& Scratch()
{
    static TScratchRoot scratch;
    return scratch;
}
const TScratchRoot& scratchAtStart = Scratch();
} // namespace

String TestRoot()
{
    return FromUtf8(Scratch().root) + L"/";
}

String NewScratchFolder()
{
    const std::string folder = Scratch().root + "/case" + std::to_string(++Scratch().scratchCount);
    std::filesystem::create_directories(folder);
    return FromUtf8(folder) + L"/";
}

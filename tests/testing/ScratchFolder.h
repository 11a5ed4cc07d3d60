#pragma once
// A private folder for the files one test writes, removed with everything in it when the test
// ends; whole-file reads and writes and the file mode for checking what was written.

#include "platform/core/FileIO.h"
#include "platform/core/String.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vx_test_XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a scratch folder");
        path_ = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder with a trailing '/'.
    String Path() const { return FromUtf8(path_.string()) + L"/"; }
    // The full name of a file in the folder.
    String File(const String& name) const { return Path() + name; }
    String File(const std::string& name) const { return FromUtf8((path_ / name).string()); }
    String File(const char* name) const { return File(std::string(name)); }
    std::filesystem::path Native() const { return path_; }
    // Names in the folder, for checking that nothing else was left behind.
    int EntryCount() const
    {
        int n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path_))
            ++n;
        return n;
    }

private:
    std::filesystem::path path_;
};

inline std::string ReadWholeFile(const String& fileName)
{
    std::ifstream file(ToUtf8(fileName), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The bytes of a file as the program reads them; nothing where there is none to read.
inline std::optional<std::string> FileBytes(const String& fileName)
{
    std::string bytes;
    return ReadFileBytes(fileName, bytes) ? std::optional<std::string>(bytes) : std::nullopt;
}

inline void WriteWholeFile(const String& fileName, const std::string& bytes)
{
    std::ofstream file(ToUtf8(fileName), std::ios::binary | std::ios::trunc);
    file << bytes;
}

// The mode bits of a file, or of a link itself; 0 when there is none.
inline mode_t FileModeOf(const String& fileName)
{
    struct stat st = {};
    return lstat(ToUtf8(fileName).c_str(), &st) == 0 ? st.st_mode : 0;
}

// Sets the umask for one test and restores it.
struct TUmask
{
    mode_t previous;
    explicit TUmask(mode_t mask) : previous(umask(mask)) {}
    ~TUmask() { umask(previous); }
};

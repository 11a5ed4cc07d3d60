#pragma once
// A fresh folder per test under the system's temporary folder, removed with its contents.

#include "platform/core/String.h"

#include <filesystem>
#include <string>

class TestFolder
{
public:
    TestFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vx-core-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TestFolder() { std::filesystem::remove_all(path_); }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    // The folder with a trailing '/'.
    String Path() const { return FromUtf8(path_) + L"/"; }
    String File(const String& name) const { return Path() + name; }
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
    std::string path_;
};

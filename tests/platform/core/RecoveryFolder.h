#pragma once
// A recovery folder for rewrites in place and appends, as the program sets one at start.

#include "platform/core/FileIO.h"
#include "tests/testing/ScratchFolder.h"

#include <filesystem>
#include <string>

class TRecoveryFolder
{
public:
    TRecoveryFolder() { SetRewriteRecoveryFolder(folder_.Path()); }
    ~TRecoveryFolder() { SetRewriteRecoveryFolder(String()); }
    TRecoveryFolder(const TRecoveryFolder&) = delete;
    TRecoveryFolder& operator=(const TRecoveryFolder&) = delete;
    int EntryCount() const { return folder_.EntryCount(); }
    String File(const char* name) const { return folder_.File(name); }
    std::filesystem::path Native() const { return folder_.Native(); }
    // The name of an unfinished copy (".rewrite.XXXXXX") in the folder; empty when none.
    std::string UnfinishedCopy() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Native()))
            if (entry.path().filename().string().starts_with(".rewrite."))
                return entry.path().filename().string();
        return std::string();
    }

private:
    ScratchFolder folder_;
};

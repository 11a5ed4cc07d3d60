#pragma once
// A journal as an earlier release left it, made from the one a kill of this release left.

#include "platform/core/String.h"
#include "tests/platform/core/RecoveryFolder.h"
#include "tests/testing/ScratchFolder.h"

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

// Turns the one journal in the folder into one an earlier release wrote: the first version,
// which names its file without the identity and keeps no page hashes (an append's note then
// kept no bytes).
inline void MakeEarlierReleasesJournal(const TRecoveryFolder& recovery)
{
    std::filesystem::path journal;
    for (const auto& entry : std::filesystem::directory_iterator(ToUtf8(recovery.File(""))))
        journal = entry.path();
    std::string bytes = ReadWholeFile(FromUtf8(journal.string()));
    const size_t kind = bytes.find(' ') + 1, lengthEnd = bytes.find('\n', kind + 2);
    const size_t numbers = lengthEnd + 1 + std::stoul(bytes.substr(kind + 2, lengthEnd));
    const size_t numbersEnd = bytes.find('\n', numbers);
    std::istringstream fields(bytes.substr(numbers, numbersEnd - numbers));
    std::string newSize, oldSize, pages, skipped;
    fields >> newSize >> oldSize;
    for (int i = 0; i < 7; ++i)
        fields >> skipped;
    fields >> pages;
    const bool append = bytes.starts_with("vx-append");
    const size_t keptAt = numbersEnd + 1 + std::stoul(pages) * sizeof(uint64_t);
    bytes = bytes.substr(0, kind) + "1" + bytes.substr(kind + 1, numbers - kind - 1) + newSize +
            " 0 " + oldSize + "\n" + (append ? std::string() : bytes.substr(keptAt));
    std::filesystem::remove(journal);
    WriteWholeFile(FromUtf8(journal.replace_extension(".rewrite").string()), bytes);
}

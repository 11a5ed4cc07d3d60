#pragma once
// Journals a kill left in the recovery folder, changed as another release or medium would have
// left them.

#include "platform/core/FileSupport.h"
#include "platform/core/String.h"
#include "tests/platform/core/RecoveryFolder.h"
#include "tests/testing/ScratchFolder.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

// The one journal in the recovery folder.
inline std::filesystem::path OnlyJournal(const TRecoveryFolder& recovery)
{
    std::filesystem::path journal;
    for (const auto& entry : std::filesystem::directory_iterator(ToUtf8(recovery.File(""))))
        journal = entry.path();
    return journal;
}

// Where a journal's line of sizes and identity begins (after the kind, the version and the
// file's name) and where it ends.
struct TJournalLine
{
    size_t begin;
    size_t end;
};
inline TJournalLine NumbersLine(const std::string& bytes)
{
    const size_t kind = bytes.find(' ') + 1, lengthEnd = bytes.find('\n', kind + 2);
    const size_t begin = lengthEnd + 1 + std::stoul(bytes.substr(kind + 2, lengthEnd));
    return {begin, bytes.find('\n', begin)};
}

// Turns the one journal in the folder into one an earlier release wrote: the first version,
// which names its file without the identity and keeps no page hashes (an append's note then
// kept no bytes).
inline void MakeEarlierReleasesJournal(const TRecoveryFolder& recovery)
{
    std::filesystem::path journal = OnlyJournal(recovery);
    std::string bytes = ReadWholeFile(FromUtf8(journal.string()));
    const size_t kind = bytes.find(' ') + 1;
    const TJournalLine line = NumbersLine(bytes);
    std::istringstream fields(bytes.substr(line.begin, line.end - line.begin));
    std::string newSize, oldSize, pages, skipped;
    fields >> newSize >> oldSize;
    for (int i = 0; i < 7; ++i)
        fields >> skipped;
    fields >> pages;
    const bool append = bytes.starts_with("vx-append");
    const size_t keptBytesOffset = line.end + 1 + std::stoul(pages) * sizeof(uint64_t);
    bytes = bytes.substr(0, kind) + "1" + bytes.substr(kind + 1, line.begin - kind - 1) + newSize +
            " 0 " + oldSize + "\n" + (append ? std::string() : bytes.substr(keptBytesOffset));
    std::filesystem::remove(journal);
    WriteWholeFile(FromUtf8(journal.replace_extension(".rewrite").string()), bytes);
}

// Changes the file's identity the one journal in the folder names, as its medium gives the file
// when it comes back (another device number, a FAT stick's identity of another mount).
inline void ChangeJournalIdentity(const TRecoveryFolder& recovery,
                                  const std::function<void(TFileIdentity&)>& change)
{
    const std::filesystem::path journal = OnlyJournal(recovery);
    const std::string bytes = ReadWholeFile(FromUtf8(journal.string()));
    const TJournalLine line = NumbersLine(bytes);
    std::istringstream fields(bytes.substr(line.begin, line.end - line.begin));
    std::string newSize, oldSize, phase, pages;
    TFileIdentity id;
    fields >> newSize >> oldSize >> id.device >> id.fileSystem >> id.inode >> id.bornSeconds >>
        id.bornNanoseconds >> id.generation >> phase >> pages;
    change(id);
    std::ostringstream numbers;
    numbers << newSize << ' ' << oldSize << ' ' << id.device << ' ' << id.fileSystem << ' '
            << id.inode << ' ' << id.bornSeconds << ' ' << id.bornNanoseconds << ' '
            << id.generation << ' ' << phase << ' ' << pages;
    WriteWholeFile(FromUtf8(journal.string()),
                   bytes.substr(0, line.begin) + numbers.str() + bytes.substr(line.end));
}

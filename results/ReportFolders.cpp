// Report folders: made exclusively with mkdir under the reports folder, listed and pruned by
// their time-stamped names. Links are never followed: a link named like a report folder is left
// alone, and removing a folder removes links inside it, not what they point to.

#include "results/ReportFolders.h"

#include "support/KvUtil_Files.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr int SecondCounterLimit = 1000;

// "yyyymmdd-hhnnss-": digits at the places of the pattern's 'd', dashes at its '-'.
constexpr const wchar_t* NamePattern = L"dddddddd-dddddd-ddd";

// The number with leading zeros to the width (a longer number is cut to its last digits).
String Digits(int value, size_t width)
{
    String text = IntToStr(value);
    if (text.size() < width)
        text.insert(0, width - text.size(), L'0');
    return text.substr(text.size() - width);
}

bool IsReportFolder(const fs::directory_entry& entry)
{
    std::error_code error;
    return entry.symlink_status(error).type() == fs::file_type::directory &&
           IsReportFolderName(FromUtf8(entry.path().filename().string()));
}
} // namespace

String ReportsFolder()
{
    const String folder = GetDataFolderPath(L"Reports");
    return !folder.empty() && ForceDirectories(folder) ? folder : String();
}

bool IsReportFolderName(const String& name)
{
    const String pattern = NamePattern;
    if (name.size() != pattern.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
    {
        const bool digit = name[i] >= L'0' && name[i] <= L'9';
        if (pattern[i] == L'd' ? !digit : name[i] != pattern[i])
            return false;
    }
    return true;
}

String NewReportFolder(const String& root, TDateTime when)
{
    if (root.empty())
        return String();
    Word year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDate(when, year, month, day);
    DecodeTime(when, hour, minute, second, msec);
    const String stamp = Digits(year, 4) + Digits(month, 2) + Digits(day, 2) + L"-" +
                         Digits(hour, 2) + Digits(minute, 2) + Digits(second, 2) + L"-";
    for (int n = 0; n < SecondCounterLimit; ++n)
    {
        const String folder = IncludeTrailingPathDelimiter(root) + stamp + Digits(n, 3);
        if (::mkdir(ToUtf8(folder).c_str(), 0700) == 0)
            return IncludeTrailingPathDelimiter(folder);
        if (errno != EEXIST)
            return String();
    }
    return String();
}

int PruneReportFolders(const String& root, int keep, const String& keptFolder)
{
    std::error_code error;
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(ToUtf8(root), error))
        if (IsReportFolder(entry))
            folders.push_back(entry.path());
    if (error)
        return 0;
    std::sort(folders.begin(), folders.end());
    const fs::path kept = fs::path(ToUtf8(ExcludeTrailingPathDelimiter(keptFolder)));
    int removed = 0;
    for (const fs::path& folder : folders)
    {
        if (static_cast<int>(folders.size()) - removed <= std::max(0, keep))
            break;
        if (folder == kept)
            continue;
        fs::remove_all(folder, error);
        ++removed;
    }
    return removed;
}

void RemoveReportFolder(const String& folder)
{
    if (folder.empty())
        return;
    const fs::path path(ToUtf8(ExcludeTrailingPathDelimiter(folder)));
    if (!IsReportFolderName(FromUtf8(path.filename().string())))
        return;
    std::error_code error;
    if (fs::symlink_status(path, error).type() == fs::file_type::directory)
        fs::remove_all(path, error);
}

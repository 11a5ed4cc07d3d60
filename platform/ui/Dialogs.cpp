// The common dialogs: Execute goes through the dialog service.

#include "platform/ui/Dialogs.h"

#include "platform/core/Classes.h"
#include "platform/core/Folders.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/UIServices.h"

#include <algorithm>
#include <map>

namespace
{
// Runs the file and colour dialogs through the dialog service and completes what a file dialog
// returns. After a confirmed Execute, Accept adds a missing extension, rebuilds Files and stores
// the folder under the dialog's Name; StartFolder reads that folder back for a later opening. The
// remembered folders live in one process-wide record, where a folder confirmed in this run wins
// over the one in the ini file. The filter functions split the filter text, for the extension a
// save dialog adds and for messages.
const wchar_t* const DialogFoldersSection = L"FileDialogs";

struct TDialogFolders
{
    String File;
    // What this run confirmed, also when the file could not take it.
    std::map<String, String> Confirmed;
};

// The record is built on the first call and shared by the functions that read, write and reset the
// folders.
TDialogFolders& DialogFolders()
{
    static TDialogFolders folders;
    return folders;
}

// An unnamed dialog has no key to store under, and a folder equal to the remembered one returns
// early, which spares rewriting the ini file on each confirmation in the same place.
void RememberDialogFolder(const String& dialogName, const String& folder)
{
    if (dialogName.empty() || folder.empty() || LastDialogFolder(dialogName) == folder)
        return;
    TDialogFolders& folders = DialogFolders();
    folders.Confirmed[dialogName] = folder;
    if (folders.File.empty())
        return;
    try
    {
        TMemIniFile ini(folders.File);
        ini.WriteString(DialogFoldersSection, dialogName, folder);
        // WriteString changes only the copy in memory; without UpdateFile the folder would not
        // reach the disk.
        ini.UpdateFile();
    }
    catch (const std::exception&)
    {
        // A folder that cannot be kept for the next start is still used in this one.
    }
}
} // namespace

void SetDialogFoldersFile(const String& iniFile)
{
    // The whole record is replaced, so folders confirmed under the previous file cannot hide those
    // stored in the new one.
    DialogFolders() = TDialogFolders{iniFile, {}};
}

// Looks in this run's map first and in the ini file second. A missing or unreadable file counts as
// no remembered folder, so callers need to test only for an empty result.
String LastDialogFolder(const String& dialogName)
{
    if (dialogName.empty())
        return String();
    const TDialogFolders& folders = DialogFolders();
    if (const auto it = folders.Confirmed.find(dialogName); it != folders.Confirmed.end())
        return it->second;
    if (folders.File.empty() || !FileExists(folders.File))
        return String();
    try
    {
        TMemIniFile ini(folders.File);
        const String folder = ini.ReadString(DialogFoldersSection, dialogName, L"");
        // An empty value stays empty, because a delimiter added to it would look like a real
        // folder.
        return folder.empty() ? folder : IncludeTrailingPathDelimiter(folder);
    }
    catch (const std::exception&)
    {
        return String();
    }
}

// Splits at every bar first and pairs the parts afterwards. "Text|*.txt|Excel" gives three parts
// and one entry, as the third has no partner.
std::vector<TFilterEntry> ParseFilter(const String& filter)
{
    std::vector<TFilterEntry> entries;
    size_t start = 0;
    std::vector<String> parts;
    // The <= lets a text that ends in a bar yield a last empty part, so "Text|" becomes an entry
    // with empty patterns; an empty filter yields one part and no entry.
    while (start <= filter.size())
    {
        const size_t bar = filter.find(L'|', start);
        parts.push_back(filter.substr(start, bar == String::npos ? String::npos : bar - start));
        if (bar == String::npos)
            break;
        start = bar + 1;
    }
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        entries.push_back({parts[i], parts[i + 1]});
    return entries;
}

String FilterExtension(const String& filter, int filterIndex)
{
    const std::vector<TFilterEntry> entries = ParseFilter(filter);
    if (filterIndex < 1 || filterIndex > static_cast<int>(entries.size()))
        return String();
    const String& patterns = entries[filterIndex - 1].Patterns;
    // For "*.jpg;*.jpeg" this is "*.jpg"; without a semicolon find returns npos and the whole text
    // is taken.
    const String first = patterns.substr(0, patterns.find(L';'));
    // Three characters is the least that leaves something after "*."; "*.*" passes here and is
    // turned away by the wildcard test below.
    if (first.size() < 3 || first.compare(0, 2, L"*.") != 0)
        return String();
    const String extension = first.substr(2);
    if (extension.find_first_of(L"*?") != String::npos)
        return String();
    return extension;
}

String FilterFileTypes(const String& filter)
{
    String types;
    for (const TFilterEntry& entry : ParseFilter(filter))
    {
        String patterns = entry.Patterns;
        std::replace(patterns.begin(), patterns.end(), L';', L' ');
        // Both spellings count as named, with spaces or with semicolons between the patterns.
        // "Images|*.bmp;*.jpg" names neither and becomes "Images (*.bmp *.jpg)".
        const bool named = entry.Description.find(patterns) != String::npos ||
                           entry.Description.find(entry.Patterns) != String::npos;
        types += (types.empty() ? L"" : L", ") + entry.Description;
        if (!named)
            types += L" (" + patterns + L")";
    }
    return types;
}

TOpenDialog::TOpenDialog(TComponent* AOwner)
    : TCommonDialog(AOwner), files_(std::make_unique<TStringList>())
{
}

TOpenDialog::~TOpenDialog() = default;

const TPropertyTable& TOpenDialog::ClassProperties()
{
    using C = TOpenDialog;
    static const TPropertyTable table(
        &TComponent::ClassProperties(),
        {PublishedProp<C>(
             L"FileName", [](const C& c) { return c.FileName(); }, &C::SetFileName),
         PublishedProp<C>(
             L"Filter", [](const C& c) { return c.Filter(); }, &C::SetFilter),
         PublishedProp<C>(L"FilterIndex", &C::FilterIndex, &C::SetFilterIndex),
         PublishedProp<C>(
             L"InitialDir", [](const C& c) { return c.InitialDir(); }, &C::SetInitialDir),
         PublishedProp<C>(
             L"DefaultExt", [](const C& c) { return c.DefaultExt(); }, &C::SetDefaultExt),
         PublishedProp<C>(
             L"Title", [](const C& c) { return c.Title(); }, &C::SetTitle),
         PublishedProp<C>(L"Options", &C::Options, &C::SetOptions)});
    return table;
}

TStrings* TOpenDialog::Files() const
{
    return files_.get();
}

String TOpenDialog::AddedExtension(int /*filterIndex*/) const
{
    // Accept puts the dot in itself, so ".txt" and "txt" must both come out as "txt".
    return defaultExt_.empty() || defaultExt_[0] != L'.' ? defaultExt_ : defaultExt_.substr(1);
}

String TSaveDialog::AddedExtension(int filterIndex) const
{
    const String own = FilterExtension(Filter(), filterIndex);
    return own.empty() ? TOpenDialog::AddedExtension(filterIndex) : own;
}

// Tries the remembered folder, then InitialDir, and takes either only if it exists; the home
// folder is the last resort and is returned unchecked.
String TOpenDialog::StartFolder() const
{
    const String last = LastDialogFolder(Name());
    if (!last.empty() && DirectoryExists(last))
        return last;
    const String home = UserHomeFolder();
    if (initialDir_.empty())
        return home;
    // A relative folder is joined to home by plain concatenation, which relies on home ending in a
    // delimiter; ExpandFileName then resolves parts such as ".".
    const String initial = IncludeTrailingPathDelimiter(
        ExpandFileName(initialDir_[0] == PathDelim ? initialDir_ : home + initialDir_));
    return DirectoryExists(initial) ? initial : home;
}

void TOpenDialog::Accept()
{
    const String extension = AddedExtension(filterIndex_);
    // With extension "txt", "report" becomes "report.txt" while "report.csv" stays as it is. This
    // must come before Files is filled, so that both hold the completed name.
    if (!extension.empty() && !ExtractFileName(fileName_).empty() &&
        ExtractFileExt(fileName_).empty())
        fileName_ += L"." + extension;
    files_->Clear();
    files_->Add(fileName_);
    RememberDialogFolder(Name(), ExtractFilePath(fileName_));
}

bool TOpenDialog::Execute()
{
    if (!DialogService().ExecuteOpen(*this))
        return false;
    Accept();
    return true;
}

// Differs from the open dialog in the service call only; Accept reaches this class's
// AddedExtension through the virtual call and so prefers the chosen filter entry.
bool TSaveDialog::Execute()
{
    if (!DialogService().ExecuteSave(*this))
        return false;
    Accept();
    return true;
}

TColorDialog::TColorDialog(TComponent* AOwner)
    : TCommonDialog(AOwner), customColors_(std::make_unique<TStringList>())
{
}

TColorDialog::~TColorDialog() = default;

const TPropertyTable& TColorDialog::ClassProperties()
{
    using C = TColorDialog;
    static const TPropertyTable table(&TComponent::ClassProperties(),
                                      {PublishedProp<C>(L"Color", &C::Color, &C::SetColor),
                                       PublishedProp<C>(L"Options", &C::Options, &C::SetOptions)});
    return table;
}

TStrings* TColorDialog::CustomColors() const
{
    return customColors_.get();
}

bool TColorDialog::Execute()
{
    return DialogService().ExecuteColor(*this);
}

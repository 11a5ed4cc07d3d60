// KvUtil ini access. Each call opens the file whole (TMemIniFile), finds or places one key,
// and frees the file before it returns; writes go to disk at once through UpdateFile, which
// replaces the file atomically. Look-up order: given section, "Program", then every section in
// file order (the earliest holding the key wins). Cost: one parse of the file per call.

#include "support/KvUtil_Ini.h"

#include "platform/core/Classes.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "support/KvUtil_Files.h"
#include "support/Version.h"

#include <exception>
#include <functional>

namespace
{
// Serves twice: as the second place a read looks, and as the section a write uses when none is
// given.
const String kProgramSection = L"Program";
} // namespace

// If "Port" is held by [Net] and [Old], in that file order, and [Gui] is asked for, then [Gui] and
// [Program] fail and found becomes "Net". When no section holds the key, found keeps its earlier
// value.
bool IniFindKeySection(TCustomIniFile& ini, const String& section, const String& key, String& found)
{
    if (ini.ValueExists(section, key))
    {
        found = section;
        return true;
    }
    if (ini.ValueExists(kProgramSection, key))
    {
        found = kProgramSection;
        return true;
    }
    TStringList sections;
    ini.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i)
        if (ini.ValueExists(sections.Strings(i), key))
        {
            found = sections.Strings(i);
            return true;
        }
    return false;
}

namespace
{

// Runs the ini reader on the located key; any failure leaves the default with the flag set.
template <typename T, typename Reader>
T ReadValue(Reader read, const String& key, const String& section, const String& fileName,
            const T& defaultValue, bool* defaultUsed)
{
    // Set before any work, so that the early return and the exception path both report the default
    // without setting it again.
    if (defaultUsed != nullptr)
        *defaultUsed = true;
    try
    {
        TIniKeyLocation location;
        if (!IniOpenForRead(fileName, section, key, location))
            return defaultValue;
        // read is a pointer to a member function, which std::invoke calls on the open file with
        // the section where the key was really found. The default goes along as the reader's own
        // fallback, so a cleared flag means that the key was located and the reader did not throw.
        T value = std::invoke(read, *location.ini, location.section, location.key, defaultValue);
        if (defaultUsed != nullptr)
            *defaultUsed = false;
        return value;
    }
    catch (const std::exception&)
    {
        return defaultValue;
    }
}

// Unlike a read, a write does not search for the key. With an empty section the value goes to
// [Program] even if [Net] already holds the key; later reads that name [Net] still get the old
// value there, while reads naming a section without the key find [Program] first.
template <typename T, typename Writer>
String WriteValue(Writer write, const String& key, const T& value, const String& section,
                  const String& fileName)
{
    try
    {
        TIniKeyLocation location;
        if (!IniOpenForWrite(fileName, section, key, location))
            return String();
        const String target = location.section.empty() ? kProgramSection : location.section;
        std::invoke(write, *location.ini, target, location.key, value);
        // The setter changes only the copy in memory. The file name is returned after this call,
        // so a non-empty result means that the update ended without an exception.
        location.ini->UpdateFile();
        return location.file;
    }
    catch (const std::exception&)
    {
        return String();
    }
}
} // namespace

bool IniOpenForRead(const String& fileName, const String& section, const String& key,
                    TIniKeyLocation& location)
{
    location.ini.reset();
    location.section = section;
    location.key = key;
    location.file = ResolveIniFileName(fileName);
    // The resolved name can be the default ini file, which is returned without a test for
    // existence, so the check is needed here.
    if (!FileExists(location.file))
        return false;
    location.ini = std::make_unique<TMemIniFile>(location.file);
    if (IniFindKeySection(*location.ini, section, key, location.section))
        return true;
    // Dropping the file keeps the rule that location.ini is set exactly when the result is true.
    location.ini.reset();
    return false;
}

bool IniOpenForWrite(const String& fileName, const String& section, const String& key,
                     TIniKeyLocation& location)
{
    location.ini.reset();
    location.section = section;
    location.key = key;
    // Uses the expanded name, not the resolved one. A bare name that exists only in the current
    // directory is therefore read from there but written to the data folder, and from then on
    // reads prefer the data folder's file.
    location.file = ExpandIniFileName(fileName);
    // A missing file that can be created passes this test too, so a first write starts from an
    // empty ini and creates the file.
    if (IsFileWritable(location.file))
        location.ini = std::make_unique<TMemIniFile>(location.file);
    return location.ini != nullptr;
}

String IniReadString(const String& key, const String& section, const String& fileName,
                     const String& defaultValue, bool* defaultUsed)
{
    return ReadValue(&TCustomIniFile::ReadString, key, section, fileName, defaultValue,
                     defaultUsed);
}

bool IniReadBool(const String& key, const String& section, const String& fileName,
                 bool defaultValue, bool* defaultUsed)
{
    return ReadValue(&TCustomIniFile::ReadBool, key, section, fileName, defaultValue, defaultUsed);
}

// The type of defaultValue fixes the value type of ReadValue, so it must match what the chosen
// reader returns; the other typed readers work the same way.
int IniReadInteger(const String& key, const String& section, const String& fileName,
                   int defaultValue, bool* defaultUsed)
{
    return ReadValue(&TCustomIniFile::ReadInteger, key, section, fileName, defaultValue,
                     defaultUsed);
}

double IniReadFloat(const String& key, const String& section, const String& fileName,
                    double defaultValue, bool* defaultUsed)
{
    return ReadValue(&TCustomIniFile::ReadFloat, key, section, fileName, defaultValue, defaultUsed);
}

String IniWriteString(const String& key, const String& value, const String& section,
                      const String& fileName)
{
    return WriteValue(&TCustomIniFile::WriteString, key, value, section, fileName);
}

String IniWriteBool(const String& key, bool value, const String& section, const String& fileName)
{
    return WriteValue(&TCustomIniFile::WriteBool, key, value, section, fileName);
}

String IniWriteInteger(const String& key, int value, const String& section, const String& fileName)
{
    return WriteValue(&TCustomIniFile::WriteInteger, key, value, section, fileName);
}

String IniWriteFloat(const String& key, double value, const String& section, const String& fileName)
{
    return WriteValue(&TCustomIniFile::WriteFloat, key, value, section, fileName);
}

bool IniWriteOnce(const String& fileName, const std::function<bool(TCustomIniFile&)>& fill)
{
    try
    {
        TMemIniFile ini(fileName);
        // fill sees only the copy in memory; leaving before UpdateFile drops its changes and keeps
        // the file on disk as it was.
        if (!fill(ini))
            return false;
        ini.UpdateFile();
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

String ExpandIniFileName(const String& fileName)
{
    if (fileName.empty())
        return GetDefaultIniFileName();
    // The empty case has to be handled first, because front() on an empty string is undefined.
    if (fileName.front() == PathDelim)
        return fileName;
    // GetDataFolder ends in a delimiter, so plain joining is enough. When it gives "", the name
    // stays relative to the current directory.
    return GetDataFolder() + fileName;
}

String ResolveIniFileName(const String& fileName)
{
    const String expanded = ExpandIniFileName(fileName);
    if (FileExists(expanded))
        return expanded;
    // Matters for a relative name, which is now tried against the current directory; an absolute
    // name was already tested above, since expanding leaves it unchanged.
    if (!fileName.empty() && FileExists(fileName))
        return fileName;
    return GetDefaultIniFileName();
}

String GetDefaultIniFileName()
{
    const String product = GetVersionProductName(String());
    // Without a product name, a program file "/opt/tools/viewer" gives "viewer.ini": the folder is
    // removed first, then the extension is set.
    const String name = product.empty()
                            ? ChangeFileExt(ExtractFileName(GetProgramFileName()), L".ini")
                            : product + L".ini";
    return GetDataFilePath(name);
}

String GetIniFileName()
{
    return GetDefaultIniFileName();
}

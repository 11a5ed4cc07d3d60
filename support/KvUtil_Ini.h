#pragma once
// KvUtil ini access: single values read and written with one whole-file open per call.
// Reads look for the key in the given section, then in "Program", then in every section in
// file order; the caller's default is returned (flag set) when it is found nowhere or the file
// cannot be read. A file name may be absolute, bare (relative to the data folder) or empty
// (the program's default ini file).

#include "platform/core/IniFiles.h"
#include "platform/core/String.h"

#include <functional>
#include <memory>

// The working record of one call.
struct TIniKeyLocation
{
    std::unique_ptr<TMemIniFile> ini; // the open file; none when absent, not writable or no key
    String file;                      // the resolved file name actually used
    String section;                   // where the key was found, or where it is written
    String key;
};

// The section of an open file that holds key by the look-up order; false when none does.
bool IniFindKeySection(TCustomIniFile& ini, const String& section, const String& key,
                       String& found);
// Opens the resolved file and finds the key by the look-up order; true when location.ini is
// open (the key was found), with location.section naming where.
bool IniOpenForRead(const String& fileName, const String& section, const String& key,
                    TIniKeyLocation& location);
// Expands the name and opens the file when it is writable; the section is used unchanged.
bool IniOpenForWrite(const String& fileName, const String& section, const String& key,
                     TIniKeyLocation& location);

String IniReadString(const String& key, const String& section, const String& fileName,
                     const String& defaultValue, bool* defaultUsed = nullptr);
bool IniReadBool(const String& key, const String& section, const String& fileName,
                 bool defaultValue, bool* defaultUsed = nullptr);
int IniReadInteger(const String& key, const String& section, const String& fileName,
                   int defaultValue, bool* defaultUsed = nullptr);
double IniReadFloat(const String& key, const String& section, const String& fileName,
                    double defaultValue, bool* defaultUsed = nullptr);

// Write into section ("Program" when empty) and write the file back; the file written, or ""
// when it is not writable or any step fails.
String IniWriteString(const String& key, const String& value, const String& section,
                      const String& fileName);
String IniWriteBool(const String& key, bool value, const String& section, const String& fileName);
String IniWriteInteger(const String& key, int value, const String& section, const String& fileName);
String IniWriteFloat(const String& key, double value, const String& section,
                     const String& fileName);

// Many keys in one write: reads the file (its name used unchanged), lets fill change it in
// memory and replaces the file once, so that it holds its old keys or all the new ones, never a
// part. False, the file unchanged, when fill gives false or throws, or the write fails (errno
// set).
bool IniWriteOnce(const String& fileName, const std::function<bool(TCustomIniFile&)>& fill);

// The file to read: the expanded name if it exists, else the name as given if that exists,
// else the default ini file.
String ResolveIniFileName(const String& fileName);
// The file to write: empty -> the default ini file; absolute -> unchanged; else the data
// folder (created when missing) followed by the name.
String ExpandIniFileName(const String& fileName);
// <product name>.ini (or <program name>.ini without one) in the data folder.
String GetDefaultIniFileName();
// The same as GetDefaultIniFileName.
String GetIniFileName();

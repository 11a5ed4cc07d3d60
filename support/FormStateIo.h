#pragma once
// Shared by the two form-state modules: one ini section and the direction values travel in, so
// each control's state is described once for saving and restoring.

#include "platform/core/IniFiles.h"

#include <functional>

class TComponent;
class TCustomEdit;
class TMenu;
class TStringGrid;

constexpr int DirectionRead = 0;
constexpr int DirectionWrite = 1;

struct TStateIo
{
    TCustomIniFile& Ini;
    const String& Section;
    bool Write = false;

    // Writes current under key, or reads the key with current as default and hands it to set.
    void Bool(const String& key, bool current, const std::function<void(bool)>& set) const
    {
        if (Write)
            Ini.WriteBool(Section, key, current);
        else
            set(Ini.ReadBool(Section, key, current));
    }
    void Integer(const String& key, int current, const std::function<void(int)>& set) const
    {
        if (Write)
            Ini.WriteInteger(Section, key, current);
        else
            set(Ini.ReadInteger(Section, key, current));
    }
    void Text(const String& key, const String& current, const String& readDefault,
              const std::function<void(const String&)>& set) const
    {
        if (Write)
            Ini.WriteString(Section, key, current);
        else
            set(Ini.ReadString(Section, key, readDefault));
    }
};

// Every non-fixed cell of the grid under Name, separator, column, separator, row ("" when
// missing), column by column.
void GridCellsState(const TStateIo& io, TStringGrid& grid, const String& separator);
// The Checked of every direct sub-item S of every top-level item T under T's Name, separator,
// S's Name.
void MenuChecksState(const TStateIo& io, TMenu& menu, const String& separator);
// A drive letter as stored: one upper-case character, "" for none.
String DriveText(wchar_t drive);
// The component as an edit whose Text is stored (TEdit, TLabeledEdit, TMaskEdit), else nullptr.
TCustomEdit* StoredTextEdit(TComponent* component);

/*
 * Carries the state of a form's controls and its window position to and from an ini file. One walk
 * over the components serves both directions: each control hands a TStateIo its key, current value
 * and setter, and the write flag tells the direction. Entries go into a section named after the
 * form, with keys built from component names, so renaming either loses touch with entries already
 * saved. The position is handled apart from the controls, for mode 2 or a direct FormPositionToIni
 * call. SaveFormStateToIni and LoadFormStateFromIni resolve file names, while FormPositionToIni
 * and FormStateToIni use them as given.
 */
#include "support/FormState.h"

#include "platform/core/Folders.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdControls.h"
#include "platform/ui/UIServices.h"
#include "support/FormStateIo.h"
#include "support/KvUtil_Ini.h"

#include <algorithm>
#include <cwctype>

namespace
{

constexpr int MinimumFormSize = 100;
const String DefaultDrive = L"C";

// Stores one value per simple control and many for a grid or menu. The first matching type wins,
// and a component of no listed type is passed over without notice.
void ComponentState(const TStateIo& io, TComponent* component)
{
    const String& name = component->Name();
    // The drive box is tested ahead of TCustomCombo so that its letter is stored and not a list
    // index, which would point elsewhere once the list of drives changes.
    if (auto* check = dynamic_cast<TCheckBox*>(component))
        io.Bool(name, check->Checked(), [check](bool v) { check->SetChecked(v); });
    else if (TCustomEdit* edit = StoredTextEdit(component))
        io.Text(name, edit->Text(), edit->Text(), [edit](const String& v) { edit->SetText(v); });
    else if (auto* drive = dynamic_cast<TDriveComboBox*>(component))
        io.Text(name, DriveText(drive->Drive()), DefaultDrive,
                [drive](const String& v) { drive->SetDrive(v.empty() ? L'\0' : v[0]); });
    else if (auto* group = dynamic_cast<TRadioGroup*>(component))
        io.Integer(name, group->ItemIndex(), [group](int v) { group->SetItemIndex(v); });
    else if (auto* progress = dynamic_cast<TProgressBar*>(component))
        io.Integer(name, progress->Position(), [progress](int v) { progress->SetPosition(v); });
    else if (auto* track = dynamic_cast<TTrackBar*>(component))
        io.Integer(name, track->Position(), [track](int v) { track->SetPosition(v); });
    else if (auto* radio = dynamic_cast<TRadioButton*>(component))
        io.Bool(name, radio->Checked(), [radio](bool v) { radio->SetChecked(v); });
    else if (auto* grid = dynamic_cast<TStringGrid*>(component))
        GridCellsState(io, *grid, L"_");
    else if (auto* combo = dynamic_cast<TCustomCombo*>(component))
        io.Integer(name, combo->ItemIndex(), [combo](int v) { combo->SetItemIndex(v); });
    else if (auto* menu = dynamic_cast<TMenu*>(component))
        MenuChecksState(io, *menu, L"_");
}

void ControlsState(TComponent* form, TCustomIniFile& ini, bool write)
{
    const String section = form->Name();
    const TStateIo io{ini, section, write};
    for (int i = 0; i < form->ComponentCount(); ++i)
        ComponentState(io, form->Components(i));
}

String ProgramIniFile()
{
    return ChangeFileExt(ProgramFilePath(), L".ini");
}

// A bare name such as "a.ini" goes to the program folder, which is also the first place
// LoadFileName looks; a name with a path is kept as it is.
String SaveFileName(const String& fileName)
{
    if (fileName.empty())
        return ProgramIniFile();
    if (ExtractFilePath(fileName).empty())
        return ProgramFolder() + fileName;
    return fileName;
}

// The first existing of the three places, or "" when there is none.
String LoadFileName(const String& fileName)
{
    // The order decides which file wins when several exist. The program's own ini file comes last
    // even for a named file, so a load can succeed from a file other than the one asked for.
    for (const String& candidate : {ProgramFolder() + fileName, fileName, ProgramIniFile()})
        if (FileExists(candidate))
            return candidate;
    return String();
}

void SavePosition(TCustomForm& form, TCustomIniFile& ini)
{
    const String section = form.Name();
    const bool maximized = form.WindowState() == wsMaximized;
    // A maximized window's current bounds are those of the maximized state. Storing the restored
    // bounds instead keeps the size the form returns to when it leaves that state.
    const TRect bounds = maximized ? form.RestoredBounds() : form.BoundsRect();
    ini.WriteInteger(section, section + L"Top", bounds.Top);
    ini.WriteInteger(section, section + L"Left", bounds.Left);
    ini.WriteInteger(section, section + L"Height", bounds.Height());
    ini.WriteInteger(section, section + L"Width", bounds.Width());
    // Any state but maximized is stored as 0, so a minimized form comes back as a normal one.
    ini.WriteInteger(section, section + L"WindowState", maximized ? 2 : 0);
}

void RestorePosition(TCustomForm& form, TCustomIniFile& ini)
{
    const String section = form.Name();
    const int left = ini.ReadInteger(section, section + L"Left", form.Left());
    const int top = ini.ReadInteger(section, section + L"Top", form.Top());
    // A missing entry falls back to the form's present size. The minimum then applies to either
    // source: a stored width of 40 becomes 100, so the form cannot come back too small to grab.
    const int width =
        std::max(ini.ReadInteger(section, section + L"Width", form.Width()), MinimumFormSize);
    const int height =
        std::max(ini.ReadInteger(section, section + L"Height", form.Height()), MinimumFormSize);
    const int state = ini.ReadInteger(section, section + L"WindowState", 0);
    // Back to normal first, so that the bounds are set on the normal window and not on a maximized
    // one. Maximizing comes last, after the normal bounds are in place for a later restore.
    form.SetWindowState(wsNormal);
    form.SetBounds(left, top, width, height);
    // Stored bounds may come from a larger screen or one no longer attached, so they are fitted
    // before the form is shown with them.
    form.FitIntoWorkArea();
    if (state == 2)
        form.SetWindowState(wsMaximized);
}

} // namespace

String DriveText(wchar_t drive)
{
    // No drive (L'\0') gives the empty text, which ComponentState turns back into L'\0' on
    // reading; 'd' gives "D".
    return drive ? String(1, static_cast<wchar_t>(std::towupper(drive))) : String();
}

// Returns null for other components and for a null pointer, so callers can use it as the test for
// a storable edit. The cast inside relies on the dynamic_casts before it.
TCustomEdit* StoredTextEdit(TComponent* component)
{
    // Labelled and mask edits are not TEdits; memos are deliberately left out.
    if (dynamic_cast<TEdit*>(component) || dynamic_cast<TLabeledEdit*>(component) ||
        dynamic_cast<TMaskEdit*>(component))
        return static_cast<TCustomEdit*>(component);
    return nullptr;
}

// Fixed rows and columns are skipped, but the indices in the keys count them: with one fixed row
// and column, separator "_" and a grid named Grid, the first key is "Grid_1_1", column before row.
// The setter captures the loop variables by reference, so it must run before io.Text returns and
// must not be kept.
void GridCellsState(const TStateIo& io, TStringGrid& grid, const String& separator)
{
    for (int c = grid.FixedCols(); c < grid.ColCount(); ++c)
        for (int r = grid.FixedRows(); r < grid.RowCount(); ++r)
            io.Text(grid.Name() + separator + IntToStr(c) + separator + IntToStr(r),
                    grid.Cells(c, r), L"", [&](const String& v) { grid.SetCells(c, r, v); });
}

// Covers the direct children of the top-level items and nothing deeper; the check mark of a
// top-level item itself is not stored. Keys join both names, so item Wrap under View with
// separator "_" is "View_Wrap".
void MenuChecksState(const TStateIo& io, TMenu& menu, const String& separator)
{
    TMenuItem* items = menu.Items();
    for (int t = 0; t < items->Count(); ++t)
    {
        TMenuItem* top = items->Items(t);
        for (int s = 0; s < top->Count(); ++s)
        {
            TMenuItem* sub = top->Items(s);
            io.Bool(top->Name() + separator + sub->Name(), sub->Checked(),
                    [sub](bool v) { sub->SetChecked(v); });
        }
    }
}

bool SaveFormStateToIni(TComponent* form, int mode, const String& fileName)
{
    // The lambda calls the overload taking an open ini file, where form and mode are checked; its
    // result is handed to IniWriteOnce.
    return IniWriteOnce(SaveFileName(fileName),
                        [&](TCustomIniFile& ini) { return SaveFormStateToIni(form, mode, ini); });
}

bool SaveFormStateToIni(TComponent* form, int mode, TCustomIniFile& ini)
{
    auto* customForm = dynamic_cast<TCustomForm*>(form);
    // Mode 1 stores the controls, mode 2 the position as well, which needs a real form. All of
    // this is checked before the first write, so a refused call leaves ini untouched. The
    // dynamic_cast above accepts a null form.
    if (!form || (mode != 1 && mode != 2) || (mode == 2 && !customForm))
        return false;
    ControlsState(form, ini, true);
    if (mode == 2)
        SavePosition(*customForm, ini);
    return true;
}

bool LoadFormStateFromIni(TComponent* form, int mode, const String& fileName)
{
    if (!form || (mode != 1 && mode != 2))
        return false;
    const String file = LoadFileName(fileName);
    if (file.empty())
        return false;
    try
    {
        TIniFile ini(file);
        LoadFormStateFromIni(form, ini);
    }
    catch (const std::exception&)
    {
        return false;
    }
    // Mode 2 opens the same file again for the position, after the controls are already set. A
    // false from this step therefore does not mean that the form is unchanged.
    return mode == 1 || FormPositionToIni(DirectionRead, form, file);
}

void LoadFormStateFromIni(TComponent* form, TCustomIniFile& ini)
{
    ControlsState(form, ini, false);
}

// An unknown direction returns false here, whereas FormStateToIni answers it with true.
bool FormPositionToIni(int direction, TComponent* form, const String& fileName)
{
    auto* customForm = dynamic_cast<TCustomForm*>(form);
    if (!customForm || (direction != DirectionRead && direction != DirectionWrite))
        return false;
    if (direction == DirectionWrite)
    {
        return IniWriteOnce(fileName,
                            [&](TCustomIniFile& ini)
                            {
                                SavePosition(*customForm, ini);
                                return true;
                            });
    }
    // A missing file is reported as false before any change, so the form keeps its current
    // position.
    if (!FileExists(fileName))
        return false;
    try
    {
        TIniFile ini(fileName);
        RestorePosition(*customForm, ini);
    }
    catch (const std::exception&)
    {
        return false;
    }
    return true;
}

bool FormStateToIni(int direction, TComponent* form, const String& fileName)
{
    // An unknown direction counts as nothing to do and succeeds, even with a null form, because
    // this test comes first.
    if (direction != DirectionRead && direction != DirectionWrite)
        return true;
    if (!form)
        return false;
    // Mode 1 keeps the position out of the file, matching the read below, which restores controls
    // alone.
    if (direction == DirectionWrite)
        return IniWriteOnce(fileName,
                            [&](TCustomIniFile& ini) { return SaveFormStateToIni(form, 1, ini); });
    if (!FileExists(fileName))
        return false;
    TIniFile ini(fileName);
    ControlsState(form, ini, false);
    return true;
}

bool HasStrProperty(const TComponent* component, const String& property)
{
    // Accepts a published property of any type, so true does not promise that GetStrProperty has a
    // text to return. Unnamed components count as lacking the property.
    return component && !component->Name().empty() && IsPublishedProp(component, property);
}

String GetStrProperty(const TComponent* component, const String& property)
{
    const TPropInfo* info = component ? GetPropInfo(component, property) : nullptr;
    // The kind is checked before GetStrProp so that it is called for string properties alone. A
    // null component, an unknown property and one of another kind all give "", the same as a
    // property that is empty.
    if (!info || info->Kind != TTypeKind::tkUString)
        return String();
    return GetStrProp(component, property);
}

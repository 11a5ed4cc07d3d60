/*
 * Moves the state of controls and windows between forms and an ini file. The public functions
 * check scope, direction and file, open one ini object for the whole operation and pass it to
 * WriteFormState or ReadFormState, which take the controls first and the placement second. The
 * controls reach ComponentStateToIni one at a time, where the Tag decides which rows apply. Most
 * rows go through a TStateIo, so one line of code describes both saving and restoring. No state is
 * kept between calls; everything travels in the ini object and the arguments.
 */
#include "support/FormStateFull.h"

#include "platform/core/SysUtils.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdControls.h"
#include "platform/ui/UIServices.h"
#include "support/FormStateIo.h"
#include "support/KvUtil_Ini.h"
#include "support/KvUtil_Numbers.h"

#include <algorithm>
#include <cwctype>
#include <functional>

namespace
{

// Joins a component's Name to the parts of a key, as in Grid1___RowCount. Another value would
// leave the keys of existing files unfound. The placement keys are built without it.
const String Separator = L"___";
// RestorePlacement compares the stored text with this word exactly; any other text counts as not
// maximized.
const String Maximized = L"wsMaximized";
const String Normal = L"wsNormal";
// The one drive of this system, which holds the program file.
constexpr wchar_t ProgramDrive = L'c';

// Ignores case, because DriveText stores the letter in upper case while ProgramDrive is lower
// case.
bool DriveExists(wchar_t letter)
{
    return std::towlower(letter) == ProgramDrive;
}

// A count from the file, or fallback when it is missing or cannot be one.
int StoredCount(const TStateIo& io, const String& key, int fallback, int minimum = 0)
{
    // Only the returned count is tested against the range, not the fallback, so a caller can pass
    // a value outside it as a mark. With fallback 4, a stored 70000 or -1 gives 4.
    const int count = io.Ini.ReadInteger(io.Section, key, fallback);
    return count >= minimum && count <= MaxStoredCount ? count : fallback;
}

// Clears the numbered keys of an earlier, longer list: after saving five items and then three,
// keys 3 and 4 would otherwise stay in the section.
void DeleteIndexedKeys(const TStateIo& io, const String& prefix)
{
    // Stops at the first number that has no key, so it relies on the keys being numbered from 0
    // without gaps, as the writing loops do.
    for (int i = 0; io.Ini.ValueExists(io.Section, prefix + IntToStr(i)); ++i)
        io.Ini.DeleteKey(io.Section, prefix + IntToStr(i));
}

// Count and items; reading keeps the list when the count key is missing.
void ListState(const TStateIo& io, const String& name, TStrings& items)
{
    const String prefix = name + Separator;
    if (io.Write)
    {
        // Must come before the writing loop, since it would delete the new items as well.
        DeleteIndexedKeys(io, prefix);
        io.Ini.WriteInteger(io.Section, prefix + L"Count", items.Count());
        for (int i = 0; i < items.Count(); ++i)
            io.Ini.WriteString(io.Section, prefix + IntToStr(i), items.Strings(i));
        return;
    }
    // The fallback -1 separates a missing or unusable count from a stored 0: the first keeps the
    // present items, the second empties the list.
    const int count = StoredCount(io, prefix + L"Count", -1);
    if (count < 0)
        return;
    items.BeginUpdate();
    items.Clear();
    // A missing item key still adds an empty line, so later items keep their index: with count 3
    // and no key 1, the list becomes item 0, "", item 2.
    for (int i = 0; i < count; ++i)
        items.Add(io.Ini.ReadString(io.Section, prefix + IntToStr(i), L""));
    items.EndUpdate();
}

// Shares the Count key with ListState, which for a full Tag has already written the same number.
// With a partial Tag the items are not stored, so the count has to be written here.
void CheckStates(const TStateIo& io, TCheckListBox& list)
{
    const String prefix = list.Name() + Separator + L"Checked" + Separator;
    int count = list.Count();
    if (io.Write)
    {
        DeleteIndexedKeys(io, prefix);
        io.Ini.WriteInteger(io.Section, list.Name() + Separator + L"Count", count);
    }
    else
    {
        // The smaller count wins, so no index runs past the list: 5 stored and 3 present restores
        // 3. Without a stored count every present item is tried, and one without a key keeps its
        // check.
        count = std::min(StoredCount(io, list.Name() + Separator + L"Count", count), count);
    }
    for (int i = 0; i < count; ++i)
        io.Bool(prefix + IntToStr(i), list.Checked(i), [&](bool v) { list.SetChecked(i, v); });
}

void RemoveOldCells(const TStateIo& io, const String& name)
{
    // Column comes before row, so Grid1___2___3 is column 2, row 3. The order has to match the
    // keys GridCellsState uses.
    auto cellKey = [&](int c, int r)
    { return name + Separator + IntToStr(c) + Separator + IntToStr(r); };
    for (int c = 0; io.Ini.ValueExists(io.Section, cellKey(c, 0)); ++c)
        for (int r = 0; io.Ini.ValueExists(io.Section, cellKey(c, r)); ++r)
            io.Ini.DeleteKey(io.Section, cellKey(c, r));
}

void GridState(const TStateIo& io, TStringGrid& grid, bool full)
{
    const String prefix = grid.Name() + Separator;
    if (io.Write)
    {
        RemoveOldCells(io, grid.Name());
        // The size is written for a partial Tag too, although only a full one applies it when
        // reading.
        io.Ini.WriteInteger(io.Section, prefix + L"RowCount", grid.RowCount());
        io.Ini.WriteInteger(io.Section, prefix + L"ColCount", grid.ColCount());
    }
    else if (full)
    {
        // A grid keeps at least one row and column beyond its fixed ones.
        grid.SetRowCount(
            StoredCount(io, prefix + L"RowCount", grid.RowCount(), grid.FixedRows() + 1));
        // With one fixed column the minimum is 2, so a stored 1 is refused and the present column
        // count stays.
        grid.SetColCount(
            StoredCount(io, prefix + L"ColCount", grid.ColCount(), grid.FixedCols() + 1));
    }
    // Comes after the resizing, because the cells visited are those the grid has at this moment.
    // With a partial Tag, stored cells outside the present size are therefore not read.
    GridCellsState(io, grid, Separator);
}

void ComboState(const TStateIo& io, TCustomCombo& combo, bool full)
{
    // The items come before the index, which refers to them. When reading, the default for a
    // missing index is also taken after the list has been refilled.
    if (full)
        ListState(io, combo.Name(), *combo.Items());
    io.Integer(combo.Name(), combo.ItemIndex(), [&](int v) { combo.SetItemIndex(v); });
}

void DriveState(const TStateIo& io, TDriveComboBox& drive)
{
    // A missing key reads as "C" and not as the current drive, unlike the other rows, whose
    // default is the present value.
    io.Text(drive.Name(), DriveText(drive.Drive()), DriveText(ProgramDrive),
            [&](const String& v)
            {
                // Only the first character counts. An empty text or a letter other than c leaves
                // the drive as it is.
                if (!v.empty() && DriveExists(v[0]))
                    drive.SetDrive(static_cast<wchar_t>(std::towlower(v[0])));
            });
}

// The value as the lossless hex text of its double; a text that is no such value is missing.
void DateTimeState(const TStateIo& io, TDateTimePicker& picker)
{
    const String& name = picker.Name();
    const String current = DoubleToHex(picker.DateTime());
    io.Text(name + Separator + L"Val", current, current,
            [&picker](const String& v)
            {
                // A text that cannot be converted keeps the present date, and catching the
                // exception here lets the two keys below and the remaining components still be
                // read.
                try
                {
                    picker.SetDateTime(HexToDouble(v));
                }
                catch (const EConvertError&)
                {
                }
            });
    io.Bool(name + Separator + L"ShowCheckbox", picker.ShowCheckbox(),
            [&picker](bool v) { picker.SetShowCheckbox(v); });
    io.Bool(name + Separator + L"Checked", picker.Checked(),
            [&picker](bool v) { picker.SetChecked(v); });
}

// The rows that take every part of a component (Tag 0).
void FullRows(const TStateIo& io, TComponent* component)
{
    const String& name = component->Name();
    // The tests are independent and not an else chain; a class that matches two of them would
    // write the same key twice. The setters capture raw pointers, which is enough because TStateIo
    // calls them before it returns.
    if (auto* check = dynamic_cast<TCheckBox*>(component))
        io.Bool(name, check->Checked(), [check](bool v) { check->SetChecked(v); });
    if (TCustomEdit* edit = StoredTextEdit(component))
        io.Text(name, edit->Text(), edit->Text(), [edit](const String& v) { edit->SetText(v); });
    if (auto* drive = dynamic_cast<TDriveComboBox*>(component))
        DriveState(io, *drive);
    if (auto* group = dynamic_cast<TRadioGroup*>(component))
        io.Integer(name, group->ItemIndex(), [group](int v) { group->SetItemIndex(v); });
    if (auto* progress = dynamic_cast<TProgressBar*>(component))
        io.Integer(name, progress->Position(), [progress](int v) { progress->SetPosition(v); });
    if (auto* track = dynamic_cast<TTrackBar*>(component))
        io.Integer(name, track->Position(), [track](int v) { track->SetPosition(v); });
    if (auto* radio = dynamic_cast<TRadioButton*>(component))
        io.Bool(name, radio->Checked(), [radio](bool v) { radio->SetChecked(v); });
    if (auto* picker = dynamic_cast<TDateTimePicker*>(component))
        DateTimeState(io, *picker);
}

// The rows after the simple ones, in table order; full is false for a partial Tag.
void ListRows(const TStateIo& io, TComponent* component, bool full)
{
    const String& name = component->Name();
    if (auto* grid = dynamic_cast<TStringGrid*>(component))
        GridState(io, *grid, full);
    auto* combo = dynamic_cast<TCustomCombo*>(component);
    // A drive combo box already stores its letter under its plain Name in FullRows; the index
    // written here would replace it. With a partial Tag it therefore stores nothing.
    if (combo && !dynamic_cast<TDriveComboBox*>(component))
        ComboState(io, *combo, full);
    // Follows ComboState because selecting an item also changes the text of a combo box; restored
    // last, a typed text that is not in the list survives.
    if (auto* comboBox = dynamic_cast<TComboBox*>(component); comboBox && full)
        io.Text(name + Separator + L"Text", comboBox->Text(), comboBox->Text(),
                [comboBox](const String& v) { comboBox->SetText(v); });
    if (auto* list = dynamic_cast<TCustomListBox*>(component); list && full)
        ListState(io, name, *list->Items());
    // Has to follow ListState, so that the checks land on the restored items and not on those
    // about to be cleared.
    if (auto* checkList = dynamic_cast<TCheckListBox*>(component))
        CheckStates(io, *checkList);
    if (auto* memo = dynamic_cast<TCustomMemo*>(component); memo && full)
        ListState(io, name, *memo->Lines());
    if (auto* menu = dynamic_cast<TMenu*>(component); menu && full)
        MenuChecksState(io, *menu, Separator);
}

// The two border styles whose size the user can change by dragging.
bool Sizeable(const TCustomForm& form)
{
    return form.BorderStyle() == bsSizeable || form.BorderStyle() == bsSizeToolWin;
}

void SavePlacement(TCustomForm& form, TCustomIniFile& ini)
{
    const String section = form.Name();
    // For a form named Main the key is MainWindowState in section Main.
    if (form.WindowState() == wsMaximized)
    {
        // The position saved before stays in the file.
        ini.WriteString(section, section + L"WindowState", Maximized);
        return;
    }
    // Every state but maximized is stored as normal, a minimized window included.
    ini.WriteString(section, section + L"WindowState", Normal);
    ini.WriteInteger(section, section + L"Top", form.Top());
    ini.WriteInteger(section, section + L"Left", form.Left());
    // The size is written for every border style; RestorePlacement decides whether to use it.
    ini.WriteInteger(section, section + L"Height", form.Height());
    ini.WriteInteger(section, section + L"Width", form.Width());
}

// Keeps at least a third of the form's width and height on the desktop.
void KeepThirdOnDesktop(TCustomForm& form, const TRect& desktop)
{
    // Example: a form 900 wide on a desktop from 0 to 1920 may have its left edge between -600 and
    // 1620, so 300 pixels stay visible on either side. Top and height follow the same rule.
    const int width = form.Width();
    const int height = form.Height();
    int left = std::max(form.Left(), desktop.Left - (2 * width) / 3);
    left = std::min(left, desktop.Left + desktop.Width() - width / 3);
    int top = std::max(form.Top(), desktop.Top - (2 * height) / 3);
    top = std::min(top, desktop.Top + desktop.Height() - height / 3);
    form.SetBounds(left, top, width, height);
}

// The order matters: the size is set before the position is limited, since the limits depend on
// it, and maximizing comes last, so that the corrected bounds are those of the normal window. A
// missing key keeps the present value.
void RestorePlacement(TCustomForm& form, TCustomIniFile& ini)
{
    const String section = form.Name();
    form.SetTop(ini.ReadInteger(section, section + L"Top", form.Top()));
    form.SetLeft(ini.ReadInteger(section, section + L"Left", form.Left()));
    if (Sizeable(form))
    {
        form.SetHeight(ini.ReadInteger(section, section + L"Height", form.Height()));
        form.SetWidth(ini.ReadInteger(section, section + L"Width", form.Width()));
    }
    KeepThirdOnDesktop(form, ScreenService().ScreenRect());
    // A stored normal state sets nothing; only the maximized word changes the window state.
    if (ini.ReadString(section, section + L"WindowState", Normal) == Maximized)
        form.SetWindowState(wsMaximized);
}

// The list is empty when there is no Application. The pointers are borrowed: the application still
// owns the forms, so use the list at once and do not keep it.
std::vector<TCustomForm*> ApplicationForms()
{
    std::vector<TCustomForm*> forms;
    for (int i = 0; Application && i < Application->ComponentCount(); ++i)
        if (auto* form = dynamic_cast<TCustomForm*>(Application->Components(i)))
            forms.push_back(form);
    return forms;
}

// Goes by ownership, not by parent: it visits the components the form owns directly, wherever they
// are placed. Exclusion compares addresses, not names.
void ControlsToIni(int direction, TComponent* form, TCustomIniFile& ini,
                   const TComponentSet& excluded)
{
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (!excluded.count(form->Components(i)))
            ComponentStateToIni(direction, form, form->Components(i), &ini);
}

// Must be asked before WriteFormState or ReadFormState, which only compare the scope with 0 and 1
// and would treat a 3 like a 2.
bool ValidScope(int scope)
{
    return scope >= 0 && scope <= 2;
}

// The scope's state into ini; false, nothing written, for a placement of what is no form.
bool WriteFormState(TComponent* form, int scope, TCustomIniFile& ini, const TComponentSet& excluded)
{
    auto* customForm = dynamic_cast<TCustomForm*>(form);
    // Everything is tested before the first write, so a refusal leaves the ini object untouched.
    // Scope 1 accepts any component that owns others.
    if (!form || (scope != 1 && !customForm))
        return false;
    if (scope != 0)
        ControlsToIni(DirectionWrite, form, ini, excluded);
    if (scope != 1)
        SavePlacement(*customForm, ini);
    return true;
}

// The scope's state from ini: the controls first, then the placement, which is false for what
// is no form.
bool ReadFormState(TComponent* form, int scope, TCustomIniFile& ini, const TComponentSet& excluded)
{
    if (!form)
        return false;
    if (scope != 0)
        ControlsToIni(DirectionRead, form, ini, excluded);
    if (scope == 1)
        return true;
    // Tested only after the controls, unlike in WriteFormState: for scope 2 of a component that is
    // no form, the controls are already restored when this gives false.
    auto* customForm = dynamic_cast<TCustomForm*>(form);
    if (!customForm)
        return false;
    RestorePlacement(*customForm, ini);
    return true;
}

// The resolved file, read once, handed to load; false when it is missing.
bool LoadFromResolvedFile(int scope, const String& fileName,
                          const std::function<bool(TCustomIniFile&)>& load)
{
    if (!ValidScope(scope))
        return false;
    const String file = ResolveIniFileName(fileName);
    if (!FileExists(file))
        return false;
    // Lives only until load returns, so the callback must not keep a reference to it.
    TMemIniFile ini(file);
    return load(ini);
}

} // namespace

bool ComponentStateToIni(int direction, TComponent* form, TComponent* component,
                         TCustomIniFile* ini)
{
    if (!form || !component || !ini || (direction != DirectionRead && direction != DirectionWrite))
        return true;
    const int tag = component->Tag();
    // Tag 2 and above ends here; 0 takes both groups of rows below, while 1 or -1 takes only
    // ListRows in its reduced form. A TEdit with Tag 1 thus stores nothing.
    if (tag >= 2)
        return true;
    // TStateIo holds references to the section name and the ini, so this variable has to live as
    // long as io.
    const String section = form->Name();
    const TStateIo io{*ini, section, direction == DirectionWrite};
    const bool full = tag == 0;
    if (full)
        FullRows(io, component);
    ListRows(io, component, full);
    return true;
}

bool FormControlsToIni(int direction, TComponent* form, const String& fileName,
                       const TComponentSet& excluded)
{
    // Comes before the test for a null form, so an unknown direction gives true even without a
    // form.
    if (direction != DirectionRead && direction != DirectionWrite)
        return true;
    if (!form)
        return false;
    if (direction == DirectionWrite)
        return IniWriteOnce(fileName, [&](TCustomIniFile& ini)
                            { return WriteFormState(form, 1, ini, excluded); });
    // Without this test a missing file would read as an empty one, and the call would report
    // success.
    if (!FileExists(fileName))
        return false;
    // Loading leaves the file as it is.
    TMemIniFile ini(fileName);
    return ReadFormState(form, 1, ini, excluded);
}

bool FormPlacementToIni(int direction, TComponent* form, const String& fileName)
{
    // Here the form is tested before the direction, so an unknown direction gives true only for a
    // real form.
    auto* customForm = dynamic_cast<TCustomForm*>(form);
    if (!customForm)
        return false;
    if (direction != DirectionRead && direction != DirectionWrite)
        return true;
    // The empty set is only there to fill the parameter; scope 0 visits no controls.
    if (direction == DirectionWrite)
        return IniWriteOnce(fileName,
                            [&](TCustomIniFile& ini) { return WriteFormState(form, 0, ini, {}); });
    if (!FileExists(fileName))
        return false;
    TMemIniFile ini(fileName);
    return ReadFormState(form, 0, ini, {});
}

bool SaveFormState(TComponent* form, int scope, const String& fileName,
                   const TComponentSet& excluded)
{
    // The scope is tested first, so an invalid one never reaches the file.
    return ValidScope(scope) &&
           IniWriteOnce(ExpandIniFileName(fileName), [&](TCustomIniFile& ini)
                        { return WriteFormState(form, scope, ini, excluded); });
}

bool LoadFormState(TComponent* form, int scope, const String& fileName,
                   const TComponentSet& excluded)
{
    return LoadFromResolvedFile(scope, fileName,
                                [&](TCustomIniFile& ini)
                                { return ReadFormState(form, scope, ini, excluded); });
}

bool SaveAllFormsState(int scope, const String& fileName, const TComponentSet& excluded)
{
    const std::vector<TCustomForm*> forms = ApplicationForms();
    // Decided before the scope is looked at: without forms even an invalid scope gives true and no
    // file is touched.
    if (forms.empty())
        return true;
    return ValidScope(scope) && IniWriteOnce(ExpandIniFileName(fileName),
                                             [&](TCustomIniFile& ini)
                                             {
                                                 // The results can be ignored, since the list holds
                                                 // only forms and WriteFormState refuses none of
                                                 // them. Forms with the same Name share a section,
                                                 // and there the later one overwrites equal keys.
                                                 for (TCustomForm* form : forms)
                                                     WriteFormState(form, scope, ini, excluded);
                                                 return true;
                                             });
}

bool LoadAllFormsState(int scope, const String& fileName, const TComponentSet& excluded)
{
    const std::vector<TCustomForm*> forms = ApplicationForms();
    if (forms.empty())
        return true;
    return LoadFromResolvedFile(scope, fileName,
                                [&](TCustomIniFile& ini)
                                {
                                    bool all = true;
                                    // The call stands before && all, so the remaining forms are
                                    // still read after one has given false.
                                    for (TCustomForm* form : forms)
                                        all = ReadFormState(form, scope, ini, excluded) && all;
                                    return all;
                                });
}

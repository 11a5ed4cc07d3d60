#pragma once
// Form state in ini files: every supported control a form owns is saved under its Name in the
// section named after the form, and restored from there; on request the window position too.
//
// Controls, first matching class wins (derived classes match): TCheckBox and TRadioButton
// Checked ("1"/"0"); TEdit, TLabeledEdit, TMaskEdit Text; TDriveComboBox Drive (one character,
// "C" when missing); TRadioGroup and every other combo box ItemIndex; TProgressBar and TTrackBar
// Position; TStringGrid every non-fixed cell under Name_c_r ("" when missing); TMenu the Checked
// of every second-level item under TopName_SubName. Values are read with the control's current
// value as default, so a missing key or a text that is not a number changes nothing, and setting
// a control fires its events only when the value changes.
//
// Window position: keys Name+"Top", "Left", "Height", "Width" (the normal bounds, also while
// maximized) and Name+"WindowState" (0 normal, 2 maximized); restoring keeps the form at least
// 100 by 100 and inside the primary screen's work area.

#include "platform/core/IniFiles.h"
#include "platform/ui/Forms.h"

// File name rules: saving takes an empty name as the program's ini file (the program file with
// ".ini"), a bare name as relative to the program folder, anything else unchanged; loading takes
// the first existing of program folder + name, name, program ini file. Mode 1 is the controls,
// mode 2 the controls then the position; any other mode, or mode 2 of a component that is no
// form, gives false and touches nothing. False also when the file cannot be written or read, or
// a control refuses its value. A save replaces the file once, so that it holds the old state or
// the new one; a load that fails part-way keeps what it set before.
bool SaveFormStateToIni(TComponent* form, int mode, const String& fileName);
// The same into an ini the caller writes, so that it can add keys of its own before the one
// write of the file.
bool SaveFormStateToIni(TComponent* form, int mode, TCustomIniFile& ini);
bool LoadFormStateFromIni(TComponent* form, int mode, const String& fileName);
// Reads the controls as mode 1 does from an ini file the caller has read (its file is not
// looked at again). A control that refuses its value throws; what was done before stays.
void LoadFormStateFromIni(TComponent* form, TCustomIniFile& ini);

// Direction 1 saves the position (in one write of the file), 0 restores it (the file must
// exist); any other direction or a component that is not a form gives false. The file name is
// used unchanged.
bool FormPositionToIni(int direction, TComponent* form, const String& fileName);
// Direction 1 writes the controls as SaveFormStateToIni mode 1, 0 reads them as
// LoadFormStateFromIni mode 1 (the file must exist, else false); any other direction changes
// nothing and returns true. The file name is used unchanged.
bool FormStateToIni(int direction, TComponent* form, const String& fileName);

// The component's class publishes a property of that name and the component has a Name.
bool HasStrProperty(const TComponent* component, const String& property);
// The value of the published string property; "" when there is none or it holds no text.
String GetStrProperty(const TComponent* component, const String& property);

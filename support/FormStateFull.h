#pragma once
// The fuller form-state module: the controls of a form and its window placement in an ini file
// that is read whole and, when saving, written back whole. Bare file names live in the data
// folder (ExpandIniFileName when saving, ResolveIniFileName when loading).
//
// Section: the form's Name. A component's Tag chooses what is stored: 0 everything, 1 or any
// negative value a part, 2 and above nothing. Keys, N being the component's Name:
//   TCheckBox, TRadioButton     N: Checked                  TEdit, TLabeledEdit, TMaskEdit N: Text
//   TDriveComboBox              N: Drive letter             TRadioGroup N: ItemIndex
//   TProgressBar, TTrackBar     N: Position
//   TStringGrid                 N___RowCount, N___ColCount, N___c___r (non-fixed cells);
//                               a partial Tag restores only the cells
//   other combo boxes           N___Count, N___i, N: ItemIndex (partial: only the index);
//                               TComboBox also N___Text
//   list boxes, memos           N___Count, N___i
//   TCheckListBox               N___Count, N___Checked___i (also with a partial Tag)
//   TMenu                       T___S: Checked of every sub-item S of a top-level item T
// Placement: Name+"WindowState" ("wsMaximized" or "wsNormal"; a maximized form stores nothing
// else), Name+"Top", "Left", "Height", "Width"; restoring keeps a third of the form on the
// desktop and sets the size only of sizeable forms.
//
// Reading never rewrites the file. A missing key, or a value that cannot be read (not a number,
// a count outside 0..MaxStoredCount), leaves the control as it is; a list whose count key is
// missing keeps its items.

#include "platform/ui/Forms.h"
#include "support/FormState.h"

#include <set>

using TComponentSet = std::set<const TComponent*>;

// Counts above this are not taken from a file (they would only come from a damaged one).
constexpr int MaxStoredCount = 65536;

// Scope 0: the placement only; 1: the controls only; 2: the controls, then the placement. Any
// other scope, or a placement of what is no form: false, and nothing written. A save, of one
// form or of all, replaces the file once, so that it holds the old state or the new one.
// Loading needs the resolved file to exist.
bool SaveFormState(TComponent* form, int scope, const String& fileName,
                   const TComponentSet& excluded = {});
bool LoadFormState(TComponent* form, int scope, const String& fileName,
                   const TComponentSet& excluded = {});
// Every form the application owns, in order, with the same file; true when every call was
// (also when there is no form).
bool SaveAllFormsState(int scope, const String& fileName, const TComponentSet& excluded = {});
bool LoadAllFormsState(int scope, const String& fileName, const TComponentSet& excluded = {});

// Direction 1 saves, 0 loads (the file must exist); the components the form owns that are not
// excluded. Any other direction handles nothing and gives true. The name is used unchanged.
bool FormControlsToIni(int direction, TComponent* form, const String& fileName,
                       const TComponentSet& excluded = {});
// Direction 1 saves, 0 restores (the file must exist); a component that is not a form gives
// false; any other direction changes nothing and gives true.
bool FormPlacementToIni(int direction, TComponent* form, const String& fileName);
// Applies the table above to one component, reading (0) or writing (1). Always true.
bool ComponentStateToIni(int direction, TComponent* form, TComponent* component,
                         TCustomIniFile* ini);

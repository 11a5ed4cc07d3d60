#pragma once
// The standard controls: labels, edits and memos, buttons, check boxes and radio buttons, combo
// and list boxes, group boxes, scroll bars and static texts.
//
// Events follow the platform: Checked of a check box fires OnClick when it changes, a radio
// button fires OnClick when it becomes checked (and unchecks its siblings); Text of an edit
// fires OnChange when it changes; a combo or list box's ItemIndex set in code fires nothing,
// out-of-range indexes select none, and replacing an item's text keeps the selection. The user
// entry points (Toggle, SelectItem, UserSetText) fire what the user's action fires.

#include "platform/core/Classes.h"
#include "platform/ui/Control.h"

enum TTextLayout
{
    tlTop,
    tlCenter,
    tlBottom
};

class TCustomLabel : public TGraphicControl
{
    VX_CLASS(TCustomLabel, TGraphicControl)
    VX_PROPERTIES()

public:
    explicit TCustomLabel(TComponent* AOwner);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout value);
    TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* value) { focusControl_ = value; }

protected:
    void Notification(TComponent* component, bool inserting) override;

private:
    TAlignment alignment_ = taLeftJustify;
    bool autoSize_ = true;
    bool wordWrap_ = false;
    bool transparent_ = false;
    TTextLayout layout_ = tlTop;
    TWinControl* focusControl_ = nullptr;
};

class TLabel : public TCustomLabel
{
    VX_CLASS(TLabel, TCustomLabel)

public:
    using TCustomLabel::TCustomLabel;
};

enum TEditCharCase
{
    ecNormal,
    ecUpperCase,
    ecLowerCase
};

class TCustomEdit : public TWinControl
{
    VX_CLASS(TCustomEdit, TWinControl)

public:
    explicit TCustomEdit(TComponent* AOwner);
    virtual String Text() const { return text_; }
    // Fires OnChange when the text changes (in code and by the user alike).
    virtual void SetText(const String& value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int value) { maxLength_ = value; }
    wchar_t PasswordChar() const { return passwordChar_; }
    void SetPasswordChar(wchar_t value);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle value);
    bool Modified() const { return modified_; }
    void SetModified(bool value) { modified_ = value; }
    void Clear() { SetText(String()); }
    // The selection: SelLength characters from SelStart (the caret when SelLength is 0),
    // limited to the text. Text set in code puts the caret at the start.
    int SelStart() const { return selStart_; }
    void SetSelStart(int value) { Select(value, 0); }
    int SelLength() const { return selLength_; }
    void SetSelLength(int value) { Select(selStart_, value); }
    String SelText() const;
    void SelectAll() { Select(0, static_cast<int>(Text().size())); }
    // The user typed: the text changes, Modified is set and OnChange fires.
    void UserSetText(const String& value);
    // The user moved the caret or the selection: nothing fires.
    void UserSetSelection(int start, int length);

    TNotifyEvent OnChange;

protected:
    void Change();
    void StoreText(const String& value) { text_ = value; }

private:
    void Select(int start, int length);
    void StoreSelection(int start, int length);

    String text_;
    int selStart_ = 0;
    int selLength_ = 0;
    bool typing_ = false;
    bool readOnly_ = false;
    int maxLength_ = 0;
    wchar_t passwordChar_ = 0;
    TBorderStyle borderStyle_ = bsSingle;
    bool modified_ = false;
};

class TEdit : public TCustomEdit
{
    VX_CLASS(TEdit, TCustomEdit)
    VX_PROPERTIES()

public:
    using TCustomEdit::TCustomEdit;
};

enum TScrollStyle
{
    ssNone,
    ssHorizontal,
    ssVertical,
    ssBoth
};

class TCustomMemo : public TCustomEdit
{
    VX_CLASS(TCustomMemo, TCustomEdit)
    VX_PROPERTIES()

public:
    explicit TCustomMemo(TComponent* AOwner);
    ~TCustomMemo() override;
    // The memo's text is its lines; changing them fires OnChange.
    TStrings* Lines() { return &lines_; }
    const TStrings* Lines() const { return &lines_; }
    void SetLines(const TStrings* value);
    String Text() const override;
    void SetText(const String& value) override;
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);

private:
    TStringList lines_;
    TScrollStyle scrollBars_ = ssNone;
    bool wordWrap_ = true;
};

class TMemo : public TCustomMemo
{
    VX_CLASS(TMemo, TCustomMemo)

public:
    using TCustomMemo::TCustomMemo;
};

class TButtonControl : public TWinControl
{
    VX_CLASS(TButtonControl, TWinControl)

public:
    explicit TButtonControl(TComponent* AOwner);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value) { wordWrap_ = value; }

protected:
    // While set, a change of the check state does not click (an action pushing its state).
    bool clicksDisabled_ = false;
    void ActionCheckedChanged(bool checked) override;
    virtual void SetCheckedState(bool /*checked*/) {}

private:
    bool wordWrap_ = false;
};

class TButton : public TButtonControl
{
    VX_CLASS(TButton, TButtonControl)
    VX_PROPERTIES()

public:
    explicit TButton(TComponent* AOwner);
    bool Default() const { return default_; }
    void SetDefault(bool value) { default_ = value; }
    bool Cancel() const { return cancel_; }
    void SetCancel(bool value) { cancel_ = value; }
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int value) { modalResult_ = value; }
    // A button with a ModalResult sets it on its form first, then the click runs.
    void Click() override;

private:
    bool default_ = false;
    bool cancel_ = false;
    int modalResult_ = 0;
};

enum TCheckBoxState
{
    cbUnchecked,
    cbChecked,
    cbGrayed
};

class TCheckBox : public TButtonControl
{
    VX_CLASS(TCheckBox, TButtonControl)
    VX_PROPERTIES()

public:
    explicit TCheckBox(TComponent* AOwner);
    bool Checked() const { return state_ == cbChecked; }
    // Fires OnClick when the state changes.
    void SetChecked(bool value) { SetState(value ? cbChecked : cbUnchecked); }
    TCheckBoxState State() const { return state_; }
    void SetState(TCheckBoxState value);
    bool AllowGrayed() const { return allowGrayed_; }
    void SetAllowGrayed(bool value) { allowGrayed_ = value; }
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value) { alignment_ = value; }
    // The user clicked the box: the state moves on (through grayed when allowed).
    void Toggle();

protected:
    void SetCheckedState(bool checked) override { SetChecked(checked); }

private:
    TCheckBoxState state_ = cbUnchecked;
    bool allowGrayed_ = false;
    TAlignment alignment_ = taRightJustify;
};

class TRadioButton : public TButtonControl
{
    VX_CLASS(TRadioButton, TButtonControl)
    VX_PROPERTIES()

public:
    explicit TRadioButton(TComponent* AOwner);
    bool Checked() const { return checked_; }
    // Becoming checked unchecks the other radio buttons of the same parent and fires OnClick.
    void SetChecked(bool value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value) { alignment_ = value; }
    // The user clicked the button: it becomes checked.
    void Toggle() { SetChecked(true); }

protected:
    void SetCheckedState(bool checked) override { SetChecked(checked); }

private:
    bool checked_ = false;
    TAlignment alignment_ = taRightJustify;
};

// A string list that tells its control about every change.
class TControlStrings : public TStringList
{
    VX_CLASS(TControlStrings, TStringList)

public:
    explicit TControlStrings(std::function<void()> changed);
};

enum TComboBoxStyle
{
    csDropDown,
    csSimple,
    csDropDownList,
    csOwnerDrawFixed,
    csOwnerDrawVariable
};

class TCustomCombo : public TWinControl
{
    VX_CLASS(TCustomCombo, TWinControl)

public:
    explicit TCustomCombo(TComponent* AOwner);
    ~TCustomCombo() override;
    TStrings* Items() { return &items_; }
    const TStrings* Items() const { return &items_; }
    void SetItems(const TStrings* value);
    int ItemIndex() const { return itemIndex_; }
    // In code: fires nothing; an index outside the items selects none (-1).
    void SetItemIndex(int value);
    // A drop-down list's text is its selected item; an editable combo keeps its own text.
    String Text() const;
    // In code: fires nothing; a drop-down list selects the item of that text if there is one.
    void SetText(const String& value);
    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle value);
    int DropDownCount() const { return dropDownCount_; }
    void SetDropDownCount(int value) { dropDownCount_ = value; }
    bool Sorted() const { return items_.Sorted(); }
    void SetSorted(bool value) { items_.SetSorted(value); }
    void Clear();
    // The user picked an item: ItemIndex changes, then OnClick, then OnSelect (OnChange when
    // there is no OnSelect), as on the platform.
    void SelectItem(int index);
    // The user typed into an editable combo: OnChange fires when the text changed.
    void UserSetText(const String& value);

    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;

protected:
    virtual void ItemsChanged();

private:
    TControlStrings items_;
    int itemIndex_ = -1;
    String text_;
    TComboBoxStyle style_ = csDropDown;
    int dropDownCount_ = 8;
};

class TComboBox : public TCustomCombo
{
    VX_CLASS(TComboBox, TCustomCombo)
    VX_PROPERTIES()

public:
    using TCustomCombo::TCustomCombo;
};

enum TListBoxStyle
{
    lbStandard,
    lbOwnerDrawFixed,
    lbOwnerDrawVariable,
    lbVirtual
};

class TCustomListBox : public TWinControl
{
    VX_CLASS(TCustomListBox, TWinControl)

public:
    explicit TCustomListBox(TComponent* AOwner);
    ~TCustomListBox() override;
    TStrings* Items() { return &items_; }
    const TStrings* Items() const { return &items_; }
    void SetItems(const TStrings* value);
    int Count() const { return items_.Count(); }
    int ItemIndex() const { return itemIndex_; }
    // In code: fires nothing; out of range selects none.
    void SetItemIndex(int value);
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool value);
    // False for a bad index.
    bool Selected(int index) const;
    void SetSelected(int index, bool value);
    int SelCount() const;
    bool Sorted() const { return items_.Sorted(); }
    void SetSorted(bool value) { items_.SetSorted(value); }
    int TopIndex() const { return topIndex_; }
    void SetTopIndex(int value);
    void Clear() { items_.Clear(); }
    // The user clicked an item: it becomes the selection and OnClick fires.
    void SelectItem(int index);

protected:
    virtual void ItemsChanged();

private:
    TControlStrings items_;
    int itemIndex_ = -1;
    bool multiSelect_ = false;
    std::vector<bool> selected_;
    int topIndex_ = 0;
};

class TListBox : public TCustomListBox
{
    VX_CLASS(TListBox, TCustomListBox)
    VX_PROPERTIES()

public:
    using TCustomListBox::TCustomListBox;
};

class TCustomGroupBox : public TCustomControl
{
    VX_CLASS(TCustomGroupBox, TCustomControl)

public:
    using TCustomControl::TCustomControl;
};

class TGroupBox : public TCustomGroupBox
{
    VX_CLASS(TGroupBox, TCustomGroupBox)
    VX_PROPERTIES()

public:
    using TCustomGroupBox::TCustomGroupBox;
};

enum TScrollBarKind
{
    sbHorizontal,
    sbVertical
};

class TScrollBar : public TWinControl
{
    VX_CLASS(TScrollBar, TWinControl)
    VX_PROPERTIES()

public:
    explicit TScrollBar(TComponent* AOwner);
    TScrollBarKind Kind() const { return kind_; }
    void SetKind(TScrollBarKind value);
    int Min() const { return range_.Min(); }
    int Max() const { return range_.Max(); }
    int Position() const { return range_.Position(); }
    void SetMin(int value);
    void SetMax(int value);
    // Clamped to Min..Max; fires OnChange when it changes.
    void SetPosition(int value);

    TNotifyEvent OnChange;

private:
    void RangeChanged();

    TScrollBarKind kind_ = sbHorizontal;
    TPositionRange range_{0, 100};
};

enum TStaticBorderStyle
{
    sbsNone,
    sbsSingle,
    sbsSunken
};

class TStaticText : public TWinControl
{
    VX_CLASS(TStaticText, TWinControl)
    VX_PROPERTIES()

public:
    explicit TStaticText(TComponent* AOwner);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    TStaticBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TStaticBorderStyle value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value) { autoSize_ = value; }

private:
    TAlignment alignment_ = taLeftJustify;
    TStaticBorderStyle borderStyle_ = sbsNone;
    bool transparent_ = true;
    bool autoSize_ = true;
};

#pragma once
// The extended controls: panels, bevels, splitters, images and paint boxes, radio groups,
// labelled and masked edits, colour and drive combo boxes, scroll boxes, check-list boxes and
// the glyph buttons.

#include "platform/core/SysUtils.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdControls.h"

class TPicture;
class TCanvas;
class TBitmap;
class TImageList;

enum TBevelCut
{
    bvNone,
    bvLowered,
    bvRaised,
    bvSpace
};

class TCustomPanel : public TCustomControl
{
    VX_CLASS(TCustomPanel, TCustomControl)

public:
    explicit TCustomPanel(TComponent* AOwner);
    TBevelCut BevelInner() const { return bevelInner_; }
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelInner(TBevelCut value);
    void SetBevelOuter(TBevelCut value);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int value);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);

private:
    TBevelCut bevelInner_ = bvNone;
    TBevelCut bevelOuter_ = bvRaised;
    int bevelWidth_ = 1;
    TBorderStyle borderStyle_ = bsNone;
    TAlignment alignment_ = taCenter;
};

class TPanel : public TCustomPanel
{
    VX_CLASS(TPanel, TCustomPanel)
    VX_PROPERTIES()

public:
    using TCustomPanel::TCustomPanel;
};

enum TBevelShape
{
    bsBox,
    bsFrame,
    bsTopLine,
    bsBottomLine,
    bsLeftLine,
    bsRightLine,
    bsSpacer
};

enum TBevelStyle
{
    bsLowered,
    bsRaised
};

class TBevel : public TGraphicControl
{
    VX_CLASS(TBevel, TGraphicControl)
    VX_PROPERTIES()

public:
    explicit TBevel(TComponent* AOwner);
    TBevelShape Shape() const { return shape_; }
    void SetShape(TBevelShape value);
    TBevelStyle Style() const { return style_; }
    void SetStyle(TBevelStyle value);

private:
    TBevelShape shape_ = bsBox;
    TBevelStyle style_ = bsLowered;
};

// Resizes the control it lies against (the neighbour with the same alignment).
class TSplitter : public TGraphicControl
{
    VX_CLASS(TSplitter, TGraphicControl)
    VX_PROPERTIES()

public:
    explicit TSplitter(TComponent* AOwner);
    int MinSize() const { return minSize_; }
    void SetMinSize(int value) { minSize_ = value; }
    bool AutoSnap() const { return autoSnap_; }
    void SetAutoSnap(bool value) { autoSnap_ = value; }
    bool ResizeStyle() const { return true; }
    // The control the splitter resizes, nullptr if none lies against it.
    TControl* ResizeControl() const;
    // The user dragged the splitter by delta pixels (positive: right or down). The neighbour's
    // size changes, kept at MinSize or more (without AutoSnap) and leaving the parent's other
    // client controls MinSize; OnMoved fires when it moved. Returns the size change applied.
    int DragBy(int delta);

    TNotifyEvent OnMoved;

private:
    int minSize_ = 30;
    bool autoSnap_ = true;
};

// Shows a picture; mouse events come in control coordinates.
class TImage : public TGraphicControl
{
    VX_CLASS(TImage, TGraphicControl)
    VX_PROPERTIES()

public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;
    TPicture* Picture() const { return picture_.get(); }
    void SetPicture(const TPicture* value);
    // The picture's bitmap canvas; an empty picture becomes a bitmap of the control's size.
    TCanvas* Canvas();
    bool Stretch() const { return stretch_; }
    void SetStretch(bool value);
    bool Proportional() const { return proportional_; }
    void SetProportional(bool value);
    bool Center() const { return center_; }
    void SetCenter(bool value);
    // With AutoSize the control takes the picture's size whenever the picture changes.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    // Where the picture is drawn inside the control, by Stretch, Proportional and Center.
    TRect DestRect() const;

private:
    void PictureChanged();

    std::unique_ptr<TPicture> picture_;
    bool stretch_ = false;
    bool proportional_ = false;
    bool center_ = false;
    bool autoSize_ = false;
    bool transparent_ = false;
};

// A drawing area: OnPaint draws on Canvas, which is a bitmap of the control's size that the
// peer shows.
class TPaintBox : public TGraphicControl
{
    VX_CLASS(TPaintBox, TGraphicControl)
    VX_PROPERTIES()

public:
    explicit TPaintBox(TComponent* AOwner);
    ~TPaintBox() override;
    TCanvas* Canvas();
    TBitmap* CanvasBitmap() const { return bitmap_.get(); }
    // Sizes the bitmap to the control and runs OnPaint (the peer calls it when it paints).
    void Paint();

    TNotifyEvent OnPaint;

private:
    std::unique_ptr<TBitmap> bitmap_;
};

class TCustomRadioGroup : public TCustomGroupBox
{
    VX_CLASS(TCustomRadioGroup, TCustomGroupBox)

public:
    explicit TCustomRadioGroup(TComponent* AOwner);
    ~TCustomRadioGroup() override;
    TStrings* Items() { return &items_; }
    const TStrings* Items() const { return &items_; }
    void SetItems(const TStrings* value);
    int ItemIndex() const { return itemIndex_; }
    // Fires OnClick when the index changes (in code and by the user); an index outside the
    // items selects none.
    void SetItemIndex(int value);
    int Columns() const { return columns_; }
    // 1 to 16.
    void SetColumns(int value);

private:
    void ItemsChanged();

    TControlStrings items_;
    int itemIndex_ = -1;
    int columns_ = 1;
};

class TRadioGroup : public TCustomRadioGroup
{
    VX_CLASS(TRadioGroup, TCustomRadioGroup)
    VX_PROPERTIES()

public:
    using TCustomRadioGroup::TCustomRadioGroup;
};

enum TLabelPosition
{
    lpAbove,
    lpBelow,
    lpLeft,
    lpRight
};

// The label of a labelled edit; it belongs to the edit and follows it.
class TBoundLabel : public TCustomLabel
{
    VX_CLASS(TBoundLabel, TCustomLabel)
    VX_PROPERTIES()

public:
    using TCustomLabel::TCustomLabel;
};

class TCustomLabeledEdit : public TCustomEdit
{
    VX_CLASS(TCustomLabeledEdit, TCustomEdit)
    VX_PROPERTIES()

public:
    explicit TCustomLabeledEdit(TComponent* AOwner);
    TBoundLabel* EditLabel() const { return editLabel_; }
    TLabelPosition LabelPosition() const { return labelPosition_; }
    void SetLabelPosition(TLabelPosition value);
    int LabelSpacing() const { return labelSpacing_; }
    void SetLabelSpacing(int value);
    void SetParent(TWinControl* value) override;
    void SetVisible(bool value) override;
    void SetEnabled(bool value) override;

private:
    void PlaceLabel();
    void BoundsChanged(int oldClientWidth, int oldClientHeight) override;

    TBoundLabel* editLabel_ = nullptr; // owned by this edit
    TLabelPosition labelPosition_ = lpAbove;
    int labelSpacing_ = 3;
};

class TLabeledEdit : public TCustomLabeledEdit
{
    VX_CLASS(TLabeledEdit, TCustomLabeledEdit)

public:
    using TCustomLabeledEdit::TCustomLabeledEdit;
};

// An edit with an input mask; the mask is kept for the peer, the text is stored as given.
class TCustomMaskEdit : public TCustomEdit
{
    VX_CLASS(TCustomMaskEdit, TCustomEdit)

public:
    using TCustomEdit::TCustomEdit;
    const String& EditMask() const { return editMask_; }
    void SetEditMask(const String& value);

private:
    String editMask_;
};

class TMaskEdit : public TCustomMaskEdit
{
    VX_CLASS(TMaskEdit, TCustomMaskEdit)
    VX_PROPERTIES()

public:
    using TCustomMaskEdit::TCustomMaskEdit;
};

// Colour box styles: combine with |.
using TColorBoxStyle = unsigned;
constexpr TColorBoxStyle cbStandardColors = 1;
constexpr TColorBoxStyle cbExtendedColors = 2;
constexpr TColorBoxStyle cbSystemColors = 4;
constexpr TColorBoxStyle cbIncludeNone = 8;
constexpr TColorBoxStyle cbIncludeDefault = 16;
constexpr TColorBoxStyle cbCustomColor = 32;
constexpr TColorBoxStyle cbPrettyNames = 64;

// A drop-down list of named colours; each item's object is its colour value.
class TColorBox : public TCustomCombo
{
    VX_CLASS(TColorBox, TCustomCombo)
    VX_PROPERTIES()

public:
    explicit TColorBox(TComponent* AOwner);
    TColorBoxStyle ColorStyle() const { return colorStyle_; }
    // Refills the list.
    void SetColorStyle(TColorBoxStyle value);
    // The selected item's colour; with no item selected, the colour last set.
    TColor Selected() const;
    // Selects the item of that colour; a colour not in the list goes to the "Custom" item
    // when the style has one, otherwise nothing is selected. Fires nothing, like ItemIndex.
    void SetSelected(TColor value);
    TColor Colors(int index) const;
    String ColorNames(int index) const;

private:
    void FillColors();

    TColorBoxStyle colorStyle_ = cbStandardColors | cbExtendedColors | cbSystemColors;
    TColor selected_ = clBlack;
};

// The drive chooser; on this system the one drive is the root of the file system, "c".
class TDriveComboBox : public TCustomCombo
{
    VX_CLASS(TDriveComboBox, TCustomCombo)
    VX_PROPERTIES()

public:
    explicit TDriveComboBox(TComponent* AOwner);
    // The drive letter, lower case; 0 for none.
    wchar_t Drive() const { return drive_; }
    void SetDrive(wchar_t value);

private:
    wchar_t drive_ = L'c';
};

class TScrollBox;

// One scroll bar of a scroll box. Position is how far the content is scrolled: from 0 to the
// children's extent less the visible client size. The children keep their bounds in the
// content; the peer scrolls the view to the position and reports the user's scrolling back.
class TControlScrollBar : public TObject
{
    VX_CLASS(TControlScrollBar, TObject)

public:
    TControlScrollBar(TScrollBox* box, bool horizontal) : box_(box), horizontal_(horizontal) {}
    bool Horizontal() const { return horizontal_; }
    // Clamped into the current range (the range shrinks when the content does).
    int Position() const;
    // Clamps into the range; the peer is told when the position changed.
    void SetPosition(int value);
    // The right (bottom) edge of the farthest child.
    int Range() const;
    // Range less the client size, at least 0.
    int MaxPosition() const;

private:
    TScrollBox* box_ = nullptr;
    bool horizontal_ = true;
    int position_ = 0;
};

class TScrollBox : public TScrollingWinControl
{
    VX_CLASS(TScrollBox, TScrollingWinControl)
    VX_PROPERTIES()

public:
    explicit TScrollBox(TComponent* AOwner);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle value);
    TControlScrollBar* HorzScrollBar() { return &horzScrollBar_; }
    const TControlScrollBar* HorzScrollBar() const { return &horzScrollBar_; }
    TControlScrollBar* VertScrollBar() { return &vertScrollBar_; }
    const TControlScrollBar* VertScrollBar() const { return &vertScrollBar_; }
    // The frame and the shown scroll bars around the visible part (set by the peer; none
    // without one): the client size is what the view shows.
    void SetViewInsets(const TRect& insets);
    const TRect& ViewInsets() const { return viewInsets_; }

protected:
    TRect ClientInsets() const override { return viewInsets_; }

private:
    friend class TControlScrollBar;
    TRect viewInsets_;
    TBorderStyle borderStyle_ = bsSingle;
    TControlScrollBar horzScrollBar_{this, true};
    TControlScrollBar vertScrollBar_{this, false};
};

class TCheckListBox : public TCustomListBox
{
    VX_CLASS(TCheckListBox, TCustomListBox)
    VX_PROPERTIES()

public:
    explicit TCheckListBox(TComponent* AOwner);
    // False for a bad index. Items added later start unchecked.
    bool Checked(int index) const;
    // In code: fires nothing. A bad index raises EListError.
    void SetChecked(int index, bool value);
    bool ItemEnabled(int index) const;
    void SetItemEnabled(int index, bool value);
    // The user clicked an item's box: it toggles and OnClickCheck fires.
    void ToggleCheck(int index);

    TNotifyEvent OnClickCheck;

protected:
    void ItemsChanged() override;

private:
    std::vector<bool> checked_;
    std::vector<bool> itemEnabled_;
};

enum TBitBtnKind
{
    bkCustom,
    bkOK,
    bkCancel,
    bkHelp,
    bkYes,
    bkNo,
    bkClose,
    bkAbort,
    bkRetry,
    bkIgnore,
    bkAll
};

enum TButtonLayout
{
    blGlyphLeft,
    blGlyphRight,
    blGlyphTop,
    blGlyphBottom
};

class TBitBtn : public TButton
{
    VX_CLASS(TBitBtn, TButton)
    VX_PROPERTIES()

public:
    explicit TBitBtn(TComponent* AOwner);
    ~TBitBtn() override;
    TBitBtnKind Kind() const { return kind_; }
    // A kind other than bkCustom sets the button's caption, modal result, Default/Cancel.
    void SetKind(TBitBtnKind value);
    TBitmap* Glyph() const { return glyph_.get(); }
    void SetGlyph(const TBitmap* value);
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout value);
    // A picture of an image list (the list is not owned) shows instead of the glyph while the
    // index names one of its pictures.
    TImageList* Images() const { return images_; }
    void SetImages(TImageList* value);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    // What the button shows: the list's picture, else the glyph; nullptr for neither.
    const TBitmap* ShownGlyph() const;
    // bkClose closes the form instead of setting a modal result.
    void Click() override;

protected:
    void Notification(TComponent* component, bool inserting) override;

private:
    TBitBtnKind kind_ = bkCustom;
    std::unique_ptr<TBitmap> glyph_;
    TImageList* images_ = nullptr;
    int imageIndex_ = -1;
    TButtonLayout layout_ = blGlyphLeft;
};

class TSpeedButton : public TGraphicControl
{
    VX_CLASS(TSpeedButton, TGraphicControl)
    VX_PROPERTIES()

public:
    explicit TSpeedButton(TComponent* AOwner);
    ~TSpeedButton() override;
    TBitmap* Glyph() const { return glyph_.get(); }
    void SetGlyph(const TBitmap* value);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int value) { groupIndex_ = value; }
    bool Down() const { return down_; }
    // Within a group (GroupIndex > 0) a button going down lifts the others of its parent.
    void SetDown(bool value);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool value) { allowAllUp_ = value; }
    bool Flat() const { return flat_; }
    void SetFlat(bool value);
    // A grouped button goes down (or up when AllowAllUp) before the click runs.
    void Click() override;

protected:
    void ActionCheckedChanged(bool checked) override { SetDown(checked); }

private:
    std::unique_ptr<TBitmap> glyph_;
    int groupIndex_ = 0;
    bool down_ = false;
    bool allowAllUp_ = false;
    bool flat_ = false;
};

// A date and time chooser; with ShowCheckbox the value can be switched off by its check box.
class TDateTimePicker : public TWinControl
{
    VX_CLASS(TDateTimePicker, TWinControl)
    VX_PROPERTIES()

public:
    explicit TDateTimePicker(TComponent* AOwner);
    TDateTime DateTime() const { return dateTime_; }
    // Fires OnChange when the value changes.
    void SetDateTime(TDateTime value);
    bool ShowCheckbox() const { return showCheckbox_; }
    void SetShowCheckbox(bool value);
    bool Checked() const { return checked_; }
    void SetChecked(bool value);

    TNotifyEvent OnChange;

private:
    TDateTime dateTime_ = 0.0;
    bool showCheckbox_ = false;
    bool checked_ = true;
};

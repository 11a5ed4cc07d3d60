#pragma once
// The common controls: progress bar, track bar, status bar with panels, page control with tab
// sheets, tool bar with tool buttons, and the image list.

#include "platform/ui/Control.h"

class TBitmap;
class TImageList;

class TProgressBar : public TWinControl
{
    VX_CLASS(TProgressBar, TWinControl)
    VX_PROPERTIES()

public:
    explicit TProgressBar(TComponent* AOwner);
    int Min() const { return range_.Min(); }
    int Max() const { return range_.Max(); }
    // Position stays within Min..Max; a new range clamps it.
    int Position() const { return range_.Position(); }
    int Step() const { return step_; }
    void SetMin(int value);
    void SetMax(int value);
    void SetPosition(int value);
    void SetStep(int value) { step_ = value; }
    // Advances by Step; passing Max starts over from Min as the platform's bar does.
    void StepIt();
    void StepBy(int delta);

private:
    void RangeChanged();

    TPositionRange range_{0, 100};
    int step_ = 10;
};

enum TTrackBarOrientation
{
    trHorizontal,
    trVertical
};

class TTrackBar : public TWinControl
{
    VX_CLASS(TTrackBar, TWinControl)
    VX_PROPERTIES()

public:
    explicit TTrackBar(TComponent* AOwner);
    int Min() const { return range_.Min(); }
    int Max() const { return range_.Max(); }
    int Position() const { return range_.Position(); }
    void SetMin(int value);
    void SetMax(int value);
    // Clamped to Min..Max; fires OnChange when the position changes (in code or by the user).
    void SetPosition(int value);
    int Frequency() const { return frequency_; }
    void SetFrequency(int value) { frequency_ = value; }
    int LineSize() const { return lineSize_; }
    void SetLineSize(int value) { lineSize_ = value; }
    int PageSize() const { return pageSize_; }
    void SetPageSize(int value) { pageSize_ = value; }
    TTrackBarOrientation Orientation() const { return orientation_; }
    void SetOrientation(TTrackBarOrientation value);

    TNotifyEvent OnChange;

private:
    void RangeChanged();

    TPositionRange range_{0, 10};
    int frequency_ = 1;
    int lineSize_ = 1;
    int pageSize_ = 2;
    TTrackBarOrientation orientation_ = trHorizontal;
};

class TStatusBar;

class TStatusPanel : public TObject
{
    VX_CLASS(TStatusPanel, TObject)

public:
    explicit TStatusPanel(TStatusBar* statusBar) : statusBar_(statusBar) {}
    const String& Text() const { return text_; }
    void SetText(const String& value);
    int Width() const { return width_; }
    void SetWidth(int value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    int Index() const;

private:
    TStatusBar* statusBar_ = nullptr;
    String text_;
    int width_ = 50;
    TAlignment alignment_ = taLeftJustify;
};

class TStatusPanels : public TObject
{
    VX_CLASS(TStatusPanels, TObject)

public:
    explicit TStatusPanels(TStatusBar* statusBar) : statusBar_(statusBar) {}
    TStatusPanel* Add();
    int Count() const { return static_cast<int>(panels_.size()); }
    // EListError out of range.
    TStatusPanel* Items(int index) const;
    void Delete(int index);
    void Clear();
    int IndexOf(const TStatusPanel* panel) const;

private:
    TStatusBar* statusBar_ = nullptr;
    std::vector<std::unique_ptr<TStatusPanel>> panels_;
};

class TStatusBar : public TWinControl
{
    VX_CLASS(TStatusBar, TWinControl)
    VX_PROPERTIES()

public:
    explicit TStatusBar(TComponent* AOwner);
    TStatusPanels* Panels() { return &panels_; }
    const TStatusPanels* Panels() const { return &panels_; }
    bool SimplePanel() const { return simplePanel_; }
    void SetSimplePanel(bool value);
    const String& SimpleText() const { return simpleText_; }
    void SetSimpleText(const String& value);
    // The rectangle of panel index in client coordinates (panels laid out left to right by
    // width; the last one takes the rest); an empty rectangle for a bad index.
    TRect PanelRect(int index) const;
    // Called by panels when they change.
    void PanelsChanged() { Changed(L"Panels"); }

private:
    TStatusPanels panels_{this};
    bool simplePanel_ = false;
    String simpleText_;
};

class TPageControl;

class TTabSheet : public TWinControl
{
    VX_CLASS(TTabSheet, TWinControl)
    VX_PROPERTIES()

public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;
    TPageControl* PageControl() const { return pageControl_; }
    // Moves the sheet into the page control (it becomes the sheet's parent).
    void SetPageControl(TPageControl* value);
    int PageIndex() const;
    void SetPageIndex(int value);
    bool TabVisible() const { return tabVisible_; }
    void SetTabVisible(bool value);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value) { imageIndex_ = value; }

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;

private:
    friend class TPageControl;
    TPageControl* pageControl_ = nullptr;
    bool tabVisible_ = true;
    int imageIndex_ = -1;
};

using TTabChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;

class TPageControl : public TWinControl
{
    VX_CLASS(TPageControl, TWinControl)
    VX_PROPERTIES()

public:
    explicit TPageControl(TComponent* AOwner);
    ~TPageControl() override;
    int PageCount() const { return static_cast<int>(pages_.size()); }
    // EListError out of range.
    TTabSheet* Pages(int index) const;
    TTabSheet* ActivePage() const { return activePage_; }
    // In code: no OnChanging/OnChange, as on the platform.
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const;
    void SetActivePageIndex(int index);
    // The user picks a tab: OnChanging may refuse, then OnChange fires.
    void SelectPage(TTabSheet* page);
    // The tabs and the frame around the pages, which the pages do not cover; the view reports
    // them (without one the pages fill the control).
    const TRect& PageInsets() const { return pageInsets_; }
    void SetPageInsets(const TRect& insets);

    TTabChangingEvent OnChanging;
    TNotifyEvent OnChange;

protected:
    TRect ClientInsets() const override { return pageInsets_; }

private:
    friend class TTabSheet;
    void InsertPage(TTabSheet* page);
    void RemovePage(TTabSheet* page);
    void ShowOnly(TTabSheet* page);

    std::vector<TTabSheet*> pages_;
    TTabSheet* activePage_ = nullptr;
    TRect pageInsets_;
};

class TToolBar : public TWinControl
{
    VX_CLASS(TToolBar, TWinControl)
    VX_PROPERTIES()

public:
    explicit TToolBar(TComponent* AOwner);
    int ButtonWidth() const { return buttonWidth_; }
    int ButtonHeight() const { return buttonHeight_; }
    void SetButtonWidth(int value);
    void SetButtonHeight(int value);
    TImageList* Images() const { return images_; }
    void SetImages(TImageList* value);
    bool ShowCaptions() const { return showCaptions_; }
    void SetShowCaptions(bool value);
    bool Flat() const { return flat_; }
    void SetFlat(bool value) { flat_ = value; }
    int ButtonCount() const;
    class TToolButton* Buttons(int index) const;

protected:
    void Notification(TComponent* component, bool inserting) override;

private:
    int buttonWidth_ = 23;
    int buttonHeight_ = 22;
    TImageList* images_ = nullptr;
    bool showCaptions_ = false;
    bool flat_ = true;
};

enum TToolButtonStyle
{
    tbsButton,
    tbsCheck,
    tbsDropDown,
    tbsSeparator,
    tbsDivider
};

class TToolButton : public TGraphicControl
{
    VX_CLASS(TToolButton, TGraphicControl)
    VX_PROPERTIES()

public:
    explicit TToolButton(TComponent* AOwner);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int value);
    bool Down() const { return down_; }
    void SetDown(bool value);
    TToolButtonStyle Style() const { return style_; }
    void SetStyle(TToolButtonStyle value);
    bool Grouped() const { return grouped_; }
    void SetGrouped(bool value) { grouped_ = value; }
    // A check button toggles Down before the click runs.
    void Click() override;

protected:
    void ActionCheckedChanged(bool checked) override { SetDown(checked); }

private:
    int imageIndex_ = -1;
    bool down_ = false;
    TToolButtonStyle style_ = tbsButton;
    bool grouped_ = false;
};

// A list of equally sized pictures (tool-bar and menu icons).
class TImageList : public TComponent
{
    VX_CLASS(TImageList, TComponent)
    VX_PROPERTIES()

public:
    explicit TImageList(TComponent* AOwner);
    ~TImageList() override;
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetWidth(int value);
    void SetHeight(int value);
    int Count() const { return static_cast<int>(images_.size()); }
    // Adds a copy of the picture (the mask is accepted and ignored: pictures keep their own
    // transparency); returns its index.
    int Add(const TBitmap* image, const TBitmap* mask);
    // Copies picture index into bitmap; false for a bad index.
    bool GetBitmap(int index, TBitmap* bitmap) const;
    const TBitmap* Bitmap(int index) const;
    void Delete(int index);
    void Clear();

    TNotifyEvent OnChange;

private:
    int width_ = 16;
    int height_ = 16;
    std::vector<std::unique_ptr<TBitmap>> images_;
};

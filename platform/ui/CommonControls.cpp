// Progress bar, track bar, status bar, page control, tool bar and image list.

#include "platform/ui/CommonControls.h"

#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"

#include <algorithm>

// ---- TProgressBar ----------------------------------------------------------------------------

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 150, 17);
}

const TPropertyTable& TProgressBar::ClassProperties()
{
    using C = TProgressBar;
    static const TPropertyTable table(&TWinControl::ClassProperties(),
                                      {PublishedProp<C>(L"Min", &C::Min, &C::SetMin),
                                       PublishedProp<C>(L"Max", &C::Max, &C::SetMax),
                                       PublishedProp<C>(L"Position", &C::Position, &C::SetPosition),
                                       PublishedProp<C>(L"Step", &C::Step, &C::SetStep)});
    return table;
}

void TProgressBar::SetMin(int value)
{
    range_.SetMin(value);
    RangeChanged();
}

void TProgressBar::SetMax(int value)
{
    range_.SetMax(value);
    RangeChanged();
}

void TProgressBar::RangeChanged()
{
    Changed(L"Range");
    SetPosition(range_.Position());
}

void TProgressBar::SetPosition(int value)
{
    // False from the range means that nothing changed, and then no notification goes out.
    if (!range_.SetPosition(value))
        return;
    Changed(L"Position");
}

void TProgressBar::StepIt()
{
    StepBy(step_);
}

void TProgressBar::StepBy(int delta)
{
    // In 64 bits: position + delta may pass the int range.
    int64_t next = static_cast<int64_t>(Position()) + delta;
    // Leaving the range at either end restarts at Min, and the excess is dropped. In 0..100, 95
    // plus 10 gives 0, and so does 5 minus 10, while 90 plus 10 stays at 100. After this test the
    // value fits an int again, which makes the cast below lossless.
    if (next > Max() || next < Min())
        next = Min();
    SetPosition(static_cast<int>(next));
}

// ---- TTrackBar -------------------------------------------------------------------------------

TTrackBar::TTrackBar(TComponent* AOwner) : TWinControl(AOwner)
{
    SetTabStop(true);
    SetBounds(0, 0, 150, 45);
}

const TPropertyTable& TTrackBar::ClassProperties()
{
    using C = TTrackBar;
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {PublishedProp<C>(L"Min", &C::Min, &C::SetMin),
         PublishedProp<C>(L"Max", &C::Max, &C::SetMax),
         PublishedProp<C>(L"Position", &C::Position, &C::SetPosition),
         PublishedProp<C>(L"Frequency", &C::Frequency, &C::SetFrequency)});
    return table;
}

void TTrackBar::SetMin(int value)
{
    range_.SetMin(value);
    RangeChanged();
}

void TTrackBar::SetMax(int value)
{
    range_.SetMax(value);
    RangeChanged();
}

void TTrackBar::RangeChanged()
{
    Changed(L"Range");
    SetPosition(range_.Position());
}

void TTrackBar::SetPosition(int value)
{
    // An unchanged position ends here without OnChange, so a view or handler that sets the same
    // value again starts no loop.
    if (!range_.SetPosition(value))
        return;
    // The view hears of the new position before the user's handler runs.
    Changed(L"Position");
    FireEvent(OnChange, this);
}

void TTrackBar::SetOrientation(TTrackBarOrientation value)
{
    orientation_ = value;
    Changed(L"Orientation");
}

// ---- TStatusBar ------------------------------------------------------------------------------

void TStatusPanel::SetText(const String& value)
{
    if (value == text_)
        return;
    text_ = value;
    // The status bar is used without a null check: a panel needs a living bar for as long as it is
    // changed.
    statusBar_->PanelsChanged();
}

void TStatusPanel::SetWidth(int value)
{
    // Negative widths become 0, which keeps the running sum in PanelRect from moving backwards.
    width_ = std::max(0, value);
    statusBar_->PanelsChanged();
}

void TStatusPanel::SetAlignment(TAlignment value)
{
    alignment_ = value;
    statusBar_->PanelsChanged();
}

int TStatusPanel::Index() const
{
    return statusBar_->Panels()->IndexOf(this);
}

// The list owns the panel. Each one is allocated on its own, so the returned pointer survives
// growth of the vector and is good until the panel is deleted or the list cleared. The panel is in
// the list before the bar is notified.
TStatusPanel* TStatusPanels::Add()
{
    panels_.push_back(std::make_unique<TStatusPanel>(statusBar_));
    statusBar_->PanelsChanged();
    return panels_.back().get();
}

TStatusPanel* TStatusPanels::Items(int index) const
{
    if (index < 0 || index >= Count())
        ThrowListIndexError(index);
    return panels_[static_cast<size_t>(index)].get();
}

void TStatusPanels::Delete(int index)
{
    if (index < 0 || index >= Count())
        ThrowListIndexError(index);
    // Destroys the panel, so pointers to it become invalid, and the panels after it move down one
    // index.
    panels_.erase(panels_.begin() + index);
    statusBar_->PanelsChanged();
}

void TStatusPanels::Clear()
{
    panels_.clear();
    statusBar_->PanelsChanged();
}

int TStatusPanels::IndexOf(const TStatusPanel* panel) const
{
    for (int i = 0; i < Count(); ++i)
        if (panels_[static_cast<size_t>(i)].get() == panel)
            return i;
    // Reached for a panel of another bar, a removed one or nullptr.
    return -1;
}

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner)
{
    SetAlign(alBottom);
    SetBounds(0, 0, 200, 19);
}

const TPropertyTable& TStatusBar::ClassProperties()
{
    using C = TStatusBar;
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {PublishedProp<C>(L"SimplePanel", &C::SimplePanel, &C::SetSimplePanel),
         PublishedProp<C>(
             L"SimpleText", [](const C& c) { return c.SimpleText(); }, &C::SetSimpleText)});
    return table;
}

void TStatusBar::SetSimplePanel(bool value)
{
    simplePanel_ = value;
    PanelsChanged();
}

void TStatusBar::SetSimpleText(const String& value)
{
    simpleText_ = value;
    PanelsChanged();
}

TRect TStatusBar::PanelRect(int index) const
{
    if (index < 0 || index >= panels_.Count())
        return TRect();
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += panels_.Items(i)->Width();
    const bool last = index == panels_.Count() - 1;
    // With widths 50, 80 and 50 in a client width of 200, panel 1 spans 50 to 130 and panel 2
    // spans 130 to 200, its own width ignored. If the client width were 100, the max would keep
    // panel 2 at 130 to 130, empty rather than inverted.
    const int right = last ? std::max(left, ClientWidth()) : left + panels_.Items(index)->Width();
    return TRect(left, 0, right, ClientHeight());
}

// ---- TPageControl and TTabSheet --------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner)
{
    // Fills what the page control leaves free inside its page insets.
    SetAlign(alClient);
}

TTabSheet::~TTabSheet()
{
    // Takes the sheet out of its page control, which may then show another page, before the sheet
    // is gone.
    SetPageControl(nullptr);
}

const TPropertyTable& TTabSheet::ClassProperties()
{
    using C = TTabSheet;
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {PublishedProp<C>(
             L"Caption", [](const C& c) { return c.Caption(); }, &C::SetCaption),
         PublishedProp<C>(L"TabVisible", &C::TabVisible, &C::SetTabVisible),
         PublishedProp<C>(L"PageIndex", &C::PageIndex, &C::SetPageIndex),
         PublishedProp<C>(L"ImageIndex", &C::ImageIndex, &C::SetImageIndex)});
    return table;
}

// The order matters: the old control lets go first, then the back pointer and the parent are set,
// and InsertPage comes last. InsertPage may make the sheet active and fire OnShow, and that
// handler should find the sheet fully attached.
void TTabSheet::SetPageControl(TPageControl* value)
{
    if (value == pageControl_)
        return;
    if (pageControl_)
        pageControl_->RemovePage(this);
    pageControl_ = value;
    SetParent(value);
    if (pageControl_)
        pageControl_->InsertPage(this);
    Changed(L"PageControl");
}

int TTabSheet::PageIndex() const
{
    if (!pageControl_)
        return -1;
    const auto& pages = pageControl_->pages_;
    return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(int value)
{
    if (!pageControl_)
        return;
    auto& pages = pageControl_->pages_;
    // Relies on the sheet being in its control's pages_, since the result of find is erased
    // unchecked. Erasing before clamping makes the value the final position: for pages A, B, C,
    // moving A to 5 leaves B, C, clamps to 2 and gives B, C, A. The active page is held by pointer
    // and stays the same, though its index may change.
    pages.erase(std::find(pages.begin(), pages.end(), this));
    const int position = std::clamp(value, 0, static_cast<int>(pages.size()));
    pages.insert(pages.begin() + position, this);
    pageControl_->Changed(L"Pages");
}

void TTabSheet::SetTabVisible(bool value)
{
    tabVisible_ = value;
    if (pageControl_)
        pageControl_->Changed(L"Pages");
}

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner)
{
    SetTabStop(true);
    SetBounds(0, 0, 289, 193);
}

TPageControl::~TPageControl()
{
    // Clears the back pointers directly rather than through SetPageControl, so no page events fire
    // during destruction. A sheet that outlives this point finds no control in its own destructor
    // and does not touch this one.
    for (TTabSheet* page : std::vector<TTabSheet*>(pages_))
        page->pageControl_ = nullptr;
    pages_.clear();
}

const TPropertyTable& TPageControl::ClassProperties()
{
    using C = TPageControl;
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {PublishedProp<C>(L"ActivePageIndex", &C::ActivePageIndex, &C::SetActivePageIndex)});
    return table;
}

TTabSheet* TPageControl::Pages(int index) const
{
    if (index < 0 || index >= PageCount())
        ThrowListIndexError(index);
    return pages_[static_cast<size_t>(index)];
}

void TPageControl::InsertPage(TTabSheet* page)
{
    pages_.push_back(page);
    // With no active page, which is the case for the first sheet, the new one is shown at once;
    // otherwise it joins hidden and the current page stays.
    if (!activePage_)
        ShowOnly(page);
    else
        page->SetVisible(false);
    Changed(L"Pages");
}

void TPageControl::RemovePage(TTabSheet* page)
{
    pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
    if (activePage_ == page)
    {
        // Reset before ShowOnly so that the departing sheet does not count as the previous page:
        // it gets no OnHide. The first remaining page takes over, or none if the control is now
        // empty.
        activePage_ = nullptr;
        if (!pages_.empty())
            ShowOnly(pages_.front());
    }
    Changed(L"Pages");
}

// The shared switch behind code changes, user picks, insertion and removal; it does not fire
// OnChange itself. The active page is set before any visibility change or event, so handlers
// already see the new one. OnHide of the old page comes before OnShow of the new one. With nullptr
// every page is hidden.
void TPageControl::ShowOnly(TTabSheet* page)
{
    TTabSheet* previous = activePage_;
    activePage_ = page;
    for (TTabSheet* p : pages_)
        if (p != page)
            p->SetVisible(false);
    if (page)
        page->SetVisible(true);
    if (previous && previous != page)
        FireEvent(previous->OnHide, previous);
    if (page && previous != page)
        FireEvent(page->OnShow, page);
    Changed(L"ActivePage");
}

void TPageControl::SetActivePage(TTabSheet* page)
{
    // A sheet of another page control is ignored, while nullptr is accepted and leaves no page
    // active.
    if (page && page->pageControl_ != this)
        return;
    if (page != activePage_)
        ShowOnly(page);
}

int TPageControl::ActivePageIndex() const
{
    return activePage_ ? activePage_->PageIndex() : -1;
}

void TPageControl::SetActivePageIndex(int index)
{
    // A bad index, such as -1, deselects all pages instead of throwing as Pages does.
    SetActivePage(index >= 0 && index < PageCount() ? pages_[static_cast<size_t>(index)] : nullptr);
}

void TPageControl::SelectPage(TTabSheet* page)
{
    if (page == activePage_ || !page || page->pageControl_ != this)
        return;
    // Starts as true so that the change goes ahead when no handler is set. The checks above come
    // first, so OnChanging is not asked about a pick that would change nothing.
    bool allow = true;
    FireEventArgs(OnChanging, this, allow);
    if (!allow)
        return;
    ShowOnly(page);
    // Comes last, after the pages' own OnHide and OnShow.
    FireEvent(OnChange, this);
}

void TPageControl::SetPageInsets(const TRect& insets)
{
    // Equal insets stop here, so a view that reports the same ones again after a layout does not
    // start another.
    if (insets == pageInsets_)
        return;
    pageInsets_ = insets;
    Realign();
}

// ---- TToolBar and TToolButton ----------------------------------------------------------------

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner)
{
    SetAlign(alTop);
    SetBounds(0, 0, 150, 29);
}

const TPropertyTable& TToolBar::ClassProperties()
{
    using C = TToolBar;
    static const TPropertyTable table(
        &TWinControl::ClassProperties(),
        {PublishedProp<C>(L"ButtonWidth", &C::ButtonWidth, &C::SetButtonWidth),
         PublishedProp<C>(L"ButtonHeight", &C::ButtonHeight, &C::SetButtonHeight),
         PublishedProp<C>(L"ShowCaptions", &C::ShowCaptions, &C::SetShowCaptions),
         PublishedProp<C>(L"Flat", &C::Flat, &C::SetFlat)});
    return table;
}

void TToolBar::SetButtonWidth(int value)
{
    buttonWidth_ = std::max(0, value);
    Changed(L"ButtonSize");
}

void TToolBar::SetButtonHeight(int value)
{
    buttonHeight_ = std::max(0, value);
    Changed(L"ButtonSize");
}

void TToolBar::SetImages(TImageList* value)
{
    ReplaceNotified(images_, value);
    Changed(L"Images");
}

void TToolBar::SetShowCaptions(bool value)
{
    showCaptions_ = value;
    Changed(L"ShowCaptions");
}

int TToolBar::ButtonCount() const
{
    int count = 0;
    // Other kinds of controls may sit on the bar and are not counted, so button indexes differ
    // from control indexes.
    for (int i = 0; i < ControlCount(); ++i)
        if (dynamic_cast<TToolButton*>(Controls(i)))
            ++count;
    return count;
}

TToolButton* TToolBar::Buttons(int index) const
{
    int seen = 0;
    // Counts tool buttons only: with a button, an edit box and a button as children, index 1 gives
    // the third child. A negative or too large index matches nothing and falls through to the
    // throw.
    for (int i = 0; i < ControlCount(); ++i)
        if (auto* button = dynamic_cast<TToolButton*>(Controls(i)))
            if (seen++ == index)
                return button;
    ThrowListIndexError(index);
}

void TToolBar::Notification(TComponent* component, bool inserting)
{
    TWinControl::Notification(component, inserting);
    // The image list is not owned, so the pointer must go when the list is freed.
    if (!inserting && component == images_)
        images_ = nullptr;
}

TToolButton::TToolButton(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 23, 22);
}

const TPropertyTable& TToolButton::ClassProperties()
{
    using C = TToolButton;
    static const TPropertyTable table(
        &TControl::ClassProperties(),
        {PublishedProp<C>(
             L"Caption", [](const C& c) { return c.Caption(); }, &C::SetCaption),
         PublishedProp<C>(L"ImageIndex", &C::ImageIndex, &C::SetImageIndex),
         PublishedProp<C>(L"Down", &C::Down, &C::SetDown),
         PublishedProp<C>(L"Style", &C::Style, &C::SetStyle)});
    return table;
}

void TToolButton::SetImageIndex(int value)
{
    imageIndex_ = value;
    Changed(L"ImageIndex");
}

void TToolButton::SetDown(bool value)
{
    // Down can be set by code, by a click or by the linked action's Checked; repeating the current
    // state sends no notification.
    if (value == down_)
        return;
    down_ = value;
    Changed(L"Down");
}

void TToolButton::SetStyle(TToolButtonStyle value)
{
    style_ = value;
    Changed(L"Style");
}

void TToolButton::Click()
{
    // With a linked action, Down follows the action's Checked through ActionCheckedChanged, so
    // toggling here as well could flip it twice. Without one, an up button is already down when
    // the click handler runs.
    if (style_ == tbsCheck && !Action())
        SetDown(!down_);
    TGraphicControl::Click();
}

// ---- TImageList ------------------------------------------------------------------------------

TImageList::TImageList(TComponent* AOwner) : TComponent(AOwner)
{
}
// Defined here because the header only forward-declares TBitmap, and destroying the vector of
// unique_ptr needs the complete type.
TImageList::~TImageList() = default;

const TPropertyTable& TImageList::ClassProperties()
{
    using C = TImageList;
    static const TPropertyTable table(&TComponent::ClassProperties(),
                                      {PublishedProp<C>(L"Width", &C::Width, &C::SetWidth),
                                       PublishedProp<C>(L"Height", &C::Height, &C::SetHeight)});
    return table;
}

void TImageList::SetWidth(int value)
{
    // Setting the size drops all stored pictures, even when the value is the same, so set width
    // and height before adding any. Values below 1 become 1.
    width_ = std::max(1, value);
    Clear();
}

void TImageList::SetHeight(int value)
{
    height_ = std::max(1, value);
    Clear();
}

// The list owns an independent copy, so the caller may change or free its picture afterwards. A
// null image still takes a slot, with an empty bitmap.
int TImageList::Add(const TBitmap* image, const TBitmap* /*mask*/)
{
    auto copy = std::make_unique<TBitmap>();
    if (image)
        copy->Assign(*image);
    images_.push_back(std::move(copy));
    FireEvent(OnChange, this);
    return Count() - 1;
}

bool TImageList::GetBitmap(int index, TBitmap* bitmap) const
{
    const TBitmap* image = Bitmap(index);
    // Also false for a null target; on failure the target is left untouched.
    if (!image || !bitmap)
        return false;
    bitmap->Assign(*image);
    return true;
}

const TBitmap* TImageList::Bitmap(int index) const
{
    // Gives nullptr for a bad index instead of throwing, so an ImageIndex of -1 can be passed
    // directly. The list keeps ownership, and the pointer is good until that picture is deleted or
    // the list cleared.
    return index >= 0 && index < Count() ? images_[static_cast<size_t>(index)].get() : nullptr;
}

void TImageList::Delete(int index)
{
    if (index < 0 || index >= Count())
        ThrowListIndexError(index);
    // Later pictures move down one index; image indexes stored in buttons, sheets or actions are
    // not adjusted.
    images_.erase(images_.begin() + index);
    FireEvent(OnChange, this);
}

void TImageList::Clear()
{
    // An already empty list fires no OnChange, so sizing a new list through SetWidth and SetHeight
    // stays silent.
    if (images_.empty())
        return;
    images_.clear();
    FireEvent(OnChange, this);
}

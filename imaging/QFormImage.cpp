// The viewer window: its designed layout, zoom and fit, dragging the view with the mouse,
// saving and copying the picture, and the free functions that find, create, place and close
// viewers by name.

#include "imaging/QFormImage.h"

#include "imaging/QImage.h"
#include "imaging/QObject.h"
#include "platform/core/Numerics.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/UIServices.h"

#include <algorithm>

namespace
{
// Put in front of the caller's name both when creating and when searching; ShowInWindow and
// CloseViewer must build the same string to meet the same viewer.
constexpr const wchar_t* kWindowPrefix = L"ZorvatFormImage";
// Percent values, one item per line.
constexpr const wchar_t* kZoomItems =
    L"4000\n2000\n1500\n1000\n700\n500\n400\n300\n200\n150\n125\n100\n90\n75\n50\n25\n10";
// Counted from 0 in kZoomItems, where "100" is the twelfth entry; it has to move with any change
// to that list.
constexpr int kZoomItem100 = 11;
// Viewers placed automatically start right of this edge.
constexpr int kFirstViewerLeft = 75;

// While searching, rightEdge is raised to the furthest right side among the viewers passed. It
// covers all of them only when the result is null, which is the one case where ShowInWindow uses
// it.
TQFormImage* FindViewer(const String& windowName, int* rightEdge)
{
    for (int i = 0; i < Application->ComponentCount(); ++i)
    {
        // The application owns other components too; the cast picks out the viewers.
        auto* viewer = dynamic_cast<TQFormImage*>(Application->Components(i));
        if (!viewer)
            continue;
        if (viewer->Name() == windowName)
            return viewer;
        if (rightEdge)
            *rightEdge = std::max(*rightEdge, viewer->Left() + viewer->Width());
    }
    return nullptr;
}

// A new viewer named windowName, or null (after the message) when the name is refused.
TQFormImage* CreateViewer(const String& name, const String& windowName)
{
    // Owned by Application, which is what lets FindViewer come across it later.
    auto* viewer = NewForm<TQFormImage>(Application);
    try
    {
        viewer->SetName(windowName);
    }
    catch (const EComponentError&)
    {
        ShowMessage(L"'" + name +
                    L"' can not be used as window name. Please use a name with only "
                    L"alphanumeric characters or '_'.");
        viewer->BeforeDestruction();
        delete viewer;
        return nullptr;
    }
    // The title shows the caller's name without the prefix.
    viewer->SetCaption(name);
    return viewer;
}

// A full position is taken as given. With neither coordinate, the viewer goes to the right of the
// others if there is room with a tenth to spare: a right edge of 75 and a width of 400 need a work
// area wider than 522.5. In the remaining cases, one coordinate missing or too little room, the
// position isn't touched.
void PlaceViewer(TQFormImage* viewer, int left, int top, int rightEdge)
{
    const bool noLeft = left == ViewerNoPosition;
    const bool noTop = top == ViewerNoPosition;
    if (!noLeft && !noTop)
    {
        viewer->SetTop(top);
        viewer->SetLeft(left);
    }
    else if (noLeft && noTop && Screen->WorkAreaWidth() > 1.1 * (rightEdge + viewer->Width()))
    {
        viewer->SetTop(0);
        viewer->SetLeft(rightEdge);
    }
}

// This only shrinks the window; it doesn't move it.
void FitIntoWorkArea(TQFormImage* viewer)
{
    if (viewer->Width() > Screen->WorkAreaWidth())
        viewer->SetWidth(Screen->WorkAreaWidth());
    if (viewer->Height() > Screen->WorkAreaHeight())
        viewer->SetHeight(Screen->WorkAreaHeight());
}
} // namespace

TQFormImage::TQFormImage(TComponent* AOwner) : TForm(AOwner)
{
    ApplySettings(this,
                  {{L"Caption", L"QFormImage"}, {L"ClientWidth", 746}, {L"ClientHeight", 470}});
    // Lets the form see keys before the focused control does, so that Escape closes the viewer
    // even while the zoom box has the focus.
    SetKeyPreview(true);
    ScrollBox = Build<TScrollBox>(this, this, L"ScrollBox", {{L"Align", alClient}});
    // Stretch makes the picture follow the control's size, so zooming is nothing more than
    // resizing this control.
    Image = Build<TImage>(
        this, ScrollBox, L"Image",
        {{L"Left", 0}, {L"Top", 0}, {L"Width", 404}, {L"Height", 404}, {L"Stretch", true}});
    PanelBottom =
        Build<TPanel>(this, this, L"PanelBottom", {{L"Align", alBottom}, {L"Height", 23}});
    LabelSize = Build<TLabel>(this, PanelBottom, L"LabelSize",
                              {{L"Left", 6}, {L"Top", 4}, {L"Caption", L"LabelSize"}});
    // This control, the check box and the two buttons get no Left here; FormResize places them
    // from the panel's right edge.
    ComboBoxZoom = Build<TComboBox>(this, PanelBottom, L"ComboBoxZoom",
                                    {{L"Top", 1}, {L"Width", 73}, {L"Items", kZoomItems}});
    CheckBoxAutoSize = Build<TCheckBox>(
        this, PanelBottom, L"CheckBoxAutoSize",
        {{L"Top", 3}, {L"Width", 73}, {L"Height", 17}, {L"Caption", L"Auto Size"}});
    ButtonSave =
        Build<TButton>(this, PanelBottom, L"ButtonSave",
                       {{L"Top", 4}, {L"Width", 50}, {L"Height", 15}, {L"Caption", L"Save"}});
    ButtonCopy =
        Build<TButton>(this, PanelBottom, L"ButtonCopy",
                       {{L"Top", 4}, {L"Width", 50}, {L"Height", 15}, {L"Caption", L"Copy"}});
    SavePictureDialog = Build<TSavePictureDialog>(this, nullptr, L"SavePictureDialog");
    SavePictureDialog->SetFilter(L"*.bmp;*.jpg|*.bmp;*.jpg|*.*|*.*");
    SavePictureDialog->SetOptions(ofOverwritePrompt | ofHideReadOnly | ofEnableSizing);

    // Done before OnChange is attached, so choosing the initial 100 percent doesn't run the zoom
    // handler. FormShow applies it later.
    ComboBoxZoom->SetItemIndex(kZoomItem100);
    ComboBoxZoom->SetText(ComboBoxZoom->Items()->Strings(kZoomItem100));
    QImage = QCreate<TQImage>();
    QImage->Bind(Image);
    SetDoubleBuffered(true);
    ScrollBox->SetDoubleBuffered(true);

    ComboBoxZoom->OnChange = [this](TObject* sender) { ComboBoxZoomChange(sender); };
    CheckBoxAutoSize->OnClick = [this](TObject* sender) { CheckBoxAutoSizeClick(sender); };
    ButtonSave->OnClick = [this](TObject* sender) { ButtonSaveClick(sender); };
    ButtonCopy->OnClick = [this](TObject* sender) { ButtonCopyClick(sender); };
    Image->OnMouseEnter = [this](TObject* sender) { ImageMouseEnter(sender); };
    Image->OnMouseLeave = [this](TObject* sender) { ImageMouseLeave(sender); };
    Image->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x,
                                int y) { ImageMouseDown(sender, button, shift, x, y); };
    Image->OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y)
    { ImageMouseMove(sender, shift, x, y); };
    Image->OnMouseUp = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y)
    { ImageMouseUp(sender, button, shift, x, y); };
    OnShow = [this](TObject* sender) { FormShow(sender); };
    OnResize = [this](TObject* sender) { FormResize(sender); };
    OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift)
    { FormKeyDown(sender, key, shift); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
    OnDestroy = [this](TObject* sender) { FormDestroy(sender); };
    // Gives the bottom controls their first positions, which the layout above leaves out.
    FormResize(this);
}

TQFormImage::~TQFormImage()
{
    // The window sends leave events to the picture while it goes; this form is gone by then.
    Image->OnMouseEnter = nullptr;
    Image->OnMouseLeave = nullptr;
    Image->OnMouseMove = nullptr;
    // A viewer freed without its OnDestroy still frees its surface.
    delete QImage;
}

// ---- zoom -------------------------------------------------------------------------------------

void TQFormImage::ComboBoxZoomChange(TObject*)
{
    // The text may be typed freely and need not be in the list. "150" gives a factor of 1.5, while
    // text that isn't a whole number counts as 100.
    const double zoom = StrToIntDef(ComboBoxZoom->Text(), 100) * 0.01;
    const TPicture* picture = Image->Picture();
    // Sized from the picture and not from the control, so repeated calls don't add up: a 400 x 300
    // picture at 50 percent gives 200 x 150 every time.
    Image->SetHeight(TruncToInt(picture->Height() * zoom));
    Image->SetWidth(TruncToInt(picture->Width() * zoom));
}

void TQFormImage::FitZoom()
{
    // The surface is gone once FormDestroy has run.
    if (!QImage)
        return;
    const TBitmap* bitmap = Image->Picture()->Bitmap();
    // An empty picture would make the divisions below divide by zero.
    if (bitmap->Width() == 0 || bitmap->Height() == 0)
        return;
    // The tighter direction decides. A scroll box of 800 x 600 with a picture of 1000 x 500 gives
    // 80 and 120, so the zoom is 80. Cutting off the fraction keeps the picture from growing past
    // the box.
    const int zx = TruncToInt(ScrollBox->Width() * 100 / static_cast<double>(bitmap->Width()));
    const int zy = TruncToInt(ScrollBox->Height() * 100 / static_cast<double>(bitmap->Height()));
    int zoom = std::min(zx, zy);
    // A huge picture can come out at 0 percent, which would shrink the control to nothing.
    if (zoom < 2)
        zoom = 1;
    // ComboBoxZoomChange reads its factor from this text, so the text has to be set first.
    ComboBoxZoom->SetText(IntToStr(zoom));
    ComboBoxZoomChange(this);
}

void TQFormImage::CheckBoxAutoSizeClick(TObject*)
{
    // While fitted, the control fills the scroll box and the picture keeps its proportions in the
    // centre, so a zoom factor has no meaning and its box is disabled.
    const bool fitted = CheckBoxAutoSize->Checked();
    Image->SetProportional(fitted);
    Image->SetCenter(fitted);
    ComboBoxZoom->SetEnabled(!fitted);
    if (fitted)
        Image->SetAlign(alClient);
    else
    {
        // The alignment must go before FitZoom, because an aligned control takes its size from its
        // parent and not from the zoom.
        Image->SetAlign(alNone);
        FitZoom();
    }
}

// ---- the surface's drawing --------------------------------------------------------------------

bool TQFormImage::DrawPixel(int x, int y, TColor colour)
{
    // This and the drawing members below go straight to the surface, so they may be called only
    // until FormDestroy has run.
    return QImage->DrawPixel(x, y, colour);
}

bool TQFormImage::DrawLine(int x1, int y1, int x2, int y2, TColor colour)
{
    return QImage->DrawLine(x1, y1, x2, y2, colour);
}

bool TQFormImage::DrawCircle(int x, int y, int r, TColor colour)
{
    return QImage->DrawCircle(x, y, r, colour);
}

bool TQFormImage::DrawRectangle(int x1, int y1, int x2, int y2, TColor colour)
{
    return QImage->DrawRectangle(x1, y1, x2, y2, colour);
}

bool TQFormImage::DrawRectangle(const TRect& rect, TColor colour)
{
    return QImage->DrawRectangle(rect, colour);
}

bool TQFormImage::DrawCross(int x, int y, int r, TColor colour)
{
    return QImage->DrawCross(x, y, r, colour);
}

// ---- dragging the view ------------------------------------------------------------------------

void TQFormImage::ImageMouseEnter(TObject*)
{
    // Taken on entering because ImageMouseDown replaces the cursor; leaving the picture and
    // releasing the button both go back to this one.
    SavedCursor = Screen->Cursor();
    Dragging = 0;
}

void TQFormImage::ImageMouseLeave(TObject*)
{
    // The drag goes on: entering again ends it.
    Screen->SetCursor(SavedCursor);
}

void TQFormImage::ImageMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y)
{
    // Any mouse button starts a drag.
    Screen->SetCursor(crSizeAll);
    Dragging = 1;
    DragX = X;
    DragY = Y;
}

void TQFormImage::ImageMouseMove(TObject*, TShiftState, int X, int Y)
{
    if (Dragging != 1)
        return;
    // Positions are clamped into the scroll range, so no value can fail.
    TControlScrollBar* horizontal = ScrollBox->HorzScrollBar();
    TControlScrollBar* vertical = ScrollBox->VertScrollBar();
    // DragX stays at the pressed point, since X is measured on the picture, which scrolls along.
    // Pressed at 100 and moved to 90, the view scrolls by 10 and the pointer is over 100 again.
    // Updating DragX here would spoil that.
    horizontal->SetPosition(DragX - X + horizontal->Position());
    vertical->SetPosition(DragY - Y + vertical->Position());
}

void TQFormImage::ImageMouseUp(TObject*, TMouseButton, TShiftState, int, int)
{
    Screen->SetCursor(SavedCursor);
    Dragging = 0;
}

// ---- buttons and form events ------------------------------------------------------------------

void TQFormImage::ButtonSaveClick(TObject*)
{
    // A cancelled dialog saves nothing.
    if (SavePictureDialog->Execute() && QImage)
        QImage->SaveToFile(SavePictureDialog->FileName(), -1);
}

void TQFormImage::ButtonCopyClick(TObject*)
{
    // Copies the bitmap at its own size, whatever the zoom.
    ClipboardService().SetBitmap(*Image->Picture()->Bitmap());
}

void TQFormImage::FormShow(TObject* sender)
{
    ComboBoxZoomChange(sender);
}

void TQFormImage::FormResize(TObject*)
{
    // Each control is placed from the one to its right, so the order matters. A client width of
    // 746 puts the zoom box at 665, the check box at 584, Save at 526 and Copy at 468.
    ComboBoxZoom->SetLeft(PanelBottom->ClientWidth() - ComboBoxZoom->Width() - 8);
    CheckBoxAutoSize->SetLeft(ComboBoxZoom->Left() - CheckBoxAutoSize->Width() - 8);
    ButtonSave->SetLeft(CheckBoxAutoSize->Left() - ButtonSave->Width() - 8);
    ButtonCopy->SetLeft(ButtonSave->Left() - ButtonCopy->Width() - 8);
}

void TQFormImage::FormKeyDown(TObject*, WORD& Key, TShiftState)
{
    if (Key == VK_ESCAPE)
        Close();
}

void TQFormImage::FormClose(TObject*, TCloseAction& Action)
{
    // Closing frees the form, so a viewer pointer held elsewhere is dead afterwards.
    Action = caFree;
}

void TQFormImage::FormDestroy(TObject*)
{
    delete QImage;
    // The destructor deletes QImage as well; null makes that second delete harmless.
    QImage = nullptr;
}

// ---- finding, creating and closing viewers ----------------------------------------------------

TQFormImage* ShowInWindow(TQObject* object, const String& name, int width, int height, bool fit,
                          int left, int top)
{
    const String windowName = kWindowPrefix + name;
    const bool placeAutomatically = left == ViewerNoPosition && top == ViewerNoPosition;
    int rightEdge = kFirstViewerLeft;
    // With a position given, the right edge isn't needed and isn't collected.
    TQFormImage* viewer = FindViewer(windowName, placeAutomatically ? &rightEdge : nullptr);
    const bool created = viewer == nullptr;
    if (created)
    {
        viewer = CreateViewer(name, windowName);
        if (!viewer)
            return nullptr;
        // The size has to be set before PlaceViewer, which reads the viewer's width to judge the
        // room. A reused viewer skips this block and keeps its size and place.
        if (width != 0)
            viewer->SetWidth(width);
        if (height != 0)
            viewer->SetHeight(height);
        PlaceViewer(viewer, left, top, rightEdge);
    }
    viewer->Show();
    if (object)
        object->ShowIn(viewer);
    // Read after ShowIn, so that the sizes below are those of the picture just drawn.
    const TBitmap* bitmap = viewer->Image->Picture()->Bitmap();
    // Only a new viewer without any requested size adapts to the picture. Of the 30 extra rows, 23
    // are the bottom panel.
    if (created && width == 0 && height == 0)
    {
        viewer->SetClientWidth(bitmap->Width() + 6);
        viewer->SetClientHeight(bitmap->Height() + 30);
    }
    FitIntoWorkArea(viewer);
    viewer->LabelSize->SetCaption(IntToStr(bitmap->Width()) + L" x " + IntToStr(bitmap->Height()));
    // Comes after the window has its final size, because FitZoom measures the scroll box. The
    // other branch applies the current zoom text again, since a reused viewer may now hold a
    // picture of another size.
    if (fit)
        viewer->FitZoom();
    else
        viewer->ComboBoxZoomChange(viewer);
    viewer->Image->Repaint();
    return viewer;
}

bool CloseViewer(const String& name)
{
    TQFormImage* viewer = FindViewer(kWindowPrefix + name, nullptr);
    if (!viewer)
        return false;
    // The viewer frees itself through FormClose, so it must not be used after this.
    viewer->Close();
    return true;
}

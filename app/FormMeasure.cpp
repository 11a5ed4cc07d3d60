// The scale window's form: designed layout, loading the picture, the zoom, the rubber line of
// the mouse drag and the options dialog's measurement.

#include "app/FormMeasure.h"

#include "app/FormMain.h"
#include "app/MeasureDlg.h"
#include "options/FormOptions.h"
#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"
#include "platform/ui/FormBuilder.h"
#include "support/KvUtil_Forms.h"

#include <cmath>
#include <cstdint>

TFormMeasure* FormMeasure = nullptr;

namespace
{
constexpr TColor LightBackground = 0xE1FFFF;
constexpr const wchar_t* Instructions =
    L"Ziehen Sie mit gedrückter Maustaste eine Linie über eine Strecke bekannter Länge, zum "
    L"Beispiel einen Maßstabsbalken. Beim Loslassen fragt ein Dialog nach ihrer Länge und "
    L"Einheit.";

// A control length at the zoom in picture pixels (or the other way round), in 64 bits and
// truncated toward zero.
int Scaled(int64_t value, int64_t numerator, int64_t denominator)
{
    // Multiplying before dividing keeps the precision: 333 at 150 % gives 49950 / 100 = 499. Going
    // back gives 49900 / 150 = 332, so a round trip can lose a pixel.
    return static_cast<int>(value * numerator / denominator);
}
} // namespace

TFormMeasure::TFormMeasure(TComponent* AOwner) : TForm(AOwner)
{
    SetName(L"FormMeasure");
    ApplySettings(this, {{L"Caption", L"Maßstab"},
                         {L"ClientWidth", 726},
                         {L"ClientHeight", 476},
                         {L"Position", poScreenCenter}});
    Constraints()->SetMinWidth(550);
    Constraints()->SetMinHeight(180);
    StatusBar1 = Build<TStatusBar>(this, this, L"StatusBar1", {{L"Align", alBottom}});
    // The handlers address the panels by index: 0 shows the zoom, 1 the picture's path.
    StatusBar1->Panels()->Add()->SetWidth(100);
    StatusBar1->Panels()->Add()->SetWidth(150);
    StatusBar1->Panels()->Items(0)->SetText(L"Zoom: 100%");
    CreateBottomPanel();
    ScrollBoxImage = Build<TScrollBox>(this, this, L"ScrollBoxImage",
                                       {{L"Align", alClient}, {L"Color", clSilver}});
    ScrollBoxImage->SetBorderStyle(bsNone);
    // Hidden until LoadMeasureImage has a picture for it.
    ImageMess = Build<TImage>(this, ScrollBoxImage, L"ImageMess",
                              {{L"Left", 0},
                               {L"Top", 0},
                               {L"Cursor", crCross},
                               {L"AutoSize", true},
                               {L"Visible", false}});
    // Created disabled; FormShow starts it for a single tick.
    Timer1 = Build<TTimer>(this, nullptr, L"Timer1", {{L"Interval", 50}, {L"Enabled", false}});
    MeasureImagePath = L"";
    ::SetParentBackground(this, false, false);
    // Double buffering keeps the picture from flickering while the rubber line is redrawn with
    // each mouse move.
    ScrollBoxImage->SetDoubleBuffered(true);
    BindEvents();
    // The button is bound only if the options dialog already exists, so that dialog has to be
    // created before this window.
    if (FormOptions)
        FormOptions->ButtonMeasure->OnClick = [this](TObject*) { MeasureOptionsScale(); };
}

TFormMeasure::~TFormMeasure()
{
    // The handler holds a pointer to this window and must not outlive it.
    if (FormOptions)
        FormOptions->ButtonMeasure->OnClick = nullptr;
}

void TFormMeasure::CreateBottomPanel()
{
    Panel1 = Build<TPanel>(this, this, L"Panel1",
                           {{L"Align", alBottom}, {L"Height", 80}, {L"BevelOuter", bvNone}});
    PanelBottomRight =
        Build<TPanel>(this, Panel1, L"PanelBottomRight",
                      {{L"Align", alRight}, {L"Width", 330}, {L"BevelOuter", bvNone}});
    MemoMeasure =
        Build<TMemo>(this, Panel1, L"MemoMeasure",
                     {{L"Align", alClient}, {L"ReadOnly", true}, {L"Color", LightBackground}});
    MemoMeasure->Lines()->Add(Instructions);
    LabelZoom = Build<TLabel>(this, PanelBottomRight, L"LabelZoom",
                              {{L"Left", 8}, {L"Top", 12}, {L"Caption", L"Zoom"}});
    ComboBoxZoom = Build<TComboBox>(this, PanelBottomRight, L"ComboBoxZoom",
                                    {{L"Left", 60},
                                     {L"Top", 8},
                                     {L"Width", 72},
                                     {L"Items", L"400%\n200%\n150%\n100%\n75%\n50%\n10%"},
                                     {L"Text", L"100%"}});
    LabelMeasureCaption = Build<TLabel>(this, PanelBottomRight, L"LabelMeasureCaption",
                                        {{L"Left", 8}, {L"Top", 46}, {L"Caption", L"Maßstab"}});
    // Disabled for typing: the scale changes only through a measurement or through the value the
    // options dialog hands in.
    EditMeasure = Build<TEdit>(this, PanelBottomRight, L"EditMeasure",
                               {{L"Left", 60}, {L"Top", 42}, {L"Width", 72}, {L"Enabled", false}});
    // AskLength and MeasureOptionsScale pass units between the windows by index, so the length
    // dialog and the options dialog need the same units in the same order.
    ComboBoxMeasureUnit = Build<TComboBox>(
        this, PanelBottomRight, L"ComboBoxMeasureUnit",
        {{L"Left", 140},
         {L"Top", 42},
         {L"Width", 80},
         {L"Style", csDropDownList},
         {L"Enabled", false},
         {L"Items", L"Pixel/nm\nPixel/µm\nPixel/mm\nPixel/cm\nPixel/m\nPixel/km"}});
    // Index 2 is "Pixel/mm".
    ComboBoxMeasureUnit->SetItemIndex(2);
    BitBtnOk = Build<TBitBtn>(this, PanelBottomRight, L"BitBtnOk", {{L"Kind", bkOK}});
    BitBtnOk->SetBounds(236, 8, 84, 26);
    BitBtnCancel = Build<TBitBtn>(this, PanelBottomRight, L"BitBtnCancel", {{L"Kind", bkCancel}});
    BitBtnCancel->SetBounds(236, 42, 84, 26);
}

void TFormMeasure::BindEvents()
{
    OnShow = [this](TObject* sender) { FormShow(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
    OnResize = [this](TObject* sender) { FormResize(sender); };
    Timer1->OnTimer = [this](TObject* sender) { Timer1Timer(sender); };
    ComboBoxZoom->OnChange = [this](TObject* sender) { ComboBoxZoomChange(sender); };
    ImageMess->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x,
                                    int y) { ImageMessMouseDown(sender, button, shift, x, y); };
    ImageMess->OnMouseMove = [this](TObject* sender, TShiftState shift, int x, int y)
    { ImageMessMouseMove(sender, shift, x, y); };
    ImageMess->OnMouseUp = [this](TObject* sender, TMouseButton button, TShiftState shift, int x,
                                  int y) { ImageMessMouseUp(sender, button, shift, x, y); };
}

// Each showing gets fresh bitmaps, which FormClose frees again. Loading waits for the timer, so
// the window can appear before the work on a large picture begins.
void TFormMeasure::FormShow(TObject* /*Sender*/)
{
    MeasureBitmap1 = std::make_unique<TBitmap>();
    MeasureBitmap2 = std::make_unique<TBitmap>();
    MeasureBitmap3 = std::make_unique<TBitmap>();
    Timer1->SetEnabled(true);
}

void TFormMeasure::Timer1Timer(TObject* /*Sender*/)
{
    // Stopping the timer first makes this a single shot; left running, it would load the picture
    // again at every interval.
    Timer1->SetEnabled(false);
    MeasureScale = 0.0;
    LoadMeasureImage();
    StatusBar1->Panels()->Items(1)->SetText(MeasureImagePath);
    // The mouse handlers ignore presses and moves unless this is 1, so it is set after the picture
    // is in place.
    MeasureState = 1;
}

// Takes the picture from the main window, not from MeasureImagePath, which is only displayed. The
// bitmaps must exist, so this belongs between FormShow and FormClose.
void TFormMeasure::LoadMeasureImage()
{
    Screen->SetCursor(crHourGlass);
    ComboBoxZoom->SetText(L"100%");
    ComboBoxZoomChange(ComboBoxZoom);
    // ComboBoxZoomChange has just switched to a stretched image of fixed size. These two lines
    // must follow it, so that the control takes the size of the new picture.
    ImageMess->SetAutoSize(true);
    ImageMess->SetStretch(false);
    if (!MeasureBitmap1)
        return;
    // Without a picture in the main window the bitmap stays empty.
    if (FormMain && FormMain->Image1->Picture()->Graphic())
        MeasureBitmap1->Assign(*FormMain->Image1->Picture()->Graphic());
    // The format is set before the copies are made, so that they share it.
    MeasureBitmap1->SetPixelFormat(pf24bit);
    MeasureBitmap2->Assign(*MeasureBitmap1);
    MeasureBitmap3->Assign(*MeasureBitmap1);
    ImageMess->SetVisible(true);
    ImageMess->Picture()->Assign(*MeasureBitmap1);
    Screen->SetCursor(crDefault);
}

void TFormMeasure::FormClose(TObject* /*Sender*/, TCloseAction& /*Action*/)
{
    // If the window closes before the first tick, the timer would otherwise fire after the bitmaps
    // are gone.
    Timer1->SetEnabled(false);
    MeasureBitmap1.reset();
    MeasureBitmap2.reset();
    MeasureBitmap3.reset();
    ImageMess->SetPicture(nullptr);
    // A drag cut short by closing must not count as a press at the next showing.
    pressed_ = false;
}

void TFormMeasure::FormResize(TObject* /*Sender*/)
{
}

void TFormMeasure::ComboBoxZoomChange(TObject* /*Sender*/)
{
    // The percent sign is optional, since the user can type here: "150%" and "150" both give 150.
    String text = ComboBoxZoom->Text();
    if (!text.empty() && text.back() == L'%')
        text.pop_back();
    // A zoom below 1 % would divide by zero or mirror the coordinates: it counts as 100 %.
    if (!TryStrToInt(text, MeasureZoomPercent) || MeasureZoomPercent <= 0)
        MeasureZoomPercent = 100;
    StatusBar1->Panels()->Items(0)->SetText(L"Zoom: " + IntToStr(MeasureZoomPercent) + L"%");
    // With AutoSize on, the control would go back to the picture's own size; Stretch scales the
    // picture into the size set below.
    ImageMess->SetAutoSize(false);
    ImageMess->SetStretch(true);
    const TPicture* picture = ImageMess->Picture();
    // The size is computed from the picture and not from the control's present size, so rounding
    // does not add up over several zoom changes.
    ImageMess->SetWidth(Scaled(picture->Width(), MeasureZoomPercent, 100));
    ImageMess->SetHeight(Scaled(picture->Height(), MeasureZoomPercent, 100));
    if (ScrollBoxImage->ClientHeight() < ImageMess->Height() + 16)
        ScrollBoxImage->SetClientHeight(ImageMess->Height() + 16);
    if (ScrollBoxImage->ClientWidth() < ImageMess->Width() + 16)
        ScrollBoxImage->SetClientWidth(ImageMess->Width() + 16);
    // The scroll box fills the window's client area: as on the platform, its alignment wins
    // over the size set above, and the scroll bars reach the rest of the picture.
    Realign();
}

// Undoes the zoom: at 200 % the control point 101 is picture pixel 50. ComboBoxZoomChange keeps
// the percentage above zero, which this division needs.
TPoint TFormMeasure::PicturePoint(int X, int Y) const
{
    return TPoint(Scaled(X, 100, MeasureZoomPercent), Scaled(Y, 100, MeasureZoomPercent));
}

// Erasing works only if the start point is the same in both passes, so MeasureStartX and
// MeasureStartY must not change while a line is drawn.
void TFormMeasure::InvertLine(int x, int y)
{
    TCanvas* canvas = ImageMess->Canvas();
    canvas->Pen.Mode = pmNot;
    canvas->MoveTo(MeasureStartX, MeasureStartY);
    canvas->LineTo(x, y);
    ImageMess->Invalidate();
}

void TFormMeasure::ImageMessMouseDown(TObject* /*Sender*/, TMouseButton /*Button*/,
                                      TShiftState /*Shift*/, int X, int Y)
{
    if (MeasureState != 1)
        return;
    ImageMess->Canvas()->Pen.Mode = pmNot;
    // No line is drawn yet, so the first move has nothing to erase.
    MeasureEndX = MeasureNoLine;
    const TPoint p = PicturePoint(X, Y);
    MeasureStartX = p.x;
    MeasureStartY = p.y;
    pressed_ = true;
}

void TFormMeasure::ImageMessMouseMove(TObject* /*Sender*/, TShiftState Shift, int X, int Y)
{
    const TPoint p = PicturePoint(X, Y);
    // A move back onto the start point is ignored and leaves the last line standing.
    if (!pressed_ || (Shift & ssLeft) == 0 || MeasureState != 1 ||
        (p.x == MeasureStartX && p.y == MeasureStartY))
        return;
    // The old line is erased through its stored end point, so this has to happen before that end
    // is overwritten below.
    if (MeasureEndX != MeasureNoLine)
        InvertLine(MeasureEndX, MeasureEndY);
    InvertLine(p.x, p.y);
    MeasureEndX = p.x;
    MeasureEndY = p.y;
}

void TFormMeasure::ImageMessMouseUp(TObject* /*Sender*/, TMouseButton /*Button*/,
                                    TShiftState /*Shift*/, int X, int Y)
{
    if (MeasureState == 1 && pressed_)
    {
        const TPoint p = PicturePoint(X, Y);
        // The differences are widened to 64 bits before squaring. From (10, 20) to (40, 60) they
        // are 30 and 40, which gives a length of 50 pixels.
        const int64_t dx = int64_t(p.x) - MeasureStartX;
        const int64_t dy = int64_t(p.y) - MeasureStartY;
        // The dialog is modal and the line is erased only afterwards, so it stays visible while
        // the user enters its length.
        AskLength(std::sqrt(double(dx * dx + dy * dy)));
        // The rubber line goes where it was drawn, which need not be the release point.
        if (MeasureEndX != MeasureNoLine)
            InvertLine(MeasureEndX, MeasureEndY);
        MeasureEndX = MeasureNoLine;
    }
    pressed_ = false;
    MeasureState = 1;
}

void TFormMeasure::AskLength(double L)
{
    MeasureDlgForm->LabelPixel->SetCaption(FormatFloat(L"#######0.00", L));
    MeasureDlgForm->ComboBoxMeasureUnit->SetItemIndex(ComboBoxMeasureUnit->ItemIndex());
    if (MeasureDlgForm->ShowModal() != mrOk)
        return;
    double v = TFormOptions::ParseFloat(MeasureDlgForm->EditLaenge->Text(), true);
    // Unreadable input counts as 0, which makes the scale 0 and ends below without touching the
    // scale text or unit.
    if (v == TFormOptions::NotANumber)
        v = 0.0;
    // A click without a drag has length 0 and would divide by zero.
    if (!(L > 0.0))
        return;
    // Units per pixel, while the text field shows the reciprocal: 10 mm over 200 pixels give 0.05
    // here and "20.00" as Pixel/mm there.
    MeasureScale = v / L;
    if (!(MeasureScale > 0.0))
        return;
    // The options dialog takes over this text and not MeasureScale, so the scale reaches it
    // rounded to two decimals.
    EditMeasure->SetText(FormatFloat(L"#####0.00", 1.0 / MeasureScale));
    ComboBoxMeasureUnit->SetItemIndex(MeasureDlgForm->ComboBoxMeasureUnit->ItemIndex());
}

void TFormMeasure::MeasureOptionsScale()
{
    TComboBox* units = FormOptions->ComboBoxMeasureUnit;
    MeasureImagePath = FormOptions->ImagePath();
    EditMeasure->SetText(FormOptions->EditMeasure->Text());
    // Without a chosen unit the first one is selected in the options dialog itself, and that
    // choice stays even after Cancel.
    if (units->ItemIndex() < 0)
        units->SetItemIndex(0);
    ComboBoxMeasureUnit->SetItemIndex(units->ItemIndex());
    // ShowModal runs the whole measurement through the form's events. Unless it ends with OK, the
    // options keep their scale text.
    if (ShowModal() != mrOk)
        return;
    FormOptions->EditMeasure->SetText(EditMeasure->Text());
    units->SetItemIndex(ComboBoxMeasureUnit->ItemIndex());
}

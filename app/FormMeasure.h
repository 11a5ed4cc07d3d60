#pragma once
// The scale window: it shows the main window's left picture, the user drags a line over a
// feature of known length, and the length dialog turns the line into pixels per unit. The
// options dialog hands in its scale and unit and takes them back on OK; the window binds the
// options' "Maßstab grafisch ermitteln" button when it is created.
//
// The line is a rubber line drawn with an inverting pen in picture coordinates: drawing it a
// second time restores every pixel, so the picture is left as it was.

#include "platform/ui/CommonControls.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdControls.h"
#include "platform/ui/Timers.h"

#include <memory>

class TBitmap;

// The values the scale window's handlers share.
inline int MeasureZoomPercent = 100;
// Start of the measuring line and end of the rubber line drawn last, in picture pixels.
inline int MeasureStartX = 0;
inline int MeasureStartY = 0;
inline int MeasureEndX = 0;
inline int MeasureEndY = 0;
// MeasureEndX when no rubber line is drawn.
inline constexpr int MeasureNoLine = -999999;
// Length units per picture pixel of the last measurement; 0 when none.
inline double MeasureScale = 0.0;
// 1 once a picture was loaded for measuring.
inline int MeasureState = 0;

class TFormMeasure : public TForm
{
    VX_CLASS(TFormMeasure, TForm)

public:
    explicit TFormMeasure(TComponent* AOwner);
    ~TFormMeasure() override;

    void FormShow(TObject* Sender);
    // The picture is loaded on the first tick after the window was shown.
    void Timer1Timer(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormResize(TObject* Sender);
    void ComboBoxZoomChange(TObject* Sender);
    void ImageMessMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImageMessMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ImageMessMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void LoadMeasureImage();
    // The options dialog's scale measurement: picture path, scale and unit in, the window
    // shown modally, scale and unit back on OK.
    void MeasureOptionsScale();

    TScrollBox* ScrollBoxImage = nullptr;
    TImage* ImageMess = nullptr;
    TPanel* Panel1 = nullptr;
    TMemo* MemoMeasure = nullptr;
    TPanel* PanelBottomRight = nullptr;
    TLabel* LabelZoom = nullptr;
    TComboBox* ComboBoxZoom = nullptr;
    TLabel* LabelMeasureCaption = nullptr;
    TEdit* EditMeasure = nullptr;
    TComboBox* ComboBoxMeasureUnit = nullptr;
    TBitBtn* BitBtnOk = nullptr;
    TBitBtn* BitBtnCancel = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    TTimer* Timer1 = nullptr;

    std::unique_ptr<TBitmap> MeasureBitmap1;
    std::unique_ptr<TBitmap> MeasureBitmap2;
    std::unique_ptr<TBitmap> MeasureBitmap3;
    String MeasureImagePath;

private:
    void CreateBottomPanel();
    void BindEvents();
    TPoint PicturePoint(int X, int Y) const;
    // One pass of the inverting pen from the start to (x, y); a second pass erases it.
    void InvertLine(int x, int y);
    // The length dialog for a line of length L; on OK the scale text and unit.
    void AskLength(double L);

    // Set by a mouse down on the picture: only such a press measures at its mouse up.
    bool pressed_ = false;
};

extern TFormMeasure* FormMeasure;

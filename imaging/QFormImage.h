#pragma once
// TQFormImage, the image library's viewer window: a scrollable, zoomable picture with its own
// drawing surface, so any library object can be painted into it through its ShowIn. Viewers
// are named "ZorvatFormImage" + a caller's name, owned by the application, found again by that
// name (ShowInWindow reuses one), placed to the right of the other viewers, and free
// themselves when closed (Escape, the close button, CloseViewer).

#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdControls.h"

class TQImage;
class TQObject;

class TQFormImage : public TForm
{
    VX_CLASS(TQFormImage, TForm)

public:
    explicit TQFormImage(TComponent* AOwner);
    ~TQFormImage() override;

    // Zooms so that the whole picture fits the scroll box (at least 1 percent).
    void FitZoom();

    // The surface's member forms, drawing and repainting.
    bool DrawPixel(int x, int y, TColor colour);
    bool DrawLine(int x1, int y1, int x2, int y2, TColor colour);
    bool DrawCircle(int x, int y, int r, TColor colour);
    bool DrawRectangle(int x1, int y1, int x2, int y2, TColor colour);
    bool DrawRectangle(const TRect& rect, TColor colour);
    bool DrawCross(int x, int y, int r, TColor colour);

    // The zoom box's text in percent (100 when it is not a number) sizes the picture control.
    void ComboBoxZoomChange(TObject* Sender);
    void CheckBoxAutoSizeClick(TObject* Sender);
    void ButtonSaveClick(TObject* Sender);
    void ButtonCopyClick(TObject* Sender);
    void ImageMouseEnter(TObject* Sender);
    void ImageMouseLeave(TObject* Sender);
    void ImageMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ImageMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void ImageMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void FormShow(TObject* Sender);
    void FormResize(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormDestroy(TObject* Sender);

    TScrollBox* ScrollBox = nullptr;
    TImage* Image = nullptr;
    TPanel* PanelBottom = nullptr;
    TLabel* LabelSize = nullptr;
    TComboBox* ComboBoxZoom = nullptr;
    TCheckBox* CheckBoxAutoSize = nullptr;
    TButton* ButtonSave = nullptr;
    TButton* ButtonCopy = nullptr;
    TSavePictureDialog* SavePictureDialog = nullptr;

    TCursor SavedCursor = crDefault;
    // 1 while a mouse button is held on the picture.
    int Dragging = 0;
    int DragX = 0;
    int DragY = 0;
    // The viewer's own surface, bound to Image; owned.
    TQImage* QImage = nullptr;
};

// No position given to ShowInWindow.
constexpr int ViewerNoPosition = -99999;

// Shows the object in the viewer of that name, creating and placing the viewer when there is
// none: width and height 0 size it to the picture, left and top ViewerNoPosition put it to the
// right of the other viewers. Null, after a message, when the name cannot be a component name.
TQFormImage* ShowInWindow(TQObject* object, const String& name, int width = 0, int height = 0,
                          bool fit = false, int left = ViewerNoPosition,
                          int top = ViewerNoPosition);
// Closes the viewer of that name; false when there is none.
bool CloseViewer(const String& name);

// formview: shows the test form with one control of every kind, fills its picture and grid,
// and runs until the window is closed. "formview <page>" opens page 0, 1 or 2 first.

#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"
#include "platform/qt/QtPlatform.h"
#include "tests/platform/ui/AllControlsForm.h"

#include <cstdlib>

namespace
{
// A picture with something to see: a colour ramp with a dark disc.
void FillPicture(TImage& image)
{
    TBitmap picture;
    picture.SetSize(200, 150);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            picture.SetPixelColor(x, y,
                                  RGB(static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                                      static_cast<uint8_t>(255 - x)));
    picture.Canvas()->Brush.Color = clBlack;
    picture.Canvas()->Ellipse(60, 40, 140, 110);
    image.Picture()->Assign(picture);
}
} // namespace

int main(int argc, char** argv)
{
    TQtPlatform platform;
    TAllControlsForm* form = nullptr;
    Application->SetTitle(L"formview");
    Application->CreateForm(form);
    FillPicture(*form->Image1);
    form->DrawGrid1->OnDrawCell = [form](TObject*, int col, int row, TRect rect, TGridDrawState)
    {
        TCanvas* canvas = form->DrawGrid1->Canvas();
        canvas->Brush.Color = (col + row) % 2 ? clSilver : clWhite;
        canvas->FillRect(rect);
        canvas->TextOut(rect.Left + 2, rect.Top + 2, IntToStr(col) + L"," + IntToStr(row));
    };
    form->PaintBox1->OnPaint = [form](TObject*)
    {
        TCanvas* canvas = form->PaintBox1->Canvas();
        canvas->Pen.Color = clRed;
        canvas->MoveTo(0, 0);
        canvas->LineTo(form->PaintBox1->Width(), form->PaintBox1->Height());
    };
    if (argc > 1)
        form->PageControl1->SetActivePageIndex(std::atoi(argv[1]));
    Application->Run();
    Application->DestroyForms();
    return 0;
}

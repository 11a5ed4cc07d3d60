// appforms: shows one of the program's forms in a real window and runs until it is closed.
// "appforms main" (the default) opens the main window with a sample picture and histogram,
// "appforms options" the options dialog.

#include "app/FormMain.h"
#include "options/FormOptions.h"
#include "platform/graphics/Graphics.h"
#include "platform/qt/QtPlatform.h"

#include <cstdio>
#include <cstring>

namespace
{
// Something to look at: a grey ramp with dark discs in both pictures, bars in the histogram.
void FillSamples(TFormMain& form)
{
    TBitmap picture;
    picture.SetSize(320, 240);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
        {
            const auto grey = static_cast<uint8_t>(120 + x / 4);
            picture.SetPixelColor(x, y, RGB(grey, grey, grey));
        }
    picture.Canvas()->Brush.Color = clBlack;
    for (int i = 0; i < 5; ++i)
        picture.Canvas()->Ellipse(20 + 60 * i, 60 + 20 * i, 60 + 60 * i, 100 + 20 * i);
    form.Image1->Picture()->Assign(picture);
    form.Image2->Picture()->Assign(picture);

    Tsp_XYPlot& plot = *form.sp_XYPlotSize;
    plot.BottomAxis()->SetMinMax(0, 8);
    plot.BottomAxis()->SetTicksCount(5);
    plot.LeftAxis()->SetMinMax(0, 15);
    plot.LeftAxis()->SetTicksCount(4);
    const int counts[] = {2, 5, 9, 12, 10, 6, 3, 1};
    for (int i = 0; i < 8; ++i)
        form.sp_SpectrLinesSize->AddXY(i + 0.5, counts[i]);
    form.sp_SpectrLinesSize->LineAttr()->SetWidth(plot.ClientWidth() * 67 / 100 / 8);
}
} // namespace

int main(int argc, char** argv)
{
    const char* which = argc > 1 ? argv[1] : "main";
    TQtPlatform platform;
    Application->SetTitle(L"Vendrix");
    if (std::strcmp(which, "options") == 0)
        Application->CreateForm(FormOptions);
    else if (std::strcmp(which, "main") == 0)
    {
        Application->CreateForm(FormMain);
        FillSamples(*FormMain);
    }
    else
    {
        std::fprintf(stderr, "usage: appforms [main|options]\n");
        return 2;
    }
    Application->Run();
    Application->DestroyForms();
    return 0;
}

// regionselect: the region selection dialog opened by the options dialog's button over a
// 480 x 360 picture with all three regions on; when the dialog ends, the region values of the
// options are printed one per line ("EditExclX=120"), so a driver can check what real mouse
// drags did.

#include "app/FormRegionSelection.h"
#include "options/FormOptions.h"
#include "platform/core/String.h"
#include "platform/graphics/Graphics.h"
#include "platform/qt/QtPlatform.h"

#include <cstdio>

namespace
{
// A grey ramp with a few dark discs.
void DrawPicture(TBitmap& picture)
{
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(480, 360);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
        {
            const auto grey = static_cast<uint8_t>(110 + x / 4);
            picture.SetPixelColor(x, y, RGB(grey, grey, grey));
        }
    picture.Canvas()->Brush.Color = clBlack;
    for (int i = 0; i < 5; ++i)
        picture.Canvas()->Ellipse(40 + 80 * i, 80 + 30 * i, 90 + 80 * i, 130 + 30 * i);
}

void SetRegionOptions(TFormOptions& options)
{
    options.EditExclX->SetText(L"240");
    options.EditExclY->SetText(L"180");
    options.EditExclDiam->SetText(L"200");
    options.CheckBoxActivateCircle->SetChecked(true);
    options.EditExclLeft->SetText(L"10");
    options.EditExclUp->SetText(L"10");
    options.EditExclRight->SetText(L"10");
    options.EditExclDown->SetText(L"10");
    options.CheckBoxActivateBorder->SetChecked(true);
    options.EditSmallExclLeft->SetText(L"30");
    options.EditSmallExclUp->SetText(L"30");
    options.EditSmallWidth->SetText(L"80");
    options.EditSmallHeight->SetText(L"60");
    options.CheckBoxActivateTest->SetChecked(true);
}

void Print(const wchar_t* name, const TEdit* edit)
{
    std::printf("%s=%s\n", ToUtf8(name).c_str(), ToUtf8(edit->Text()).c_str());
}
} // namespace

int main()
{
    TQtPlatform platform;
    Application->SetTitle(L"Vendrix");
    Application->CreateForm(FormOptions);
    FormOptions->Host.LoadTestImage = []
    {
        TBitmap picture;
        DrawPicture(picture);
        FormOptions->ImageOpt->Picture()->Assign(std::move(picture));
        return true;
    };
    SetRegionOptions(*FormOptions);
    ButtonRegionSelectClick(*FormOptions);
    const TFormOptions& o = *FormOptions;
    Print(L"EditExclX", o.EditExclX);
    Print(L"EditExclY", o.EditExclY);
    Print(L"EditExclDiam", o.EditExclDiam);
    Print(L"EditExclLeft", o.EditExclLeft);
    Print(L"EditExclUp", o.EditExclUp);
    Print(L"EditExclRight", o.EditExclRight);
    Print(L"EditExclDown", o.EditExclDown);
    Print(L"EditSmallExclLeft", o.EditSmallExclLeft);
    Print(L"EditSmallExclUp", o.EditSmallExclUp);
    Print(L"EditSmallWidth", o.EditSmallWidth);
    Print(L"EditSmallHeight", o.EditSmallHeight);
    Application->DestroyForms();
    return 0;
}

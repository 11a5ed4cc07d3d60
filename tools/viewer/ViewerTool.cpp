// viewer: shows a drawn grey picture and a mask of discs in two of the image library's viewer
// windows, marks a few shapes on the first, and runs until both are closed (Escape or the
// window's close button).

#include "imaging/QFormImage.h"
#include "imaging/QROIU.h"
#include "platform/qt/QtPlatform.h"
#include "platform/ui/Timers.h"

#include <memory>

namespace
{
// Inside one of three discs.
bool InDisc(int x, int y)
{
    const auto near = [x, y](int cx, int cy, int r)
    { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
    return near(200, 180, 90) || near(520, 300, 140) || near(760, 140, 60);
}

// A 900 x 600 grey ramp with dark discs, every pixel inside the region.
std::unique_ptr<TQROIU> DrawnPicture()
{
    auto picture = std::make_unique<TQROIU>(900, 600);
    for (int x = 0; x < picture->Width; ++x)
        for (int y = 0; y < picture->Height; ++y)
        {
            picture->Mask[x][y] = 1;
            picture->Values[x][y] = InDisc(x, y) ? 30 : static_cast<uint8_t>(120 + x / 8);
        }
    return picture;
}

std::unique_ptr<TQROIL> DiscMask()
{
    auto mask = std::make_unique<TQROIL>(900, 600);
    for (int x = 0; x < mask->Width; ++x)
        for (int y = 0; y < mask->Height; ++y)
            mask->Mask[x][y] = InDisc(x, y) ? 1 : 0;
    return mask;
}

bool AnyViewerOpen()
{
    for (int i = 0; i < Application->ComponentCount(); ++i)
        if (dynamic_cast<TQFormImage*>(Application->Components(i)))
            return true;
    return false;
}
} // namespace

int main()
{
    TQtPlatform platform;
    Application->SetTitle(L"viewer");
    const auto picture = DrawnPicture();
    const auto mask = DiscMask();
    TQFormImage* first = ShowInWindow(picture.get(), L"Picture", 0, 0, true);
    first->DrawCircle(520, 300, 150, clRed);
    first->DrawCross(200, 180, 40, clLime);
    first->DrawRectangle(700, 80, 820, 200, clBlue);
    ShowInWindow(mask.get(), L"Mask", 420, 320, true);

    // Closed viewers are freed by ProcessMessages; the tool ends with the last one.
    TTimer watch(nullptr);
    watch.SetInterval(200);
    watch.OnTimer = [](TObject*)
    {
        Application->ProcessMessages();
        if (!AnyViewerOpen())
            Application->Terminate();
    };
    watch.SetEnabled(true);
    Application->Run();
    Application->DestroyForms();
    return 0;
}

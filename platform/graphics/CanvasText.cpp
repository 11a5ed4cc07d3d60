// Text on a TCanvas through the text engine module (QtGui underneath), loaded on the first text
// measured or drawn: a process that never draws text never loads the toolkit's libraries, whose
// loading and relocation cost more than most analyses. pf24bit and pf32bit bitmaps are drawn on
// in place; pf8bit and pf1bit ones on a 32-bit copy whose changed pixels go back through the
// palette.

#include "platform/core/Exceptions.h"
#include "platform/core/Folders.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/TextEngine.h"

#include <cstdint>
#include <dlfcn.h>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps its caches until exit, and the text engine's application object lives as
// long as the process; neither is ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif

namespace
{
// The module beside the program (a program copied with its module), else where the build put it.
const TTextEngine* LoadTextEngine()
{
    const std::string besideProgram = ToUtf8(ProgramFolder()) + VX_TEXT_ENGINE_NAME;
    std::string reason;
    for (const std::string& path : {besideProgram, std::string(VX_TEXT_ENGINE_PATH)})
    {
        // Never closed: the toolkit cannot be unloaded while its objects live.
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
        {
            reason = ::dlerror();
            continue;
        }
        auto* entry = reinterpret_cast<TTextEngineEntry*>(::dlsym(module, TextEngineSymbol));
        if (entry)
            return entry();
        reason = path + ": no text engine entry";
    }
    throw EInvalidOperation(L"Text drawing: cannot load the text engine (" + FromUtf8(reason) +
                            L")");
}

const TTextEngine& Engine()
{
    static const TTextEngine* engine = LoadTextEngine();
    return *engine;
}

void Require(bool done)
{
    if (!done)
        throw EInvalidOperation(L"Text drawing needs a GUI application object");
}

TTextEngineFont EngineFont(const TFont& font)
{
    TTextEngineFont f;
    f.Name = font.Name.c_str();
    f.Height = font.Height();
    f.Bold = font.Style.Contains(fsBold);
    f.Italic = font.Style.Contains(fsItalic);
    f.Underline = font.Style.Contains(fsUnderline);
    f.StrikeOut = font.Style.Contains(fsStrikeOut);
    return f;
}

uint32_t ToRgb(TColor c)
{
    return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

// Palette bitmaps: the text goes on 0xFFRRGGBB words, and only the pixels it changed come back.
void DrawOnCopy(TBitmap& bitmap, const TTextEngineFont& font, int x, int y, const String& text,
                const TCanvas& canvas)
{
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    std::vector<uint32_t> words(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px)
            words[size_t(py) * size_t(width) + size_t(px)] =
                0xFF000000u | ToRgb(bitmap.PixelColor(px, py));
    const std::vector<uint32_t> before = words;
    TTextEngineSurface surface;
    surface.Bits = reinterpret_cast<uint8_t*>(words.data());
    surface.Width = width;
    surface.Height = height;
    surface.BytesPerLine = width * 4;
    surface.Words = true;
    Require(Engine().Draw(surface, font, x, y, text.data(), text.size(), ToRgb(canvas.Font.Color),
                          canvas.Brush.Style == bsSolid, ToRgb(canvas.Brush.Color)));
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i] != before[i] && canvas.InClip(int(i % size_t(width)), int(i / size_t(width))))
        {
            const uint32_t c = words[i];
            bitmap.SetPixelColor(int(i % size_t(width)), int(i / size_t(width)),
                                 RGB(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)));
        }
}
} // namespace

void TCanvas::TextOut(int x, int y, const String& text)
{
    const TTextEngineFont font = EngineFont(Font);
    TBitmap& bitmap = bitmap_;
    const TRect clip = ClipRect();
    if (clip.Width() > 0 && clip.Height() > 0)
    {
        const int format = bitmap.PixelFormat();
        if (format == pf24bit || format == pf32bit)
        {
            // The engine draws on the clip rectangle only, as on a bitmap of its own.
            TTextEngineSurface surface;
            surface.Words = format == pf32bit;
            surface.Bits = bitmap.ScanLine(clip.Top) + clip.Left * (surface.Words ? 4 : 3);
            surface.Width = clip.Width();
            surface.Height = clip.Height();
            surface.BytesPerLine = bitmap.BytesPerLine();
            Require(Engine().Draw(surface, font, x - clip.Left, y - clip.Top, text.data(),
                                  text.size(), ToRgb(Font.Color), Brush.Style == bsSolid,
                                  ToRgb(Brush.Color)));
        }
        else
            DrawOnCopy(bitmap, font, x, y, text, *this);
        bitmap.Modified();
    }
    penPos_ = {x + TextWidth(text), y};
}

int TCanvas::TextWidth(const String& text) const
{
    return TextExtent(text).x;
}

int TCanvas::TextHeight(const String& text) const
{
    return TextExtent(text).y;
}

TPoint TCanvas::TextExtent(const String& text) const
{
    TPoint extent;
    Require(Engine().Measure(EngineFont(Font), text.data(), text.size(), extent.x, extent.y));
    return extent;
}

#pragma once
// The entry points of the text engine, a module the graphics layer loads on the first text it
// measures or draws, so that a process that never draws text never loads the GUI toolkit.
// Only plain types cross the boundary: the module links none of our libraries.

#include <cstddef>
#include <cstdint>

// A font as the canvas holds it: the name, the platform's height (negative: the character
// height, positive: the whole cell) and the style flags.
struct TTextEngineFont
{
    const wchar_t* Name = nullptr;
    int Height = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

// Pixels the engine draws on in place: top-down rows of B,G,R bytes or of 0xXXRRGGBB words.
struct TTextEngineSurface
{
    uint8_t* Bits = nullptr;
    int Width = 0;
    int Height = 0;
    int BytesPerLine = 0;
    bool Words = false; // 32-bit pixels instead of 24-bit ones
};

// Colours are 0x00RRGGBB. Both calls return false when the engine cannot work in this process
// (an application object that is no GUI one already exists).
struct TTextEngine
{
    bool (*Measure)(const TTextEngineFont& font, const wchar_t* text, size_t length, int& width,
                    int& height);
    bool (*Draw)(const TTextEngineSurface& surface, const TTextEngineFont& font, int x, int y,
                 const wchar_t* text, size_t length, uint32_t textColour, bool fillBox,
                 uint32_t boxColour);
};

// The one symbol the module exports.
inline constexpr const char* TextEngineSymbol = "VxTextEngine";
using TTextEngineEntry = const TTextEngine*();

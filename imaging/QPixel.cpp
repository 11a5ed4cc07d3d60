/*
 * Turns each kind of pixel value into a drawing colour and fills lists with the pixels of a
 * region. The mask overload of AddRegionPixels passes its own value reader to AppendRegionPixels;
 * the typed overloads hand over their value matrix instead.
 */
#include "imaging/QPixel.h"

#include "imaging/QROIC.h"
#include "imaging/QROID.h"
#include "imaging/QROII.h"
#include "imaging/QROIU.h"

namespace
{
// 65536 + 256 + 1, so a value of 0 to 255 is repeated in three colour bytes: 128 gives 0x808080.
constexpr uint32_t GreyStep = 65793; // 0x010101
}

TColor TQPixelL::DrawColour() const
{
    return Value ? clWhite : clBlack;
}

TColor TQPixelU::DrawColour() const
{
    return Value * GreyStep;
}

TColor TQPixelI::DrawColour() const
{
    return static_cast<uint32_t>(Value) * GreyStep;
}

TColor TQPixelD::DrawColour() const
{
    // The product is truncated, not the value: 0.5 gives 32896.
    return static_cast<uint32_t>(TruncToInt(Value * static_cast<double>(GreyStep)));
}

TColor TQPixelC::DrawColour() const
{
    return static_cast<uint32_t>(TruncToInt(Value.real() * static_cast<double>(GreyStep)));
}

void AddRegionPixels(TQListTemplate<TQPixelL>* list, const TQROIL* region, bool allPixels)
{
    AppendRegionPixels(list, region, allPixels,
                       [region](int x, int y) { return region->Mask[x][y] != 0; });
}

void AddRegionPixels(TQListTemplate<TQPixelU>* list, const TQROIU* region, bool allPixels)
{
    AddRegionPixelValues(list, region, region->Values, allPixels);
}

void AddRegionPixels(TQListTemplate<TQPixelI>* list, const TQROII* region, bool allPixels)
{
    AddRegionPixelValues(list, region, region->Values, allPixels);
}

void AddRegionPixels(TQListTemplate<TQPixelD>* list, const TQROID* region, bool allPixels)
{
    AddRegionPixelValues(list, region, region->Values, allPixels);
}

void AddRegionPixels(TQListTemplate<TQPixelC>* list, const TQROIC* region, bool allPixels)
{
    AddRegionPixelValues(list, region, region->Values, allPixels);
}

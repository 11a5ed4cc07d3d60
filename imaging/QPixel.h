#pragma once
// Pixel objects of the image library: one pixel of a region, its position x, y (relative to the
// origin X0/Y0) and its value. The five kinds differ only in how the value becomes a drawing
// colour; AddRegionPixels appends every pixel of a region to a list as such objects.

#include "imaging/QImage.h"
#include "imaging/QMatrix.h"
#include "imaging/QObject.h"
#include "imaging/QPoint.h"
#include "imaging/QROIL.h"
#include "platform/core/Types.h"

#include <complex>
#include <cstdint>

class TQROIC;
class TQROID;
class TQROII;
class TQROIU;

template <class V> class TQPixelTemplate : public TQDataObject
{
    VX_CLASS(TQPixelTemplate, TQDataObject)

public:
    using ValueType = V;

    TQPixelTemplate() = default;
    TQPixelTemplate(int px, int py, V value) : x(px), y(py), Value(value) {}

    // The data-object part, then position and value when source holds the same value type.
    void Assign(const TQObject* source, bool keepDisplay) override
    {
        TQDataObject::Assign(source, keepDisplay);
        if (const auto* pixel = dynamic_cast<const TQPixelTemplate<V>*>(source))
        {
            x = pixel->x;
            y = pixel->y;
            Value = pixel->Value;
        }
    }
    // A dot of DrawColour() at (X0 + x, Y0 + y), sized by the scale factors.
    void DrawTo(TBitmap* bitmap, double scaleX, double scaleY) override
    {
        TQImage::DrawPixel(bitmap, WrappingAdd(X0, x), WrappingAdd(Y0, y), DrawColour(), scaleX,
                           scaleY);
    }
    void GetExtent(int& width, int& height) override
    {
        width = WrappingAdd(X0, x);
        height = WrappingAdd(Y0, y);
    }
    virtual TColor DrawColour() const = 0;

    int32_t x = 0;
    int32_t y = 0;
    V Value{};
};

// Declares a pixel kind with its constructors; the copy takes the source's state by Assign.
#define VX_PIXEL_CLASS(Name, V)                                                                    \
    class Name : public TQPixelTemplate<V>                                                         \
    {                                                                                              \
        VX_CLASS(Name, TQPixelTemplate<V>)                                                         \
    public:                                                                                        \
        Name() = default;                                                                          \
        Name(int px, int py, V value) : TQPixelTemplate<V>(px, py, value) {}                       \
        explicit Name(const TQObject* source) { Assign(source, false); }                           \
        TColor DrawColour() const override;                                                        \
    };

// White when the mask value is set, else black.
VX_PIXEL_CLASS(TQPixelL, bool)
// The grey of the value (value x 0x010101).
VX_PIXEL_CLASS(TQPixelU, uint8_t)
// value x 0x010101 with 32-bit wrapping, not clamped.
VX_PIXEL_CLASS(TQPixelI, int32_t)
// trunc(value x 65793).
VX_PIXEL_CLASS(TQPixelD, double)
// trunc(real part x 65793).
VX_PIXEL_CLASS(TQPixelC, std::complex<double>)

#undef VX_PIXEL_CLASS

// Appends, column by column, a pixel object (x, y, valueAt(x, y)) with origin (0, 0) for every
// pixel of the region whose mask byte is not 0, or for every pixel when allPixels is set.
template <class Pixel, class ValueAt>
void AppendRegionPixels(TQListTemplate<Pixel>* list, const TQROIL* region, bool allPixels,
                        ValueAt valueAt)
{
    for (int x = 0; x < region->Width; ++x)
        for (int y = 0; y < region->Height; ++y)
            if (allPixels || region->Mask[x][y] != 0)
                list->Add(new Pixel(x, y, valueAt(x, y)));
}

// The mask pixels; the value is the mask byte.
void AddRegionPixels(TQListTemplate<TQPixelL>* list, const TQROIL* region, bool allPixels);
// The same with the region's value.
void AddRegionPixels(TQListTemplate<TQPixelU>* list, const TQROIU* region, bool allPixels);
void AddRegionPixels(TQListTemplate<TQPixelI>* list, const TQROII* region, bool allPixels);
void AddRegionPixels(TQListTemplate<TQPixelD>* list, const TQROID* region, bool allPixels);
void AddRegionPixels(TQListTemplate<TQPixelC>* list, const TQROIC* region, bool allPixels);

// For a region with a value matrix laid out like its mask: values[x][y] becomes the pixel's
// value. The typed regions' forms of AddRegionPixels hand their value matrix to this.
template <class Pixel>
void AddRegionPixelValues(TQListTemplate<Pixel>* list, const TQROIL* region,
                          typename Pixel::ValueType* const* values, bool allPixels)
{
    AppendRegionPixels(list, region, allPixels, [values](int x, int y) { return values[x][y]; });
}

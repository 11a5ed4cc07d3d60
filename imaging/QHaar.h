#pragma once
// Haar-like features: TQHaar is one weighted rectangle (upright, or turned by 45 degrees and read
// from the 45-degree integral image), TQHaarFeature a list of rectangles whose weighted areas
// cancel, with an anchor and a normalising weight, TQHaarFeatureList a list of features. Features
// are built as two- and three-band patterns, turned by 45 and 90 degrees, scaled on their grid
// and written as tab-separated text (nothing without a name; each export replaces its file
// atomically and raises EFCreateError when it cannot be written). TQROIU::EvaluateHaarFeatures
// reads them.

#include "platform/core/Classes.h"
#include "platform/core/Object.h"
#include "platform/core/String.h"

#include <cstdint>

class TQHaar : public TObject
{
    VX_CLASS(TQHaar, TObject)

public:
    TQHaar() = default;
    TQHaar(int x_, int y_, int w_, int h_, int weight_, int angle_, int kind)
        : x(x_), y(y_), w(w_), h(h_), weight(weight_), angle(angle_), IntegralImageKind(kind)
    {
    }
    TQHaar(const TQHaar& source) = default;
    TQHaar& operator=(const TQHaar&) = delete;

    // Only a quarter turn of a rectangle at 0 or 45 degrees; else a message and null. The caller
    // owns the result.
    TQHaar* Rotate(int degrees) const;
    virtual void SaveToFile(const String& fileName) const;

    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    int32_t weight = 0;
    int32_t angle = 0;
    // 0: upright, plain integral image ("ii0"); 1: turned, 45-degree integral image ("ii45").
    int32_t IntegralImageKind = 0;
};

// "ii0", "ii45", or "" for any other kind.
const char* HaarKindText(int kind);

class TQHaarFeature : public TList
{
    VX_CLASS(TQHaarFeature, TList)

public:
    TQHaarFeature() = default;
    // Own copies of the rectangles and the weight; the anchor starts at 0; angle and kind are
    // taken over when the copy is valid.
    explicit TQHaarFeature(const TQHaarFeature* source);
    ~TQHaarFeature() override;
    TQHaarFeature(const TQHaarFeature&) = delete;
    TQHaarFeature& operator=(const TQHaarFeature&) = delete;

    TQHaar* Rect(int index) const { return static_cast<TQHaar*>(Items(index)); }
    // The feature owns the rectangle from then on.
    void AddRect(TQHaar* rect) { Add(rect); }

    // Valid: one angle and one kind over all rectangles and the weighted areas sum to 0 (32-bit
    // arithmetic); then angle and kind are set. A feature without rectangles passes.
    bool Check();
    void DeleteAll();

    // Two bands (w x h/2, weights 1 and -1); h must be positive and even, else false, unchanged.
    bool MakeDoubleHaarFeature(int width, int height);
    // Light-dark-light: (w x h, 1) with (w x h/2, -2) at h/4; h a positive multiple of 4, else a
    // message and false, unchanged.
    bool MakeTripleHaarFeature(int width, int height);

    // 90 on a feature at 0 or 45 degrees, 45 on one at 0 degrees; otherwise a message and null.
    // The caller owns the result.
    TQHaarFeature* Rotate(int degrees);
    // first scales the vertical, second the horizontal grid step. Null for an invalid feature; an
    // unscaled copy (and a message) for one off its grid. The caller owns the result.
    TQHaarFeature* ScaleXY(double first, double second);
    TQHaarFeature* Scale(double factor) { return ScaleXY(factor, factor); }
    TQHaarFeature* ScaleX(double factor) { return ScaleXY(factor, 1.0); }
    TQHaarFeature* ScaleY(double factor) { return ScaleXY(1.0, factor); }

    // Moves the rectangles so that the top-most one starts at (0, 0); see QHaar.cpp.
    void MoveToOrigin();
    // 1 / bounding-box area of the rectangles, halved for the 45-degree kind; valid features only.
    void UpdateWeight();
    // The anchor: the centre of the rectangles' box (truncated halves).
    void CalcAnchor();
    // The rectangles' read box relative to the anchor (CalcAnchor first). Zeros without
    // rectangles. Always true.
    bool GetBounds(int& xMin, int& yMin, int& xMax, int& yMax);
    virtual void SaveToFile(const String& fileName) const;

    int32_t angle = 0;
    int32_t IntegralImageKind = 0;
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
    double Weight = 0.0;
};

class TQHaarFeatureList : public TList
{
    VX_CLASS(TQHaarFeatureList, TList)

public:
    TQHaarFeatureList() = default;
    ~TQHaarFeatureList() override;
    TQHaarFeatureList(const TQHaarFeatureList&) = delete;
    TQHaarFeatureList& operator=(const TQHaarFeatureList&) = delete;

    TQHaarFeature* Feature(int index) const { return static_cast<TQHaarFeature*>(Items(index)); }
    // The list owns the feature from then on.
    void AddFeature(TQHaarFeature* feature) { Add(feature); }

    void DeleteAll();
    // Every feature's check, stopping at the first failure; true for an empty list.
    bool Check();
    // The smallest minima and largest maxima over the features; untouched when empty. True.
    bool GetBounds(int& xMin, int& yMin, int& xMax, int& yMax);
    // The feature, then with 45 its turns by 45, 90 and 135 degrees, with 90 its quarter turn.
    // Nothing is added when the builder refuses the size. Always true.
    bool MakeAndAddAllDoubleHaarFeatures(int width, int height, int degrees);
    bool MakeAndAddAllTripleHaarFeatures(int width, int height, int degrees);
    virtual void SaveToFile(const String& fileName) const;

private:
    bool MakeAndAddAll(int width, int height, int degrees, bool triple);
};

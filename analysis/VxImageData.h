#pragma once
// TVxImageData: the grey pixel data of a picture or of one object cut out of it — a value
// plane and a 0/1 mask plane indexed [x][y] (column first, each column one block of Height
// bytes), the offset (X0, Y0) of its column 0 / row 0 in the picture, the longest chord and
// three point lists (contour, skeleton, skeleton nodes).
// The operations are spread over files by family: VxImageData.cpp (construction, copying,
// masks, thresholds), _Morphology, _Labelling, _Filters / _Statistics, _Contour, _Shape.

#include "analysis/ContourPoints.h"
#include "platform/core/BulkMemory.h"

#include <cstdint>
#include <memory>

class TAnalysisData;
class TProgressBar;

// Pixel data of objects, owned by the list (the objects of a labelling).
using TAnalysisDataList = TObjectList<TAnalysisData>;

// One Width x Height byte plane in column-major order; Plane[x] is column x, a contiguous
// block of Height bytes. Zeroed on allocation, deep-copied with its owner.
class TBytePlane
{
public:
    // Planes above this many pixels are refused, like pictures of that size.
    static constexpr uint64_t MaxPixels = uint64_t{1} << 30;

    TBytePlane() = default;
    // Raises EOutOfMemory when the plane is larger than MaxPixels or cannot be allocated,
    // EInvalidOperation for a negative size.
    TBytePlane(int width, int height) : TBytePlane(width, height, TBulkFill::Zeroed) {}
    TBytePlane(const TBytePlane& other);
    TBytePlane& operator=(const TBytePlane& other);
    TBytePlane(TBytePlane&& other) noexcept = default;
    TBytePlane& operator=(TBytePlane&& other) noexcept = default;

    uint8_t* operator[](int x) const
    {
        return bytes_.get() + static_cast<size_t>(x) * static_cast<size_t>(height_);
    }
    void Fill(uint8_t value);
    // Zeroes the first and last column and the first and last row.
    void ClearFrame();
    void Swap(TBytePlane& other) noexcept;

private:
    TBytePlane(int width, int height, TBulkFill fill);
    size_t ByteCount() const { return static_cast<size_t>(width_) * static_cast<size_t>(height_); }

    int width_ = 0;
    int height_ = 0;
    TBulkBlock bytes_;
};

class TVxImageData
{
public:
    // Mean grey value over the mask, stored by Mean; -1.0 = not computed.
    double MeanValue = -1.0;
    TBytePlane Values;
    TBytePlane Mask; // 1 inside, 0 outside
    int Width = 0;
    int Height = 0;
    int X0 = 0;
    int Y0 = 0;
    // End points of the longest chord; -1 until computed.
    int ChordX1 = -1;
    int ChordY1 = -1;
    int ChordX2 = -1;
    int ChordY2 = -1;
    TContourPoints Contour;
    TContourPoints Skeleton;
    TContourPoints Nodes;

    // Both planes zero, offset (0, 0).
    TVxImageData(int width, int height);
    TVxImageData(int width, int height, int x0, int y0);
    // Planes, size, offset, mean, contour and skeleton copied; Nodes empty, chord -1.
    TVxImageData(const TVxImageData& source);
    TVxImageData& operator=(const TVxImageData&) = delete;
    virtual ~TVxImageData() = default;

    // ---- The 40 virtual operations, in table order ---------------------------------------
    // Mask pixels (mask 1) stay in when value < level (below) or value > level (not below),
    // comparing with the level's low 8 bits; other pixels keep their mask.
    virtual void Threshold(int level, bool below);
    // 3 x 3 erosion / dilation of the mask over the inner pixels; the one-pixel frame of the
    // mask is cleared afterwards.
    virtual void Erode();
    virtual void Dilate();
    // Every byte of both planes := 0.
    virtual void Clear();
    // Exchanges planes, contour, skeleton and mean with other (same size; refused otherwise).
    virtual void Swap(TVxImageData* other);
    // Values and mask of this size from other (at least as large; refused otherwise), then
    // contour, skeleton and mean.
    virtual void CopyFrom(const TVxImageData* other);
    // Copies other's mask pixels to other's offset in this data (of picture size, offset 0)
    // and appends other's contour and skeleton shifted by that offset.
    virtual void Merge(const TVxImageData* other);
    virtual void PercentileFilter(int radius, float fraction, TProgressBar* bar, int from, int to);
    virtual void MeanFilter(int radius);
    // Contour emptied, Threshold, then FindContour when withContour.
    virtual void Rethreshold(int level, bool below, bool withContour);
    // Appends one new TAnalysisData per 8-connected mask component to list, in the order their
    // first pixel is met column by column. Pumps messages and tests AnalysisAbortFlag; on abort
    // the objects made here are destroyed and removed again.
    virtual void LabelObjects(TAnalysisDataList* list);
    virtual void FindLongestChord();
    virtual void Thin();
    virtual bool Mean(double& out);
    virtual bool StdDev(double& out) const;
    virtual int GradientWeightedLevel() const;
    virtual bool Difference(const TVxImageData* other);
    virtual bool NormalisedProduct(const TVxImageData* other);
    virtual void FindSkeletonNodes();
    virtual void SmoothMask();
    virtual void ShrinkWrapContour();
    // True when one of the four side neighbours of (x, y) lies inside and has a non-zero
    // mask byte; (x, y) itself may lie outside.
    virtual bool HasMaskNeighbour(int x, int y) const;
    virtual uint8_t Min() const;
    virtual uint8_t Max() const;
    virtual void ContrastStretch();
    virtual void KeepEveryNthContourPoint(int n);
    virtual int Area() const;
    virtual bool Centroid(float& x, float& y) const;
    virtual bool PointsToMask(const TContourPoints* points);
    virtual void DistanceMap();
    // Values := value where the mask byte equals maskValue.
    virtual void SetValueWhereMask(uint8_t value, uint8_t maskValue);
    // Values := other's value at the same picture position where the mask byte equals
    // maskValue and that position lies inside other.
    virtual void CopyValueWhereMask(const TVxImageData* other, uint8_t maskValue);
    // Every factor-th pixel in both directions into new data of (Width / factor + 1) x
    // (Height / factor + 1), offset (0, 0). Factor below 1 is refused.
    virtual std::unique_ptr<TVxImageData> Downsample(int factor) const;
    virtual int Median(bool maskOnly) const;
    virtual int Percentile(float fraction, bool maskOnly) const;
    virtual bool InBounds(int x, int y) const;
    virtual std::unique_ptr<TContourLine> FindNeckLine() const;
    // Dilate then Erode / Erode then Dilate.
    virtual void Close();
    virtual void Open();
    virtual void FindContour();

    // ---- Non-virtual operations -----------------------------------------------------------
    // Two-class split level of the sorted mask values; mode 0 plain, 1 logarithmic.
    int AutoThreshold(int mode) const;
    // Split level (a[k - 1] + a[k]) / 2 of the ascending array a of n values.
    static double FindBimodalSplit(const int* a, int n, int mode);
    // Sorts a[lo..hi] ascending in place (quicksort, middle pivot).
    static void QuickSortInt(int* a, int lo, int hi);
    // QuickSortInt(a, 0, highest).
    static void SortValues(int* a, int highest);
    // Bit-quad area and perimeter of the mask; true when area > 0.
    bool CalcAreaAndPerimeter(double& area, double& perimeter) const;
    // PercentileFilter with the window values taken from values (this size) instead of Values,
    // so that a caller holding a copy of them needs no second one.
    void PercentileFilterFrom(const TBytePlane& values, int radius, float fraction,
                              TProgressBar* bar, int from, int to);
};

#pragma once
// TQROIL, the base region of interest: a rectangle of the parent picture (origin X0/Y0 of
// TQDataObject, Width x Height) with a byte mask m[x][y], 1 = the pixel belongs to the region.
// Every typed region derives from it. The implementation is split by family:
//   QROIL.cpp             construction, copying, drawing, text export
//   QROIL_Morphology.cpp  fill, frames, logic operations, merging, erosion/dilation, thinning
//   QROIL_Geometry.cpp    size, scaling, rotation, distortion correction, borders
//   QROIL_Labelling.cpp   component labelling, splitting, hole filling
//   QROIL_Measures.cpp    pixel counts, positions, bit-quad measures, axes, calipers

#include "imaging/QMatrix.h"
#include "imaging/QObject.h"
#include "platform/core/Numerics.h"
#include "platform/core/Types.h"

#include <cstdint>

class TQLine;
class TQListPoint;
class TQListROIL;
class TQROID;

class TQROIL : public TQDataObject
{
    VX_CLASS(TQROIL, TQDataObject)

public:
    // ---- construction and copying ----
    // Size 0, no mask.
    TQROIL() = default;
    // A width x height mask, zeroed; with TBulkFill::Uninitialised for a caller that writes
    // every byte of it right away.
    TQROIL(int width, int height, TBulkFill fill = TBulkFill::Zeroed);
    // A copy of source (Assign without keeping the display); a non-region source gives size 0.
    explicit TQROIL(const TQObject* source);
    // Size from the normalised rectangle, which is also handed back normalised; origin at its
    // top-left corner.
    explicit TQROIL(TRect& rect);
    // width x height of source's mask from (x, y) on; origin 0, default display state.
    TQROIL(const TQROIL* source, int x, int y, int width, int height);
    // The same with the normalised rectangle, which is handed back normalised.
    TQROIL(const TQROIL* source, TRect& rect);
    ~TQROIL() override;

    // ---- the seventeen virtual operations, in slot order ----
    // Sizes the viewer's surface to the region, clears it and shows the region at its corner.
    bool ShowIn(TQFormImage* viewer) override;
    void Assign(const TQObject* source, bool keepDisplay) override;
    // Also grows a bound surface's bitmap to hold the region.
    void SetDisplay(TQImage* display) override;
    // Paints the pixels whose byte is exactly 1 white at (X0 + x, Y0 + y); scales are unused.
    void DrawTo(TBitmap* bitmap, double scaleX, double scaleY) override;
    void GetExtent(int& width, int& height) override;
    // A new region of this kind; the caller owns it.
    virtual TQROIL* CreateNew(int width, int height);
    virtual bool HasScalarValues();
    // A new mask of this size (zeroed); X0/Y0 stay.
    virtual bool SetSize(int width, int height);
    // Interpolation 0 = bilinear, 1 = nearest; anything else reports an internal error once.
    virtual void Resize(int width, int height, int interpolation);
    virtual void ResizeByFactor(double factor, int interpolation);
    virtual void ResizeByFactors(double factorX, double factorY, int interpolation);
    virtual void CorrectDistortion(double k, int interpolation, bool grow);
    virtual void RotateByAngle(double degrees, int interpolation);
    virtual void AddBorder(int width);
    virtual void RemoveBorder();
    // The mask's convex hull filled, as a new plain base region (caller owns it); QHull.cpp.
    virtual TQROIL* ConvexHullRegion();
    // Text export: "i\tj\tl" then one line per pixel, rows outer.
    virtual void SaveToFile(const String& fileName);

    // ---- base operations (QROIL.cpp) ----
    // Allocates a mask of the current size and fills it from source's mask at offset (dx, dy).
    // The part outside the source is cleared. An offset or a size change clears the border state.
    bool CopyMaskFrom(const TQObject* source, int dx, int dy);
    // Sum of the mask bytes of the eight neighbours inside the region.
    int CountNeighbours(int x, int y) const;

    // ---- morphology, logic and painting (QROIL_Morphology.cpp) ----
    void Fill(uint8_t value);
    // The outer frame n pixels wide := value; the whole mask when n exceeds half a side.
    void SetFrame(uint8_t value, int n);
    // Clears the four margins, then every pixel farther than radius from (cx, cy).
    void ClearMarginsAndCircle(int cx, int cy, int radius, int left, int right, int top,
                               int bottom);
    void Invert();
    // Pixel (x, y) meets the other's (x, y); false without change when the sizes differ.
    // True when any byte changed.
    bool And(const TQROIL* other);
    bool Or(const TQROIL* other);
    bool Xor(const TQROIL* other);
    bool AndNot(const TQROIL* other);
    // Copies source's bytes over the overlap of the two regions placed by their origins; without
    // overwrite only its nonzero bytes. Always true.
    bool MergeMask(const TQROIL* source, bool overwrite);
    bool PasteMask(const TQROIL* source);
    // 3 x 3 erosion and dilation; the outer frame is cleared afterwards.
    void Erode();
    void Dilate();
    void Open();
    void Close();
    // Same size and mask; X0/Y0 are not compared.
    bool Equals(const TQROIL* other) const;
    // Thins the mask by two look-up tables; the remaining pixels as a new list (caller owns it).
    TQListPoint* SkeletonPoints() const;

    // ---- geometry support (QROIL_Geometry.cpp) ----
    void RotateHalfTurn();
    // degrees 90 or 270 (others leave the mask unchanged).
    void RotateQuarterTurn(int degrees);
    void CalcRotatedSize(double degrees, int& width, int& height) const;
    bool CalcRotatedEdges(double c, double s, int cx, int cy, TQLine* l1, TQLine* l2, TQLine* l3,
                          TQLine* l4) const;
    // The rows [first, end) of target column j inside the rotated outline, when found.
    bool CalcRotateMinMax_j(int j, int targetHeight, const TQLine* l1, const TQLine* l2,
                            const TQLine* l3, const TQLine* l4, int& first, int& end) const;
    void CalcDistortedSize(double k, int& width, int& height, bool grow) const;
    bool MapDistortedPoint(double k, double x, double y, double& sourceX, double& sourceY,
                           int targetWidth, int targetHeight) const;
    void DistortPoint(double k, double x, double y, double& xOut, double& yOut) const;

    // Families added later (labelling, measures, contours, hull) declare their members in their
    // own blocks below this line.

    // ---- component labelling, splitting and hole filling (QROIL_Labelling.cpp) ----
    // Connectivity 0 = 4 neighbours, anything else 8. Only bytes equal to 1 are labelled.
    // Numbers the components 1 .. count-1 in column-major order of their first pixel; labels is
    // a new Width x Height matrix (-1 background, 0 set but unreached after an abort), the four
    // new arrays of count entries hold each component's box. The caller frees all five
    // (ReleaseMatrix, delete[]; TComponentLabels does). Always true.
    bool LabelComponents(int**& labels, int*& xMinimum, int*& xMaximum, int*& yMinimum,
                         int*& yMaximum, int& count, int connectivity);
    // One new region per component (made by CreateNew), placed at its box; the caller owns it.
    TQListROIL* SplitComponents(int connectivity);
    // Sets the background areas that the given connectivity cannot lead to the outside.
    void FillHoles(int connectivity);
    // Keeps the component with the most pixels (ties: the lower number); false when none.
    bool KeepLargestComponent(int connectivity);

    // ---- mask measures (QROIL_Measures.cpp) ----
    int CountPixels(bool all) const;
    // Mean column and row of the bytes equal to 1; false and (0, 0) when there is none.
    bool Centroid(double& x, double& y) const;
    bool MeanPosition(double& x, double& y) const;
    // 0 outside the region.
    uint8_t GetMask(int x, int y) const;
    // The box of the bytes equal to value; true only when it spans more than one column and row.
    bool BoundingBoxOfValue(int& xMinimum, int& xMaximum, int& yMinimum, int& yMaximum,
                            uint8_t value) const;
    // A neighbour inside the region holds the other value; connectivity 1 = 8, else 4 neighbours.
    bool IsBorderPixel(int x, int y, int connectivity) const;
    // Gray's bit quads; false when the area is 0. Compactness -1 when area or perimeter is 0.
    bool BitQuadMeasures(double& area, double& perimeter, double& compactness) const;
    bool BitQuadAreaPerimeter(double& area, double& perimeter) const;
    double BitQuadArea() const;
    double BitQuadPerimeter() const;
    double BitQuadCompactness() const;
    // A unit segment from the centroid along the major axis (caller owns it), or null; ratio is
    // the eigenvalue ratio, 0 when the minor one vanishes.
    TQLine* FitPrincipalAxisLine(double& ratio) const;
    TQLine* FitPrincipalAxisLine() const;
    // Smallest and largest caliper extents (in pixels) of the boundary over steps angles of a
    // quarter turn; false, outputs untouched, without boundary or steps.
    bool FeretDiameters(double& minimum, double& maximum, int steps) const;

    // ---- distance map and mask utilities (QROIL_Distance.cpp) ----
    // A new double region of this size, origin and mask whose value at each set pixel is its
    // distance to the nearest unset pixel; pixels outside the rectangle count as unset. Mode 0:
    // Euclidean through a window of side radius (exact when radius reaches the largest distance);
    // 1: city block (diagonal steps 2); 2: chessboard. Any other mode returns the initial map
    // (1e300 on set pixels, 0 elsewhere) without passes. The caller owns it.
    TQROID* DistanceMap(int mode, int radius);
    // Keeps the 8-connected components of minimum .. maximum pixels. Always true.
    bool RemoveComponentsBySize(int minimum, int maximum);
    bool RemoveLargeComponents(int maximum);
    bool RemoveSmallComponents(int minimum);
    // A new black 32-bit bitmap of the region's size with the bytes equal to 1 white, drawn as if
    // the origin were (0, 0). The caller owns it.
    TBitmap* CopyToBitmap();
    void SaveMaskBitmap(const String& fileName, int quality);
    // The boundary pixels in the colour, on the given surface or else the region's own.
    void DrawBoundary(TQImage* display, int colour);

    int32_t Width = 0;
    int32_t Height = 0;
    bool Bordered = false;
    int32_t BorderWidth = 0;
    // Owned; null only after the default constructor.
    uint8_t** Mask = nullptr;

protected:
    // Replaces the mask by a new zeroed one of the given size.
    void ReplaceMask(int width, int height);
    bool SameSize(const TQROIL* other) const
    {
        return other && other->Width == Width && other->Height == Height;
    }
};

// Labels a region's components and owns what LabelComponents hands out: the label matrix and
// the four box arrays of Count entries (entry 0 unused), freed with this object.
struct TComponentLabels
{
    TComponentLabels(TQROIL& region, int connectivity)
    {
        region.LabelComponents(Labels, XMin, XMax, YMin, YMax, Count, connectivity);
    }
    ~TComponentLabels()
    {
        ReleaseMatrix(Labels);
        delete[] XMin;
        delete[] XMax;
        delete[] YMin;
        delete[] YMax;
    }
    TComponentLabels(const TComponentLabels&) = delete;
    TComponentLabels& operator=(const TComponentLabels&) = delete;

    int** Labels = nullptr;
    int* XMin = nullptr;
    int* XMax = nullptr;
    int* YMin = nullptr;
    int* YMax = nullptr;
    int Count = 0;
};

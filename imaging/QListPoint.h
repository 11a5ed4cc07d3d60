#pragma once
// TQListPoint, the owning list of integer points of the image library: a list colour, accessors
// by index, extremes and centroid, a principal-axis line fit, painting into a mask and a bitmap,
// two point filters and a tab-separated text format that it writes and reads back.

#include "imaging/QLine.h"
#include "imaging/QMatrix.h"
#include "imaging/QPoint.h"
#include "platform/core/String.h"
#include "platform/core/Types.h"

class TBitmap;
class TQROIL;

class TQListPoint : public TQListTemplate<TQPoint>
{
    VX_CLASS(TQListPoint, TQListTemplate<TQPoint>)

public:
    TQListPoint() = default;
    // An empty list, then Assign from source; the list colour is the source's when it is a point
    // list, else 0 (black).
    explicit TQListPoint(const TQObject* source);

    // The list part; the list colour too when source is a point list and keepDisplay is false.
    void Assign(const TQObject* source, bool keepDisplay) override;
    // Text export: "i\tx\ty", then the index, x and y of every point; origins and colours are
    // not written.
    virtual void SaveToFile(const String& fileName);
    // Replaces the points by those of a file written by SaveToFile. False, with the points kept,
    // when the file is missing or unreadable or a field is not an integer.
    virtual bool LoadFromFile(const String& fileName);

    // Recolours every point and the list.
    void SetColour(TColor colour);
    // A new point of the list colour, given the list's surface. Always true.
    bool AddPoint(int px, int py, int originX, int originY);
    bool InsertPoint(int index, int px, int py, int originX, int originY);

    // Coordinates of point i; 0 (or no change) outside the list.
    int GetX(int i) const;
    int GetY(int i) const;
    void SetX(int i, int value);
    void SetY(int i, int value);

    // The largest (smallest) x and y over the points; false, outputs untouched, when empty.
    bool MaxXY(int& maxX, int& maxY) const;
    bool MinXY(int& minX, int& minY) const;
    // Means of x and y; both 0 and false when empty.
    bool Centroid(double& cx, double& cy) const;
    // Sum of the distances between consecutive points; the path is open.
    double PathLength() const;

    // A unit segment from the centroid along the major principal axis (caller owns it); null
    // with fewer than two points. ratio = major / minor eigenvalue, 1e99 for a straight run.
    TQLine* FitPrincipalAxisLine(double& ratio) const;
    TQLine* FitPrincipalAxisLine() const;

    // Sets the mask bytes under the points that lie inside the region (origins not applied).
    void PaintIntoMask(TQROIL* region, bool clearFirst) const;
    // A 32-bit bitmap just large enough for the points' largest x and y, with the points drawn;
    // the caller owns it.
    TBitmap* ToBitmap();
    void SaveAsBitmap(const String& fileName, int quality);

    // The points with more than minNeighbours 8-neighbours among the list's points, as a new
    // list (caller owns it).
    TQListPoint* SelectByNeighbourCount(int minNeighbours) const;
    // Keeps the points that form chains; isolated points and pairs disappear.
    void FilterChains();

    // Cyclic reorder: the item at index k (taken modulo the count, negative k too) comes first.
    // Items are moved, not copied, and take this list's surface.
    void RotateOrder(int k);

    TColor Colour = QDefaultMarkColour;

private:
    TQPoint* NewPoint(int px, int py, int originX, int originY) const;
    // Starts at the first point and folds every point's x and y in with pick.
    template <class Pick> bool Extremes(int& extremeX, int& extremeY, Pick pick) const;
    void ReplacePoints(std::vector<TQPoint*> points);
};

// Haar-like rectangles, features and feature lists: building, turning, grid scaling, the
// normalising steps and the text exports.
// Turning by 45 degrees scales the feature's grid by 1/sqrt(2) and reads the rectangles from the
// 45-degree integral image; a quarter turn maps (x, y, w, h) to (y, -x, h, w).

#include "imaging/QHaar.h"

#include "imaging/QTextTable.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace
{
constexpr double HalfRootTwo = 0.7071067811865475;
const wchar_t* const FeatureRotateError = L"Internal error #91: TQHaarFeature::Rotate not allowed";

// x, y, w, h, weight, angle and the kind text, TAB-separated.
void WriteRectangle(TQTextTable& file, const TQHaar& r)
{
    // The column order has to match the header lines in the three SaveToFile methods. No line end
    // is written, because feature rows continue after the kind text.
    file << r.x << '\t' << r.y << '\t' << r.w << '\t' << r.h << '\t' << r.weight << '\t' << r.angle
         << '\t' << HaarKindText(r.IntegralImageKind);
}

// One line per rectangle: prefix, its index, the rectangle, the feature's offsets and its weight
// in the general form of the user's locale.
void WriteFeatureRows(TQTextTable& file, const TQHaarFeature& feature, const std::string& prefix)
{
    const std::string weight = ToUtf8(FloatToStr(feature.Weight));
    for (int k = 0; k < feature.Count(); ++k)
    {
        file << prefix << k << '\t';
        WriteRectangle(file, *feature.Rect(k));
        file << '\t' << feature.OffsetX << '\t' << feature.OffsetY << '\t' << weight << '\n';
    }
}

// The box of a rectangle as the anchor sees it; false for kinds that take no part.
bool AnchorBox(const TQHaar& r, int& x0, int& y0, int& x1, int& y1)
{
    if (r.IntegralImageKind == 0)
    {
        x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
        return true;
    }
    // A 45-degree rectangle has its top corner at (x, y); w runs down to the right and h down to
    // the left. With x = 5, y = 0, w = 4, h = 2 the box spans 3 to 9 across and 0 to 6 down.
    if (r.IntegralImageKind == 1)
    {
        x0 = r.x - r.h, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.w + r.h;
        return true;
    }
    return false;
}

// The box of the table positions a rectangle reads, relative to its own corner.
bool ReadBox(const TQHaar& r, int& x0, int& y0, int& x1, int& y1)
{
    if (!AnchorBox(r, x0, y0, x1, y1))
        return false;
    // For the 45-degree table the box read lies one row higher, so the rows 0 to 6 become -1 to 5.
    if (r.IntegralImageKind == 1)
        --y0, --y1;
    return true;
}

// Grows (x0, y0, x1, y1) by a box; the first box starts it.
void Widen(bool& first, int& x0, int& y0, int& x1, int& y1, int bx0, int by0, int bx1, int by1)
{
    if (first)
    {
        x0 = bx0, y0 = by0, x1 = bx1, y1 = by1;
        first = false;
        return;
    }
    x0 = std::min(x0, bx0), y0 = std::min(y0, by0);
    x1 = std::max(x1, bx1), y1 = std::max(y1, by1);
}

// Whether value is a whole multiple of step: 6 on a step of 2 gives 3 and passes, 5 gives 2.5 and
// fails. Adding a half and cutting rounds correctly for values from 0 up, and ScaleXY lets no
// others through.
bool OnGrid(int value, double step)
{
    const double q = value / step;
    return std::fabs(q - std::trunc(q + 0.5)) <= 0.001;
}

int GridUnits(int value, double step)
{
    return static_cast<int>(std::trunc(value / step + 0.5));
}
} // namespace

const char* HaarKindText(int kind)
{
    // An unknown kind gives empty text, so its column is still there in the exports.
    return kind == 0 ? "ii0" : kind == 1 ? "ii45" : "";
}

// ---- TQHaar -------------------------------------------------------------------------------------

TQHaar* TQHaar::Rotate(int degrees) const
{
    // A rectangle already turned by 90 has angle 90 or 135 and is refused here, so quarter turns
    // can't be chained.
    if (degrees != 90 || (angle != 0 && angle != 45))
    {
        ShowMessage(L"Internal error #69: TQHaar::Rotate not allowed");
        return nullptr;
    }
    // For example (0, 2, 4, 2) becomes (2, 0, 2, 4). The new y is negative when x is positive;
    // TQHaarFeature::Rotate moves the whole feature back afterwards. The caller owns the result.
    return new TQHaar(y, -x, h, w, weight, angle + 90, IntegralImageKind);
}

void TQHaar::SaveToFile(const String& fileName) const
{
    if (fileName.empty())
        return;
    TQTextTable file;
    file << "x\ty\tw\th\tweight\tangle\tIntegralImageKind\n";
    WriteRectangle(file, *this);
    file << '\n';
    file.Save(fileName);
}

// ---- TQHaarFeature ------------------------------------------------------------------------------

TQHaarFeature::TQHaarFeature(const TQHaarFeature* source)
{
    // Deep copy, as each feature deletes its own rectangles. The offsets aren't taken over;
    // CalcAnchor works them out.
    for (int i = 0; i < source->Count(); ++i)
        AddRect(new TQHaar(*source->Rect(i)));
    Weight = source->Weight;
    // Called for its side effect: it sets angle and IntegralImageKind from the copied rectangles.
    Check();
}

TQHaarFeature::~TQHaarFeature()
{
    DeleteAll();
}

void TQHaarFeature::DeleteAll()
{
    for (int i = Count() - 1; i >= 0; --i)
        delete Rect(i);
    // The pointers are dropped once their rectangles are gone, so the feature can be filled again.
    Clear();
}

// A valid feature has one angle, one kind and a weighted area of zero, so that it gives nothing on
// an even surface. Success also stores the shared angle and kind in the feature, which Rotate and
// UpdateWeight rely on. An empty feature passes but leaves both as they were.
bool TQHaarFeature::Check()
{
    if (Count() == 0)
        return true;
    const TQHaar* first = Rect(0);
    uint32_t area = 0;
    for (int i = 0; i < Count(); ++i)
    {
        const TQHaar* r = Rect(i);
        if (r->angle != first->angle || r->IntegralImageKind != first->IntegralImageKind)
            return false;
        // Unsigned arithmetic wraps, so negative weights subtract as they should. A triple of 4 x
        // 8 gives 32 for the whole and 4 * 4 * -2 = -32 for the middle, which sum to 0.
        area += static_cast<uint32_t>(r->w) * static_cast<uint32_t>(r->h) *
                static_cast<uint32_t>(r->weight);
    }
    if (area != 0)
        return false;
    angle = first->angle;
    IntegralImageKind = first->IntegralImageKind;
    return true;
}

bool TQHaarFeature::MakeDoubleHaarFeature(int width, int height)
{
    // Tested before DeleteAll, so a refused height leaves the feature unchanged. Halves must be
    // whole rows to balance.
    if (height <= 0 || height % 2 != 0)
        return false;
    DeleteAll();
    // A size of 4 x 6 gives rows 0 to 2 with weight 1 and rows 3 to 5 with weight -1.
    AddRect(new TQHaar(0, 0, width, height / 2, 1, 0, 0));
    AddRect(new TQHaar(0, height / 2, width, height / 2, -1, 0, 0));
    UpdateWeight();
    return true;
}

bool TQHaarFeature::MakeTripleHaarFeature(int width, int height)
{
    if (height <= 0 || height % 4 != 0)
    {
        ShowMessage(L"Internal error in TQHaarFeatureList::MakeAndAddAllTripleHaarFeatures: h must "
                    L"be divisable through 4");
        return false;
    }
    DeleteAll();
    // The middle half lies on top of the full rectangle, so its net weight is 1 - 2 = -1. At
    // height 8, rows 2 to 5 count negative and the two rows above and below count positive.
    AddRect(new TQHaar(0, 0, width, height, 1, 0, 0));
    AddRect(new TQHaar(0, height / 4, width, height / 2, -2, 0, 0));
    UpdateWeight();
    return true;
}

TQHaarFeature* TQHaarFeature::Rotate(int degrees)
{
    // Check doesn't refresh the angle of an empty feature, so the angle is ignored for one.
    const bool empty = Count() == 0;
    if (!Check())
    {
        ShowMessage(FeatureRotateError);
        return nullptr;
    }
    if (degrees == 90 && (empty || angle == 0 || angle == 45))
    {
        auto turned = std::make_unique<TQHaarFeature>();
        // Check has made sure that all rectangles share the feature's angle, here 0 or 45, so none
        // of these turns returns null.
        for (int i = 0; i < Count(); ++i)
            turned->AddRect(Rect(i)->Rotate(90));
        turned->MoveToOrigin();
        turned->UpdateWeight();
        return turned.release();
    }
    if (degrees == 45 && (empty || angle == 0))
    {
        // ScaleXY returns null only when Check fails, and Check has just passed.
        TQHaarFeature* turned = ScaleXY(HalfRootTwo, HalfRootTwo);
        for (int i = 0; i < turned->Count(); ++i)
        {
            turned->Rect(i)->angle = 45;
            turned->Rect(i)->IntegralImageKind = 1;
        }
        // ScaleXY computed the weight for upright rectangles; it is needed again now that the kind
        // is 1.
        turned->UpdateWeight();
        return turned;
    }
    ShowMessage(FeatureRotateError);
    return nullptr;
}

// The first factor scales y and h, the second x and w. The result is a new feature owned by the
// caller; this one keeps its rectangles.
TQHaarFeature* TQHaarFeature::ScaleXY(double first, double second)
{
    if (!Check())
        return nullptr;
    auto scaled = std::make_unique<TQHaarFeature>(this);
    if (Count() == 0)
        return scaled.release();
    // The grid steps: the smallest nonzero offset or side in each direction.
    int gx = 9999;
    int gy = 9999;
    for (int i = 0; i < Count(); ++i)
    {
        const TQHaar* r = Rect(i);
        if (r->x != 0)
            gx = std::min(gx, r->x);
        if (r->y != 0)
            gy = std::min(gy, r->y);
        gx = std::min(gx, r->w);
        gy = std::min(gy, r->h);
    }
    // A negative offset or an empty side makes a step non-positive and ends in the refusal below.
    bool onGrid = gx > 0 && gy > 0;
    for (int i = 0; i < Count() && onGrid; ++i)
    {
        const TQHaar* r = Rect(i);
        onGrid = (r->y == 0 || OnGrid(r->y, gy)) && OnGrid(r->h, gy) &&
                 (r->x == 0 || OnGrid(r->x, gx)) && OnGrid(r->w, gx);
    }
    // Refusal gives an unscaled copy and not null, so a caller can't tell it from the result.
    if (!onGrid)
    {
        ShowMessage(L"Internal error in TQHaarFeature::ScaleXY");
        return scaled.release();
    }
    // The step is rounded and not the single values, so sides and offsets keep their ratios and
    // the weighted area stays 0. The double feature of 4 x 6 has steps 4 and 3; scaled by 0.707
    // they become 3 and 2, giving two rectangles of 3 x 2.
    const int sx = static_cast<int>(std::trunc(second * gx + 0.5));
    const int sy = static_cast<int>(std::trunc(first * gy + 0.5));
    for (int i = 0; i < scaled->Count(); ++i)
    {
        TQHaar* r = scaled->Rect(i);
        r->x = GridUnits(r->x, gx) * sx;
        r->w = GridUnits(r->w, gx) * sx;
        r->y = GridUnits(r->y, gy) * sy;
        r->h = GridUnits(r->h, gy) * sy;
    }
    scaled->MoveToOrigin();
    scaled->UpdateWeight();
    return scaled.release();
}

void TQHaarFeature::MoveToOrigin()
{
    // dx follows the rectangle that lowers the smallest y and otherwise the smallest x; for the
    // layouts built here that is the plain minimum of x.
    int dx = 0;
    int dy = std::numeric_limits<int>::max();
    for (int i = 0; i < Count(); ++i)
    {
        const TQHaar* r = Rect(i);
        if (r->y < dy)
        {
            dy = r->y;
            dx = r->x;
        }
        else
            dx = std::min(dx, r->x);
    }
    // The shift waits until all rectangles have been looked at, because the first loop compares
    // unshifted positions.
    for (int i = 0; i < Count(); ++i)
    {
        Rect(i)->x -= dx;
        Rect(i)->y -= dy;
    }
}

void TQHaarFeature::UpdateWeight()
{
    // An empty or unbalanced feature keeps its old weight.
    if (Count() == 0 || !Check())
        return;
    bool first = true;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int i = 0; i < Count(); ++i)
    {
        const TQHaar* r = Rect(i);
        Widen(first, x0, y0, x1, y1, r->x, r->y, r->x + r->w, r->y + r->h);
    }
    const auto area =
        static_cast<int32_t>(static_cast<uint32_t>(x1 - x0) * static_cast<uint32_t>(y1 - y0));
    // One over the area of the surrounding box, so that features of different size compare: 4 x 6
    // gives 1/24.
    Weight = 1.0 / area;
    // At 45 degrees a rectangle with sides w and h covers 2 * w * h pixels, so the 3 x 4 turned
    // form of that feature also gets 1/24.
    if (IntegralImageKind == 1)
        Weight *= 0.5;
}

namespace
{
// The box over a feature's rectangles as boxOf sees them. A rectangle boxOf refuses is skipped;
// with othersStartAtZero a refused first rectangle starts the box at (0, 0, 0, 0).
template <class BoxOf>
void FeatureBox(const TQHaarFeature& feature, BoxOf boxOf, bool othersStartAtZero, int& x0, int& y0,
                int& x1, int& y1)
{
    bool first = true;
    x0 = y0 = x1 = y1 = 0;
    for (int i = 0; i < feature.Count(); ++i)
    {
        int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
        if (boxOf(*feature.Rect(i), bx0, by0, bx1, by1))
            Widen(first, x0, y0, x1, y1, bx0, by0, bx1, by1);
        else if (othersStartAtZero)
            first = false;
    }
}
} // namespace

void TQHaarFeature::CalcAnchor()
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    FeatureBox(*this, AnchorBox, true, x0, y0, x1, y1);
    // The anchor is the centre of the box, with halves cut towards zero: 3 to 9 gives 6, and 3 to
    // 8 gives 5.
    OffsetX = (x0 + x1) / 2;
    OffsetY = (y0 + y1) / 2;
}

bool TQHaarFeature::GetBounds(int& xMin, int& yMin, int& xMax, int& yMax)
{
    // The bounds are relative to the anchor, so it is refreshed first, which changes the offsets
    // of the feature. A 4 x 6 double feature has its anchor at (2, 3) and bounds of -2 to 2 and -3
    // to 3.
    CalcAnchor();
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    FeatureBox(*this, ReadBox, false, x0, y0, x1, y1);
    xMin = x0 - OffsetX;
    yMin = y0 - OffsetY;
    xMax = x1 - OffsetX;
    yMax = y1 - OffsetY;
    return true;
}

void TQHaarFeature::SaveToFile(const String& fileName) const
{
    if (fileName.empty())
        return;
    TQTextTable file;
    file << "HNo\tx\ty\tw\th\tweight\tangle\tIntegralImageKind\tOffsetX\tOffsetY\tWeight\n";
    // The offsets are written as they stand; CalcAnchor or GetBounds must have run for them to fit
    // the rectangles.
    WriteFeatureRows(file, *this, "");
    file.Save(fileName);
}

// ---- TQHaarFeatureList --------------------------------------------------------------------------

TQHaarFeatureList::~TQHaarFeatureList()
{
    DeleteAll();
}

void TQHaarFeatureList::DeleteAll()
{
    for (int i = Count() - 1; i >= 0; --i)
        delete Feature(i);
    Clear();
}

// Stops at the first invalid feature, so the ones after it don't get their angle and kind
// refreshed.
bool TQHaarFeatureList::Check()
{
    for (int i = 0; i < Count(); ++i)
        if (!Feature(i)->Check())
            return false;
    return true;
}

bool TQHaarFeatureList::GetBounds(int& xMin, int& yMin, int& xMax, int& yMax)
{
    for (int i = 0; i < Count(); ++i)
    {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        Feature(i)->GetBounds(x0, y0, x1, y1);
        // The first feature overwrites whatever the caller passed in. An empty list leaves the
        // four values untouched and still returns true, so they should be set beforehand.
        bool first = i == 0;
        Widen(first, xMin, yMin, xMax, yMax, x0, y0, x1, y1);
    }
    return true;
}

bool TQHaarFeatureList::MakeAndAddAll(int width, int height, int degrees, bool triple)
{
    auto feature = std::make_unique<TQHaarFeature>();
    const bool made = triple ? feature->MakeTripleHaarFeature(width, height)
                             : feature->MakeDoubleHaarFeature(width, height);
    // A refused size adds nothing and still returns true; only Count shows the difference.
    if (!made)
        return true;
    TQHaarFeature* base = feature.release();
    AddFeature(base);
    // A turn of a valid feature at 0 or 45 degrees always succeeds; the checks keep nulls out.
    auto addTurn = [this](TQHaarFeature* from, int turn)
    {
        TQHaarFeature* turned = from ? from->Rotate(turn) : nullptr;
        if (turned)
            AddFeature(turned);
        return turned;
    };
    // For 45 the list gains the feature at 0, 45, 90 and 135 degrees, in that order, the last
    // being a quarter turn of the 45-degree one. For 90 it gains 0 and 90, and for other values
    // just the upright feature.
    if (degrees == 45)
    {
        TQHaarFeature* turned45 = addTurn(base, 45);
        addTurn(base, 90);
        addTurn(turned45, 90);
    }
    else if (degrees == 90)
        addTurn(base, 90);
    return true;
}

bool TQHaarFeatureList::MakeAndAddAllDoubleHaarFeatures(int width, int height, int degrees)
{
    return MakeAndAddAll(width, height, degrees, false);
}

bool TQHaarFeatureList::MakeAndAddAllTripleHaarFeatures(int width, int height, int degrees)
{
    // A height that isn't a positive multiple of 4 brings up a message on each call, while the
    // double form skips unsuitable heights silently.
    return MakeAndAddAll(width, height, degrees, true);
}

void TQHaarFeatureList::SaveToFile(const String& fileName) const
{
    if (fileName.empty())
        return;
    TQTextTable file;
    file << "HFNo\tHNo\tx\ty\tw\th\tweight\tangle\tIntegralImageKind\tOffsetX\tOffsetY\tWeight\n";
    // The feature's index goes in front of each row to fill the HFNo column, so an empty feature
    // leaves no trace but a gap in the numbers.
    for (int f = 0; f < Count(); ++f)
        WriteFeatureRows(file, *Feature(f), std::to_string(f) + '\t');
    file.Save(fileName);
}

// Summed-area tables of the grey region, rectangle sums read from them, Haar-like features
// evaluated over them, and the connected set of similar values around a point.
// Algorithm: one pass per table; a running column sum c(x, y) = v(x, 0) + .. + v(x, y) gives
// I(x, y) = I(x - 1, y) + c(x, y), the same values as the usual four-term recurrence.
// Cost: O(pixels) per table, four reads per rectangle sum. The mask plays no part.

#include "imaging/QHaar.h"
#include "imaging/QROID.h"
#include "imaging/QROII.h"
#include "imaging/QROIU.h"
#include "platform/core/Services.h"

#include <cstdint>
#include <memory>

namespace
{
// One column of a table: column[y] = left(y) + the running sum of term(v) down to y. The
// running sum is the only chain, one add per pixel; the unrolled loop keeps the loads and
// stores of several pixels in flight around it.
template <class Store, class Running, class Term, class Left>
void FillColumn(const unsigned char* __restrict v, Store* __restrict column, int height, Term term,
                Left left)
{
    Running running = 0;
#pragma GCC unroll 8
    for (int y = 0; y < height; ++y)
    {
        running += term(v[y]);
        column[y] = left(y) + static_cast<Store>(running);
    }
}

// Column x of a table is the running sum of term(v) down column x of the picture plus column
// x - 1 of the table, the same values as the four-term recurrence. The int tables are filled
// through their unsigned view, so the sums wrap at 32 bits; the double tables run their sums in
// 64-bit integers (exact for any picture the library allocates) and so hold the same exact sums
// as adding in doubles, without a floating-point add in the chain.
template <class Store, class Running, class Value, class Term>
void FillIntegral(const TQROIU& grey, Value* const* table, Term term)
{
    // Store is Value or, for the int tables, its unsigned twin (which may alias it).
    auto columnAt = [table](int x) { return reinterpret_cast<Store*>(table[x]); };
    // Local sizes: a store into an int table could otherwise alias the region's fields.
    const int width = grey.Width;
    const int height = grey.Height;
    if (width < 1)
        return;
    FillColumn<Store, Running>(grey.Values[0], columnAt(0), height, term,
                               [](int) { return Store{}; });
    for (int x = 1; x < width; ++x)
    {
        const Store* __restrict left = columnAt(x - 1);
        FillColumn<Store, Running>(grey.Values[x], columnAt(x), height, term,
                                   [left](int y) { return left[y]; });
    }
}

// A table of the picture's size with every mask byte 1; its values are all written by the
// caller, so neither matrix is zeroed first.
template <class Table> Table* NewTable(const TQROIU& grey)
{
    auto* table = new Table(grey.Width, grey.Height, TBulkFill::Uninitialised);
    table->Fill(1);
    return table;
}

// The terms as function objects, so that each table's loop is compiled with its own inlined.
struct TPlain
{
    uint32_t operator()(unsigned char v) const { return v; }
};

struct TSquared
{
    uint32_t operator()(unsigned char v) const { return static_cast<uint32_t>(v) * v; }
};

// Whether the rectangle lies inside a table of width x height.
bool Inside(int width, int height, int left, int top, int right, int bottom)
{
    return left >= 0 && top >= 0 && left <= right && top <= bottom && right <= width &&
           bottom <= height;
}

// The response of a feature anchored at (px, py); the bounds keep every read inside the tables.
uint32_t FeatureResponse(const TQHaarFeature& feature, const TQROII* ii, const TQROII* ii45, int px,
                         int py)
{
    auto at = [](const TQROII* table, int x, int y)
    { return static_cast<uint32_t>(table->Values[x][y]); };
    uint32_t sum = 0;
    for (int k = 0; k < feature.Count(); ++k)
    {
        const TQHaar& r = *feature.Rect(k);
        const int x = r.x + px - feature.OffsetX;
        const int y = r.y + py - feature.OffsetY;
        const auto weight = static_cast<uint32_t>(r.weight);
        if (r.IntegralImageKind == 0)
            sum += (at(ii, x + r.w, y + r.h) + at(ii, x, y) - at(ii, x, y + r.h) -
                    at(ii, x + r.w, y)) *
                   weight;
        else if (r.IntegralImageKind == 1)
            sum += (at(ii45, x + r.w, y + r.w - 1) + at(ii45, x - r.h, y + r.h - 1) -
                    at(ii45, x, y - 1) - at(ii45, x + r.w - r.h, y + r.w + r.h - 1)) *
                   weight;
    }
    return sum;
}

// The tables a feature evaluation reads: the caller's, or made from the picture on first need.
class THaarTables
{
public:
    THaarTables(const TQROIU& grey, const TQROII* ii, const TQROII* ii45)
        : grey_(grey), ii_(ii), ii45_(ii45)
    {
    }

    void Provide(const TQHaarFeature& feature)
    {
        for (int k = 0; k < feature.Count(); ++k)
        {
            const int kind = feature.Rect(k)->IntegralImageKind;
            if (kind == 0 && !ii_)
                ii_ = (ownIi_ = std::unique_ptr<TQROII>(grey_.IntegralImage())).get();
            if (kind == 1 && !ii45_)
                ii45_ = (ownIi45_ = std::unique_ptr<TQROII>(grey_.IntegralImageTilted())).get();
        }
    }

    // One result region; responses where the bounds let the feature fit.
    TQROII* Evaluate(TQHaarFeature& feature, int xMin, int yMin, int xMax, int yMax)
    {
        auto* result = new TQROII(grey_.Width, grey_.Height);
        result->FillValue(0, true);
        result->Fill(0);
        if (feature.Count() == 0)
            return result;
        Provide(feature);
        feature.CalcAnchor();
        for (int px = -xMin; px < grey_.Width - xMax; ++px)
            for (int py = -yMin; py < grey_.Height - yMax; ++py)
            {
                result->Values[px][py] =
                    static_cast<int>(FeatureResponse(feature, ii_, ii45_, px, py));
                result->Mask[px][py] = 1;
            }
        return result;
    }

private:
    const TQROIU& grey_;
    const TQROII* ii_;
    const TQROII* ii45_;
    std::unique_ptr<TQROII> ownIi_;
    std::unique_ptr<TQROII> ownIi45_;
};
} // namespace

TQROII* TQROIU::IntegralImage() const
{
    TQROII* table = NewTable<TQROII>(*this);
    FillIntegral<uint32_t, uint32_t>(*this, table->Values, TPlain());
    return table;
}

TQROII* TQROIU::IntegralImageSquared() const
{
    TQROII* table = NewTable<TQROII>(*this);
    FillIntegral<uint32_t, uint32_t>(*this, table->Values, TSquared());
    return table;
}

TQROID* TQROIU::IntegralImageD() const
{
    TQROID* table = NewTable<TQROID>(*this);
    FillIntegral<double, int64_t>(*this, table->Values, TPlain());
    return table;
}

TQROID* TQROIU::IntegralImageSquaredD() const
{
    TQROID* table = NewTable<TQROID>(*this);
    FillIntegral<double, int64_t>(*this, table->Values, TSquared());
    return table;
}

TQROII* TQROIU::IntegralImageTilted() const
{
    TQROII* table = NewTable<TQROII>(*this);
    int** t = table->Values;
    auto at = [&](int x, int y) -> int64_t { return x < 0 || y < 0 || y >= Height ? 0 : t[x][y]; };
    for (int x = 0; x < Width; ++x)
        for (int y = 0; y < Height; ++y)
        {
            const int64_t left = x > 0 ? Values[x - 1][y] : 0;
            const int64_t sum =
                Values[x][y] + left + at(x - 1, y - 1) + at(x - 1, y + 1) - at(x - 2, y);
            t[x][y] = static_cast<int>(static_cast<uint32_t>(sum));
        }
    return table;
}

namespace
{
// The four corner reads of a rectangle sum; corners left of or above the table read 0.
template <class T> struct TCorners
{
    T Far{};
    T Left{};
    T Top{};
    T Both{};
};

// False for a rectangle that is inverted or leaves the table; an empty one reads nothing.
template <class T>
bool ReadCorners(const TQROITemplate<T>* table, const TRect& rect, TCorners<T>& c, bool& empty)
{
    if (!Inside(table->Width, table->Height, rect.Left, rect.Top, rect.Right, rect.Bottom))
        return false;
    empty = rect.Left == rect.Right || rect.Top == rect.Bottom;
    if (empty)
        return true;
    T** t = table->Values;
    const int r = rect.Right - 1;
    const int b = rect.Bottom - 1;
    c.Far = t[r][b];
    if (rect.Left > 0)
        c.Left = t[rect.Left - 1][b];
    if (rect.Top > 0)
        c.Top = t[r][rect.Top - 1];
    if (rect.Left > 0 && rect.Top > 0)
        c.Both = t[rect.Left - 1][rect.Top - 1];
    return true;
}
} // namespace

bool TQROIU::RectSum(const TQROII* table, const TRect& rect, double& sum)
{
    sum = 0.0;
    TCorners<int> c;
    bool empty = false;
    if (!ReadCorners<int>(table, rect, c, empty))
        return false;
    // The three corner terms are combined in wrapping 32-bit arithmetic and added as a double.
    if (!empty)
        sum = static_cast<double>(c.Far) +
              static_cast<int32_t>(static_cast<uint32_t>(c.Both) - static_cast<uint32_t>(c.Left) -
                                   static_cast<uint32_t>(c.Top));
    return true;
}

bool TQROIU::RectSum(const TQROII* table, int x, int y, int w, int h, double& sum)
{
    return RectSum(table, TRect(x, y, x + w, y + h), sum);
}

bool TQROIU::RectSum(const TQROID* table, const TRect& rect, double& sum)
{
    sum = 0.0;
    TCorners<double> c;
    bool empty = false;
    if (!ReadCorners<double>(table, rect, c, empty))
        return false;
    if (!empty)
        sum = c.Far - c.Left - c.Top + c.Both;
    return true;
}

bool TQROIU::RectSum(const TQROID* table, int x, int y, int w, int h, double& sum)
{
    return RectSum(table, TRect(x, y, x + w, y + h), sum);
}

TQListTemplate<TQROII>* TQROIU::EvaluateHaarFeatures(TQHaarFeatureList* features, const TQROII* ii,
                                                     const TQROII* ii45) const
{
    if (!features->Check())
    {
        ShowMessage(L"TQHaarFeatureList Check ERROR!!!");
        return nullptr;
    }
    auto results = std::make_unique<TQListTemplate<TQROII>>();
    if (features->Count() == 0)
        return results.release();
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    features->GetBounds(xMin, yMin, xMax, yMax);
    THaarTables tables(*this, ii, ii45);
    for (int i = 0; i < features->Count(); ++i)
        results->Add(tables.Evaluate(*features->Feature(i), xMin, yMin, xMax, yMax));
    return results.release();
}

TQROII* TQROIU::EvaluateHaarFeature(TQHaarFeature* feature, const TQROII* ii,
                                    const TQROII* ii45) const
{
    if (!feature->Check())
    {
        ShowMessage(L"TQHaarFeature Check ERROR!!!");
        return nullptr;
    }
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    feature->GetBounds(xMin, yMin, xMax, yMax);
    THaarTables tables(*this, ii, ii45);
    return tables.Evaluate(*feature, xMin, yMin, xMax, yMax);
}

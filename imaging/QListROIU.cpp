// The grey region list: export, merging, thresholds and the per-item wrappers.

#include "imaging/QListROIU.h"

#include "imaging/QROIRGB.h"
#include "imaging/QTextTable.h"

#include <memory>

// Shared loop of the bool wrappers. op is evaluated before the && so that one failing item does
// not keep the later ones from being processed; a false result therefore means a partly changed
// list, not an unchanged one.
template <class Op> bool TQListROIU::ForEachItem(Op op)
{
    bool all = true;
    for (TQROIU* item : Items)
        all = op(item) && all;
    return all;
}

// Pairs purely by index, without comparing origins or sizes. With 5 items here and 3 in list,
// items 3 and 4 stay unchanged and have no say in the result.
template <class Op> bool TQListROIU::ForEachPair(const TQListROIU* list, Op op)
{
    if (!list)
        return true;
    bool all = true;
    const size_t common = std::min(Items.size(), list->Items.size());
    for (size_t i = 0; i < common; ++i)
        all = op(Items[i], list->Items[i]) && all;
    return all;
}

void TQListROIU::SaveToFile(const String& fileName)
{
    if (fileName.empty())
        return;
    TQTextTable file;
    file << "i\tX0\tY0\tmaxX\tmaxY\tArea\tMean\tMedian\n";
    for (size_t i = 0; i < Items.size(); ++i)
    {
        const TQROIU* item = Items[i];
        // Sum and count cover the same pixels, those with mask byte 1, so that their quotient is
        // the mean of exactly these values.
        double sum = 0.0;
        int64_t ones = 0;
        for (int x = 0; x < item->Width; ++x)
            for (int y = 0; y < item->Height; ++y)
                if (item->Mask[x][y] == 1)
                {
                    sum += item->Values[x][y];
                    ++ones;
                }
        file << i << '\t' << item->X0 << '\t' << item->Y0 << '\t' << item->Width << '\t'
             << item->Height << '\t' << item->CountPixels(false) << '\t';
        // An item without mask pixels gets a mean of 0 instead of a division by zero.
        file.Fixed(ones > 0 ? sum / static_cast<double>(ones) : 0.0)
            << '\t' << static_cast<int>(item->Median(false)) << '\n';
    }
    // The whole table is collected first and handed over in one call, so an exception while
    // gathering statistics leaves the named file untouched.
    file.Save(fileName);
}

int TQListROIU::MaxX() const
{
    // The start value is also the lower limit: an item with X0 = -20 and Width = 15 ends at -5 and
    // leaves the result at 0.
    int largest = 0;
    for (const TQROIU* item : Items)
        largest = std::max(largest, item->X0 + item->Width);
    return largest;
}

int TQListROIU::MaxY() const
{
    int largest = 0;
    for (const TQROIU* item : Items)
        largest = std::max(largest, item->Y0 + item->Height);
    return largest;
}

TQROIU* TQListROIU::CreateLike(int width, int height) const
{
    if (Items.empty())
        return nullptr;
    // The first item alone decides the kind, even in a mixed list. The exact class name is
    // compared, so a further derived class yields null rather than a region of its base class.
    const String kind = Items.front()->ClassName();
    if (kind == L"TQROIU")
        return new TQROIU(width, height);
    if (kind == L"TQROIRGB")
        return new TQROIRGB(width, height);
    return nullptr;
}

TQROIU* TQListROIU::Merge(int width, int height) const
{
    TQROIU* result = CreateLike(width, height);
    if (!result)
        return nullptr;
    result->X0 = X0;
    result->Y0 = Y0;
    // The qualified call picks the base region's Fill whatever TQROIU declares under that name. It
    // must come before the pasting, which adds the items to this cleared mask.
    result->TQROIL::Fill(0);
    for (const TQROIU* item : Items)
        result->Paste(item, false);
    return result;
}

TQROIU* TQListROIU::MergeAll() const
{
    return Merge(MaxX(), MaxY());
}

TQROIU* TQListROIU::MergeAllLike(const TQROIL* reference) const
{
    if (!reference)
        return nullptr;
    // The reference supplies only width and height; the kind still comes from the first item and
    // the origin from the list.
    return Merge(reference->Width, reference->Height);
}

bool TQListROIU::RemoveEmpty()
{
    // Runs from the end so that erasing an item does not move those still to be checked. The item
    // is deleted first because the vector holds plain pointers and erase would only drop the
    // pointer.
    for (size_t i = Items.size(); i-- > 0;)
        if (Items[i]->CountPixels(false) == 0)
        {
            delete Items[i];
            Items.erase(Items.begin() + static_cast<ptrdiff_t>(i));
        }
    return true;
}

namespace
{
// Both comparisons are strict, so a value equal to the level fails in either direction: at level
// 100, below keeps 0 to 99 and above keeps 101 to 255.
bool Passes(uint8_t value, uint8_t level, bool below)
{
    return below ? value < level : value > level;
}

// Compares pixel by pixel in each region's own coordinates; X0 and Y0 play no part. An item used
// as its own reference loses all its mask bytes of 1, as no value is above or below itself.
void ThresholdAgainst(TQROIU* item, const TQROIU* reference, bool below)
{
    for (int x = 0; x < item->Width; ++x)
        for (int y = 0; y < item->Height; ++y)
        {
            uint8_t& m = item->Mask[x][y];
            // Bytes other than 1 are skipped and keep their value, so a threshold can only take
            // pixels away.
            if (m != 1)
                continue;
            // Evaluated first in the condition below, which keeps the reference's arrays from
            // being indexed beyond their width or height when the item is larger.
            const bool covered = x < reference->Width && y < reference->Height;
            m = covered && reference->Mask[x][y] == 1 &&
                        Passes(item->Values[x][y], reference->Values[x][y], below)
                    ? 1
                    : 0;
        }
}

// Because cleared pixels never return, successive calls narrow the mask: above 50 followed by
// below 200 leaves the values 51 to 199.
void ThresholdAt(TQROIU* item, uint8_t level, bool below)
{
    for (int x = 0; x < item->Width; ++x)
        for (int y = 0; y < item->Height; ++y)
            if (item->Mask[x][y] == 1)
                item->Mask[x][y] = Passes(item->Values[x][y], level, below) ? 1 : 0;
}
} // namespace

void TQListROIU::Threshold(uint8_t level, bool below)
{
    for (TQROIU* item : Items)
        ThresholdAt(item, level, below);
}

void TQListROIU::ThresholdByRegion(const TQROIU* region, bool below)
{
    if (!region)
        return;
    for (TQROIU* item : Items)
        ThresholdAgainst(item, region, below);
}

void TQListROIU::ThresholdByList(const TQListROIU* list, bool below)
{
    // The pair result is dropped, since the operation reports true for each pair.
    ForEachPair(list,
                [below](TQROIU* item, const TQROIU* other)
                {
                    ThresholdAgainst(item, other, below);
                    return true;
                });
}

void TQListROIU::ThresholdMeanGradient(double factor, bool below)
{
    for (TQROIU* item : Items)
    {
        uint8_t g = 0;
        // The level is computed anew for each item from its own gradient. A gradient of 40 with
        // factor 1.5 gives level 60; a product of 300 is reduced to its low byte, 44.
        if (MeanGradient(item, g))
            ThresholdAt(item, static_cast<uint8_t>(TruncToInt(g * factor)), below);
    }
}

// The previous content of *out is overwritten without being freed, so the caller must not pass in
// the only pointer to a list it still owns.
bool TQListROIU::LocalThresholdSurfaces(TQListROIU** out, double factor, int radius)
{
    *out = new TQListROIU(this);
    for (size_t i = 0; i < Items.size(); ++i)
    {
        TQROIU* surface = nullptr;
        Items[i]->LocalThresholdSurface(&surface, factor, radius);
        // The copied item is owned by the new list, so it is deleted before its slot takes the
        // surface; the items of this list stay in place.
        delete (*out)->Items[i];
        (*out)->Items[i] = surface;
    }
    return true;
}

void TQListROIU::ApplyLocalThreshold(double scale, double factor, int radius, bool invert)
{
    for (TQROIU* item : Items)
        item->ApplyLocalThreshold(scale, factor, radius, invert);
}

bool TQListROIU::Gradient(bool allPixels)
{
    // Capturing by reference is sufficient here and in the wrappers below, because the loop
    // finishes before the parameters go out of scope.
    return ForEachItem([&](TQROIU* item) { return item->Gradient(allPixels); });
}

bool TQListROIU::FilterPercentile(int radius, double fraction, bool allPixels)
{
    return ForEachItem([&](TQROIU* item)
                       { return item->FilterPercentile(radius, fraction, allPixels); });
}

bool TQListROIU::FilterMedian(int radius, bool allPixels)
{
    return ForEachItem([&](TQROIU* item) { return item->FilterMedian(radius, allPixels); });
}

bool TQListROIU::FilterMinimum(int radius, bool allPixels)
{
    return ForEachItem([&](TQROIU* item) { return item->FilterMinimum(radius, allPixels); });
}

bool TQListROIU::FilterMaximum(int radius, bool allPixels)
{
    return ForEachItem([&](TQROIU* item) { return item->FilterMaximum(radius, allPixels); });
}

bool TQListROIU::FilterMean(int radius, bool allPixels)
{
    return ForEachItem([&](TQROIU* item) { return item->FilterMean(radius, allPixels); });
}

bool TQListROIU::Stretch(uint8_t lo, uint8_t hi)
{
    return ForEachItem([&](TQROIU* item) { return item->Stretch(lo, hi); });
}

bool TQListROIU::Negate()
{
    // The flag is fixed at true here, whereas the neighbouring operations leave theirs to the
    // caller.
    return ForEachItem([](TQROIU* item) { return item->Negate(true); });
}

bool TQListROIU::MultiplyConst(double c, bool allPixels)
{
    return ForEachItem([&](TQROIU* item) { return item->MultiplyConst(c, allPixels); });
}

bool TQListROIU::SubtractROI(const TQROIU* region, bool allPixels)
{
    // A null region is reported as false, unlike a null list in SubtractList, which pairs nothing
    // and returns true.
    if (!region)
        return false;
    return ForEachItem([&](TQROIU* item) { return item->SubtractROI(region, allPixels); });
}

bool TQListROIU::AddROI(const TQROIU* region, bool allPixels)
{
    if (!region)
        return false;
    return ForEachItem([&](TQROIU* item) { return item->AddROI(region, allPixels); });
}

bool TQListROIU::MultiplyROI(const TQROIU* region, bool allPixels)
{
    if (!region)
        return false;
    return ForEachItem([&](TQROIU* item) { return item->MultiplyROI(region, allPixels); });
}

bool TQListROIU::SubtractList(const TQListROIU* list, bool allPixels)
{
    return ForEachPair(list, [&](TQROIU* item, const TQROIU* other)
                       { return item->SubtractROI(other, allPixels); });
}

bool TQListROIU::AddList(const TQListROIU* list, bool allPixels)
{
    return ForEachPair(list, [&](TQROIU* item, const TQROIU* other)
                       { return item->AddROI(other, allPixels); });
}

bool TQListROIU::MultiplyList(const TQListROIU* list, bool allPixels)
{
    return ForEachPair(list, [&](TQROIU* item, const TQROIU* other)
                       { return item->MultiplyROI(other, allPixels); });
}

bool TQListROIU::SubtractListTo(TQListROIU** dest, const TQListROIU* list, bool allPixels)
{
    // The caller must supply an existing list, as none is created here; the test comes before the
    // copy, so a refused call changes nothing.
    if (!dest || !*dest)
        return false;
    (*dest)->CopyFrom(this);
    // Runs on the copy, so this list keeps its values. Items without a partner in list remain
    // plain copies, and a null list leaves the whole result a plain copy with true returned. list
    // should not be *dest itself, which has just been overwritten.
    return (*dest)->SubtractList(list, allPixels);
}

bool TQListROIU::AddListTo(TQListROIU** dest, const TQListROIU* list, bool allPixels)
{
    if (!dest || !*dest)
        return false;
    (*dest)->CopyFrom(this);
    // AddList works on the finished copy, so the copy has to come first; its result is passed on
    // unchanged.
    return (*dest)->AddList(list, allPixels);
}

bool TQListROIU::MultiplyListTo(TQListROIU** dest, const TQListROIU* list, bool allPixels)
{
    if (!dest || !*dest)
        return false;
    (*dest)->CopyFrom(this);
    // Only the multiplication can make the result false from here on; *dest has already been
    // replaced by then.
    return (*dest)->MultiplyList(list, allPixels);
}

bool TQListROIU::Open()
{
    // The lambda supplies the true that ForEachItem expects, so this result carries no information
    // about the items; the same goes for Close, SetFrame, Invert, Fill and ClearMarginsAndCircle.
    return ForEachItem(
        [](TQROIU* item)
        {
            item->Open();
            return true;
        });
}

bool TQListROIU::Close()
{
    return ForEachItem(
        [](TQROIU* item)
        {
            item->Close();
            return true;
        });
}

bool TQListROIU::SetFrame(uint8_t value)
{
    return ForEachItem(
        [value](TQROIU* item)
        {
            item->SetFrame(value, 1);
            return true;
        });
}

bool TQListROIU::Invert()
{
    return ForEachItem(
        [](TQROIU* item)
        {
            item->Invert();
            return true;
        });
}

bool TQListROIU::Fill(uint8_t value)
{
    return ForEachItem(
        [value](TQROIU* item)
        {
            // Names the base class explicitly, as Merge does, to get the mask region's Fill.
            item->TQROIL::Fill(value);
            return true;
        });
}

bool TQListROIU::And(const TQROIL* region)
{
    return ForEachItem([region](TQROIU* item) { return item->And(region); });
}

bool TQListROIU::Or(const TQROIL* region)
{
    return ForEachItem([region](TQROIU* item) { return item->Or(region); });
}

bool TQListROIU::Xor(const TQROIL* region)
{
    return ForEachItem([region](TQROIU* item) { return item->Xor(region); });
}

bool TQListROIU::AndList(const TQListROIU* list)
{
    // The other list's items are passed as const, so only this list's masks are changed.
    return ForEachPair(list, [](TQROIU* item, const TQROIU* other) { return item->And(other); });
}

bool TQListROIU::OrList(const TQListROIU* list)
{
    return ForEachPair(list, [](TQROIU* item, const TQROIU* other) { return item->Or(other); });
}

bool TQListROIU::XorList(const TQListROIU* list)
{
    return ForEachPair(list, [](TQROIU* item, const TQROIU* other) { return item->Xor(other); });
}

bool TQListROIU::ClearMarginsAndCircle(int cx, int cy, int radius, int left, int right, int top,
                                       int bottom)
{
    return ForEachItem(
        [&](TQROIU* item)
        {
            item->ClearMarginsAndCircle(cx, cy, radius, left, right, top, bottom);
            return true;
        });
}

bool TQListROIU::PasteMask(const TQROIL* region)
{
    return ForEachItem([region](TQROIU* item) { return item->PasteMask(region); });
}

bool TQListROIU::PasteMaskList(const TQListROIU* list)
{
    return ForEachPair(list,
                       [](TQROIU* item, const TQROIU* other) { return item->PasteMask(other); });
}

/*
 * Handles a set of owned mask regions as one unit: it measures their common extent, merges them,
 * drops items and runs mask operations over them. The extents from MaxX and MaxY size the region
 * that MergeAllSized allocates and fills item by item. The mask wrappers go through AllItems or
 * PairedItems, which combine the results without stopping at a failure. RemoveEmpty and
 * RemoveBySize take items out of Items directly and so must delete them themselves; afterwards the
 * indices of later items have shifted.
 */
#include "imaging/QListROIL.h"

#include <algorithm>
#include <numeric>

TQListROIL::TQListROIL(const TQListROIL* source)
{
    TQListTemplate<TQROIL>::Assign(source, false);
}

int TQListROIL::MaxX() const
{
    // The sum is formed in 64 bits because X0 + Width can exceed an int; the result is capped on
    // return. X0 = 2147483640 with Width = 100 gives 2147483740 and is returned as 2147483647.
    // Starting at 0 keeps items that end left of the origin from making the result negative.
    int64_t result = 0;
    for (const TQROIL* item : Items)
        result = std::max<int64_t>(result, static_cast<int64_t>(item->X0) + item->Width);
    return static_cast<int>(std::min<int64_t>(result, INT32_MAX));
}

int TQListROIL::MaxY() const
{
    int64_t result = 0;
    for (const TQROIL* item : Items)
        result = std::max<int64_t>(result, static_cast<int64_t>(item->Y0) + item->Height);
    return static_cast<int>(std::min<int64_t>(result, INT32_MAX));
}

TQROIL* TQListROIL::MergeAllSized(int width, int height) const
{
    // Tested before the allocation, so an empty list costs nothing and callers must expect null.
    if (Items.empty())
        return nullptr;
    auto* merged = new TQROIL(width, height);
    merged->X0 = X0;
    merged->Y0 = Y0;
    merged->Fill(0);
    for (const TQROIL* item : Items)
        merged->MergeMask(item, false);
    return merged;
}

TQROIL* TQListROIL::MergeAll() const
{
    return MergeAllSized(MaxX(), MaxY());
}

TQROIL* TQListROIL::MergeAllLike(const TQROIL* like) const
{
    if (!like)
        return nullptr;
    // Only the size comes from like; the origin of the result is still the list's own.
    return MergeAllSized(like->Width, like->Height);
}

bool TQListROIL::RemoveEmpty()
{
    // Going backwards, an erase shifts only items already examined. The test before the decrement
    // ends the loop at 0 without wrapping the unsigned index, and also covers an empty list.
    for (size_t i = Items.size(); i-- > 0;)
    {
        if (Items[i]->CountPixels(false) == 0)
        {
            delete Items[i];
            Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return true;
}

bool TQListROIL::RemoveBySize(int minimum, int maximum, bool destroy)
{
    for (size_t i = Items.size(); i-- > 0;)
    {
        TQROIL* item = Items[i];
        // Adds up mask bytes rather than counting pixels, so a byte of 2 weighs 2. The walk from
        // Mask[0] needs the mask to be one contiguous block, and the size test avoids touching it
        // for an empty region.
        const int64_t n =
            item->Width > 0 && item->Height > 0
                ? std::accumulate(item->Mask[0],
                                  item->Mask[0] + static_cast<size_t>(item->Width) * item->Height,
                                  int64_t{0})
                : 0;
        // Both bounds are inclusive: with 10 and 20, sums of 10 and 20 are kept, 9 and 21 are not.
        if (n >= minimum && n <= maximum)
            continue;
        if (destroy)
        {
            delete item;
            Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
            item->Fill(0);
    }
    return true;
}

template <class Op> bool TQListROIL::AllItems(Op op)
{
    bool result = true;
    // op stands left of && so that it runs even after an earlier item has returned false; swapped,
    // the first failure would skip the remaining items.
    for (TQROIL* item : Items)
        result = op(item) && result;
    return result;
}

template <class Op> bool TQListROIL::PairedItems(const TQListROIL* other, Op op)
{
    if (!other)
        return true;
    // Items past the shorter list's end are left as they are and do not affect the result.
    const size_t common = std::min(Items.size(), other->Items.size());
    bool result = true;
    for (size_t i = 0; i < common; ++i)
        result = op(Items[i], other->Items[i]) && result;
    return result;
}

void TQListROIL::Open()
{
    AllItems(
        [](TQROIL* item)
        {
            item->Open();
            return true;
        });
}

void TQListROIL::Close()
{
    AllItems(
        [](TQROIL* item)
        {
            item->Close();
            return true;
        });
}

void TQListROIL::SetFrame(uint8_t value)
{
    AllItems(
        [value](TQROIL* item)
        {
            item->SetFrame(value, 1);
            return true;
        });
}

bool TQListROIL::Invert()
{
    return AllItems(
        [](TQROIL* item)
        {
            item->Invert();
            return true;
        });
}

void TQListROIL::Fill(uint8_t value)
{
    AllItems(
        [value](TQROIL* item)
        {
            item->Fill(value);
            return true;
        });
}

bool TQListROIL::And(const TQROIL* region)
{
    return AllItems([region](TQROIL* item) { return item->And(region); });
}

bool TQListROIL::Or(const TQROIL* region)
{
    return AllItems([region](TQROIL* item) { return item->Or(region); });
}

bool TQListROIL::Xor(const TQROIL* region)
{
    return AllItems([region](TQROIL* item) { return item->Xor(region); });
}

bool TQListROIL::PasteMask(const TQROIL* region)
{
    return AllItems([region](TQROIL* item) { return item->PasteMask(region); });
}

bool TQListROIL::AndList(const TQListROIL* other)
{
    return PairedItems(other, [](TQROIL* item, const TQROIL* o) { return item->And(o); });
}

bool TQListROIL::OrList(const TQListROIL* other)
{
    return PairedItems(other, [](TQROIL* item, const TQROIL* o) { return item->Or(o); });
}

bool TQListROIL::XorList(const TQListROIL* other)
{
    return PairedItems(other, [](TQROIL* item, const TQROIL* o) { return item->Xor(o); });
}

bool TQListROIL::PasteMaskList(const TQListROIL* other)
{
    return PairedItems(other, [](TQROIL* item, const TQROIL* o) { return item->PasteMask(o); });
}

void TQListROIL::ClearMarginsAndCircle(int cx, int cy, int radius, int left, int right, int top,
                                       int bottom)
{
    AllItems(
        [&](TQROIL* item)
        {
            item->ClearMarginsAndCircle(cx, cy, radius, left, right, top, bottom);
            return true;
        });
}

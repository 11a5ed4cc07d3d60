#pragma once
// Two-dimensional matrices m[x][y] (one contiguous block, y running fastest, one pointer per
// column) and TQListTemplate, the drawable list that owns its items.

#include "imaging/QObject.h"
#include "platform/core/BulkMemory.h"
#include "platform/core/Exceptions.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

// Checks the size of a matrix and returns its element count; raises the library's allocation
// exception for negative sizes and for counts no int index can reach.
int64_t MatrixElementCount(long maxX, long maxY);
[[noreturn]] void ThrowMatrixAllocationError();

// Allocates a maxX x maxY matrix into m, zeroed unless fill says the caller writes it whole.
// The pointer array always holds at least one entry, so m[0] is the block even for a width of
// 0. Fails only by an exception. Blocks of plain types come from the bulk memory (big ones are
// recycled instead of being faulted in afresh).
template <class T>
bool CreateMatrix(T**& m, long maxX, long maxY, TBulkFill fill = TBulkFill::Zeroed)
{
    const int64_t count = MatrixElementCount(maxX, maxY);
    T** columns = nullptr;
    T* block = nullptr;
    try
    {
        columns = new T*[maxX > 0 ? static_cast<size_t>(maxX) : 1];
        if constexpr (std::is_trivial_v<T>)
        {
            block = static_cast<T*>(AllocateBulk(static_cast<size_t>(count) * sizeof(T), fill));
            if (!block)
                throw std::bad_alloc();
        }
        else
        {
            block = new T[static_cast<size_t>(count)];
            std::fill_n(block, count, T{});
        }
    }
    catch (const std::bad_alloc&)
    {
        delete[] columns;
        if (count > 9999)
            ThrowMatrixAllocationError();
        throw;
    }
    columns[0] = block;
    for (long x = 1; x < maxX; ++x)
        columns[x] = columns[x - 1] + maxY;
    m = columns;
    return true;
}

// Frees a matrix made by CreateMatrix (block, then pointer array) and nulls the pointer.
template <class T> void ReleaseMatrix(T**& m)
{
    if (!m)
        return;
    if constexpr (std::is_trivial_v<T>)
        FreeBulk(m[0]);
    else
        delete[] m[0];
    delete[] m;
    m = nullptr;
}

// A list that owns its items. T is a TQDataObject descendant with a copying constructor
// T(const T*), which Assign uses to append copies.
template <class T> class TQListTemplate : public TQDataObject
{
    VX_CLASS(TQListTemplate, TQDataObject)

public:
    TQListTemplate() = default;
    ~TQListTemplate() override { ClearItems(); }

    int Count() const { return static_cast<int>(Items.size()); }
    // The item at index; EListError outside 0 .. Count() - 1.
    T* Item(int index) const
    {
        CheckIndex(index, Count() - 1);
        return Items[static_cast<size_t>(index)];
    }

    void Assign(const TQObject* source, bool keepDisplay) override
    {
        TQObject::Assign(source, keepDisplay);
        const auto* list = dynamic_cast<const TQListTemplate<T>*>(source);
        if (!list || list == this)
            return;
        const size_t common = std::min(Items.size(), list->Items.size());
        for (size_t i = 0; i < common; ++i)
            Items[i]->CopyFrom(list->Items[i]);
        while (Items.size() > list->Items.size())
        {
            delete Items.back();
            Items.pop_back();
        }
        for (size_t i = Items.size(); i < list->Items.size(); ++i)
        {
            T* copy = new T(list->Items[i]);
            copy->SetDisplay(Display);
            Add(copy);
        }
    }

    void SetDisplay(TQImage* display) override
    {
        TQDataObject::SetDisplay(display);
        for (T* item : Items)
            item->SetDisplay(display);
    }

    void DrawTo(TBitmap* bitmap, double scaleX, double scaleY) override
    {
        for (T* item : Items)
            item->DrawTo(bitmap, scaleX, scaleY);
    }

    // The largest width and height over the items; untouched when the list is empty.
    void GetExtent(int& width, int& height) override
    {
        for (size_t i = 0; i < Items.size(); ++i)
        {
            int w = 0;
            int h = 0;
            Items[i]->GetExtent(w, h);
            width = i == 0 ? w : std::max(width, w);
            height = i == 0 ? h : std::max(height, h);
        }
    }

    // The list owns the item from then on.
    virtual bool Add(T* item)
    {
        Items.push_back(item);
        item->SetDisplay(Display);
        return true;
    }

    // 0 <= index <= Count(); EListError otherwise.
    virtual bool Insert(int index, T* item)
    {
        CheckIndex(index, Count());
        Items.insert(Items.begin() + index, item);
        item->SetDisplay(Display);
        return true;
    }

    virtual void Exchange(int i, int j)
    {
        CheckIndex(i, Count() - 1);
        CheckIndex(j, Count() - 1);
        std::swap(Items[static_cast<size_t>(i)], Items[static_cast<size_t>(j)]);
    }

    // Owned items in order. Whoever removes an item directly takes over its ownership.
    std::vector<T*> Items;

protected:
    void ClearItems()
    {
        for (T* item : Items)
            delete item;
        Items.clear();
    }

private:
    static void CheckIndex(int index, int last)
    {
        if (index < 0 || index > last)
            ThrowListIndexError(index);
    }
};

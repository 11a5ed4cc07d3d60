// Join and reshape of data frames.
// Merge: an inner join on key columns. The rows of the other frame are indexed by a hash of
// their key values (VarHash), each bucket in row order, and every row of this frame is matched
// against its bucket with VarSameValue; the rows come out as the nested loop over both frames
// would give them, in O(rows of both + matches).
// Split: long to wide. Rows are grouped by the tuple of their id texts in a hash map, so ids
// that would join to the same text ("a_b" + "c" and "a" + "b_c") stay apart. O(rows).

#include "platform/core/Classes.h"
#include "results/DataFrame.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace
{

using TColumns = std::vector<const TCol*>;

size_t Combined(size_t seed, size_t hash)
{
    return seed ^ (hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

size_t KeyHash(const TColumns& keys, size_t row)
{
    size_t hash = 0;
    for (const TCol* key : keys)
        hash = Combined(hash, VarHash(key->Cells[row]->Value));
    return hash;
}

bool SameKeys(const TColumns& own, size_t i, const TColumns& other, size_t j)
{
    for (size_t k = 0; k < own.size(); ++k)
        if (!VarSameValue(own[k]->Cells[i]->Value, other[k]->Cells[j]->Value))
            return false;
    return true;
}

// Appends every column of the frame that is not a key, named name + suffix, with its type.
TColumns AppendOtherColumns(const TDataFrame& frame, const TColumns& keys, const String& suffix,
                            TDataFrame& result)
{
    TColumns others;
    for (const auto& column : frame.Columns)
    {
        if (std::find(keys.begin(), keys.end(), column.get()) != keys.end())
            continue;
        result.AddCol(column->Name + suffix);
        result.Columns.back()->Type = column->Type;
        others.push_back(column.get());
    }
    return others;
}

void CopyValues(const TColumns& sources, size_t sourceRow, TDataFrame& result, size_t& col,
                size_t row)
{
    for (const TCol* source : sources)
        result.Columns[col++]->Cells[row]->Value = source->Cells[sourceRow]->Value;
}

// The id texts of a row; a missing id is told apart from the empty text.
using TIdKey = std::vector<std::pair<bool, String>>;

struct TIdKeyHash
{
    size_t operator()(const TIdKey& key) const
    {
        size_t hash = 0;
        for (const auto& [missing, text] : key)
            hash = Combined(hash, missing ? 1 : std::hash<String>()(text));
        return hash;
    }
};

TIdKey IdKey(const TColumns& ids, size_t row)
{
    TIdKey key;
    key.reserve(ids.size());
    for (const TCol* id : ids)
    {
        const Variant& value = id->Cells[row]->Value;
        key.emplace_back(value.IsNull(), VarToStr(value));
    }
    return key;
}

} // namespace

std::unique_ptr<TDataFrame> TDataFrame::Merge(const TDataFrame* other,
                                              const TStringList* keys) const
{
    if (other == nullptr || keys == nullptr)
        return nullptr;
    auto result = std::make_unique<TDataFrame>();
    TColumns ownKeys;
    TColumns otherKeys;
    for (int k = 0; k < keys->Count(); ++k)
    {
        const TCol* own = GetColByName(keys->Strings(k));
        const TCol* theirs = other->GetColByName(keys->Strings(k));
        if (own == nullptr || theirs == nullptr)
            return nullptr;
        result->AddCol(keys->Strings(k));
        ownKeys.push_back(own);
        otherKeys.push_back(theirs);
    }
    const TColumns ownOthers = AppendOtherColumns(*this, ownKeys, L"_1", *result);
    const TColumns otherOthers = AppendOtherColumns(*other, otherKeys, L"_2", *result);

    std::unordered_map<size_t, std::vector<size_t>> rowsByHash;
    for (size_t j = 0; j < static_cast<size_t>(other->RowCount); ++j)
        rowsByHash[KeyHash(otherKeys, j)].push_back(j);
    for (size_t i = 0; i < static_cast<size_t>(RowCount); ++i)
    {
        const auto bucket = rowsByHash.find(KeyHash(ownKeys, i));
        if (bucket == rowsByHash.end())
            continue;
        for (const size_t j : bucket->second)
        {
            if (!SameKeys(ownKeys, i, otherKeys, j))
                continue;
            const size_t row = static_cast<size_t>(result->AddRow());
            size_t col = 0;
            CopyValues(ownKeys, i, *result, col, row);
            CopyValues(ownOthers, i, *result, col, row);
            CopyValues(otherOthers, j, *result, col, row);
        }
    }
    return result;
}

std::unique_ptr<TDataFrame> TDataFrame::Merge(const TDataFrame* other, const String& key) const
{
    TStringList keys;
    keys.Add(key);
    return Merge(other, &keys);
}

bool TDataFrame::Split(const TStringList* valueColumns, const String& splitColumn,
                       const TStringList* idColumns)
{
    if (valueColumns == nullptr || idColumns == nullptr || valueColumns->Count() == 0 ||
        idColumns->Count() == 0)
        return false;
    const auto columnsNamed = [this](const TStringList& names, TColumns& columns)
    {
        for (int i = 0; i < names.Count(); ++i)
        {
            const TCol* column = GetColByName(names.Strings(i));
            if (column == nullptr)
                return false;
            columns.push_back(column);
        }
        return true;
    };
    const TCol* split = GetColByName(splitColumn);
    TColumns values;
    TColumns ids;
    if (split == nullptr || !columnsNamed(*valueColumns, values) || !columnsNamed(*idColumns, ids))
        return false;

    // The pointers above stay valid: the columns move, their objects do not.
    const std::vector<std::unique_ptr<TCol>> source = std::move(Columns);
    const size_t sourceRows = static_cast<size_t>(RowCount);
    Clear();

    std::vector<String> splitTexts;
    std::unordered_map<String, size_t> splitIndex;
    std::vector<size_t> splitOfRow(sourceRows);
    for (size_t r = 0; r < sourceRows; ++r)
    {
        const String text = VarToStr(split->Cells[r]->Value);
        const auto [entry, added] = splitIndex.try_emplace(text, splitTexts.size());
        if (added)
            splitTexts.push_back(text);
        splitOfRow[r] = entry->second;
    }

    for (const TCol* id : ids)
    {
        AddCol(id->Name);
        Columns.back()->Type = id->Type;
    }
    for (const TCol* value : values)
        for (const String& text : splitTexts)
            AddCol(value->Name + L"_" + text);

    std::unordered_map<TIdKey, size_t, TIdKeyHash> rowOfKey;
    for (size_t r = 0; r < sourceRows; ++r)
    {
        const auto [entry, added] =
            rowOfKey.try_emplace(IdKey(ids, r), static_cast<size_t>(RowCount));
        if (added)
            AddRow();
        const size_t row = entry->second;
        size_t col = 0;
        CopyValues(ids, r, *this, col, row);
        for (size_t v = 0; v < values.size(); ++v)
        {
            const Variant& value = values[v]->Cells[r]->Value;
            if (!value.IsNull())
                Columns[col + v * splitTexts.size() + splitOfRow[r]]->Cells[row]->Value =
                    Variant(VarToStr(value), varString);
        }
    }
    return true;
}

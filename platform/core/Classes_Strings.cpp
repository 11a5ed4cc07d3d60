// TStrings and TStringList: texts with objects, name/value pairs, delimited text, files.

#include "platform/core/Classes.h"
#include "platform/core/FileIO.h"
#include "platform/core/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

// Keeps an ordered list of texts, each with an object pointer, and converts it to and from line
// text, delimited text, bytes, files and streams. TStrings builds this on overridable item access,
// insertion and deletion; TStringList stores the items in the vector items_ and adds sorting, a
// rule for duplicates and change events. Loads pass through LoadFromBytes and SetText into Add,
// saves through Text and EncodeText. Bulk changes run between BeginUpdate and EndUpdate, so one
// pair of events covers the batch. While sorted_ is set, Find relies on the items being in the
// order CompareStrings gives.
void ThrowListIndexError(int index)
{
    throw EListError(L"List index out of bounds (" + std::to_wstring(index) + L")");
}

namespace
{
// True for 1 to 32. A NUL is not a blank: JoinDelimited tests for it separately, and
// SplitDelimited keeps it as part of an item.
bool IsBlankOrControl(wchar_t c)
{
    return c >= 1 && c <= L' ';
}

// Reads a quoted item starting at text[i] == quote; doubled quotes stand for one. Leaves i
// after the closing quote.
String ExtractQuoted(const String& text, size_t& i, wchar_t quote)
{
    String out;
    ++i;
    while (i < text.size())
    {
        if (text[i] == quote)
        {
            // A quote right after a quote is content, so "a""b" yields a"b. If the closing quote
            // is missing, the item runs to the end of the text.
            if (i + 1 < text.size() && text[i + 1] == quote)
            {
                out += quote;
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        out += text[i++];
    }
    return out;
}
} // namespace

// ---- TStrings ----

void TStrings::InsertObject(int index, const String& s, TObject* object)
{
    Insert(index, s);
    SetObjects(index, object);
}

int TStrings::Add(const String& s)
{
    const int index = Count();
    Insert(index, s);
    return index;
}

int TStrings::AddObject(const String& s, TObject* object)
{
    const int index = Add(s);
    SetObjects(index, object);
    return index;
}

// Ignores case here. IndexOf and IndexOfName both compare through this method, so an override
// changes what they match.
int TStrings::CompareStrings(const String& a, const String& b) const
{
    return AnsiCompareText(a, b);
}

int TStrings::IndexOf(const String& s) const
{
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(Strings(i), s) == 0)
            return i;
    return -1;
}

void TStrings::Exchange(int index1, int index2)
{
    BeginUpdate();
    // The text and object of index1 are saved first, because the next two calls overwrite them.
    const String s1 = Strings(index1);
    TObject* o1 = Objects(index1);
    SetStrings(index1, Strings(index2));
    SetObjects(index1, Objects(index2));
    SetStrings(index2, s1);
    SetObjects(index2, o1);
    EndUpdate();
}

void TStrings::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    BeginUpdate();
    const String s = Strings(curIndex);
    TObject* object = Objects(curIndex);
    // The removal comes first, so newIndex counts in the shortened list: moving 0 to 2 in a, b, c
    // leaves b, c and then gives b, c, a.
    Delete(curIndex);
    InsertObject(newIndex, s, object);
    EndUpdate();
}

void TStrings::AddStrings(const TStrings& strings)
{
    BeginUpdate();
    for (int i = 0; i < strings.Count(); ++i)
        AddObject(strings.Strings(i), strings.Objects(i));
    EndUpdate();
}

void TStrings::AddStrings(const std::vector<String>& strings)
{
    BeginUpdate();
    for (const String& s : strings)
        Add(s);
    EndUpdate();
}

void TStrings::Assign(const TStrings& source)
{
    // Without this test, assigning a list to itself would clear it before anything was copied.
    if (&source == this)
        return;
    BeginUpdate();
    Clear();
    Delimiter = source.Delimiter;
    QuoteChar = source.QuoteChar;
    NameValueSeparator = source.NameValueSeparator;
    StrictDelimiter = source.StrictDelimiter;
    LineBreak = source.LineBreak;
    AddStrings(source);
    EndUpdate();
}

// Compares the texts exactly rather than through CompareStrings, so a difference in case counts
// even where searches ignore it. Objects and settings are not compared.
bool TStrings::Equals(const TStrings& other) const
{
    if (Count() != other.Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (Strings(i) != other.Strings(i))
            return false;
    return true;
}

int TStrings::IndexOfObject(const TObject* object) const
{
    for (int i = 0; i < Count(); ++i)
        if (Objects(i) == object)
            return i;
    return -1;
}

int TStrings::IndexOfName(const String& name) const
{
    for (int i = 0; i < Count(); ++i)
    {
        const String s = Strings(i);
        // The first separator splits the line: with = as separator, a=b=c has the name a and the
        // value b=c. A line without a separator has no name and matches nothing, not even an empty
        // name.
        const size_t separator = s.find(NameValueSeparator);
        if (separator != String::npos && CompareStrings(s.substr(0, separator), name) == 0)
            return i;
    }
    return -1;
}

String TStrings::Names(int index) const
{
    const String s = Strings(index);
    const size_t separator = s.find(NameValueSeparator);
    return separator == String::npos ? String() : s.substr(0, separator);
}

String TStrings::ValueFromIndex(int index) const
{
    const String s = Strings(index);
    const size_t separator = s.find(NameValueSeparator);
    return separator == String::npos ? String() : s.substr(separator + 1);
}

// An empty result means either that the name is missing or that its value is empty; IndexOfName
// tells the two apart.
String TStrings::Values(const String& name) const
{
    const int index = IndexOfName(name);
    return index < 0 ? String() : ValueFromIndex(index);
}

void TStrings::SetValues(const String& name, const String& value)
{
    const int index = IndexOfName(name);
    // Setting an empty value removes the first entry of that name instead of storing a line with
    // nothing after the separator; for an unknown name nothing happens.
    if (value.empty())
    {
        if (index >= 0)
            Delete(index);
        return;
    }
    const String line = name + NameValueSeparator + value;
    if (index >= 0)
        SetStrings(index, line);
    else
        Add(line);
}

// The last line gets a LineBreak too: a and b with a line feed give "a\nb\n", which SetText reads
// back as the same two items.
String TStrings::Text() const
{
    String out;
    for (int i = 0; i < Count(); ++i)
        out += Strings(i) + LineBreak;
    return out;
}

// Ends a line at a carriage return, a line feed or the two together, whatever LineBreak holds.
void TStrings::SetText(const String& text)
{
    BeginUpdate();
    Clear();
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != L'\r' && text[i] != L'\n')
            continue;
        Add(text.substr(start, i - start));
        // The pair counts as one line end; without this skip, its line feed would add an empty
        // item after the line.
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
            ++i;
        start = i + 1;
    }
    // Only a remainder with characters becomes an item, so "a\n" gives one item, while "a\n\n"
    // gives a and an empty one.
    if (start < text.size())
        Add(text.substr(start));
    EndUpdate();
}

String TStrings::JoinDelimited(wchar_t delimiter, wchar_t quote, bool strict) const
{
    // A single empty item would otherwise join to an empty text, which SplitDelimited reads as no
    // items at all. The pair of quotes reads back as one empty item.
    if (Count() == 1 && Strings(0).empty())
        return String(2, quote);
    String out;
    for (int i = 0; i < Count(); ++i)
    {
        const String s = Strings(i);
        // Quotes only the items that would not survive splitting as they stand. With a comma as
        // delimiter, the item a b is quoted in the non-strict form, where a blank ends an item,
        // and left bare in the strict one.
        const bool quoted = std::any_of(s.begin(), s.end(),
                                        [&](wchar_t c) {
                                            return c == delimiter || c == quote || c == 0 ||
                                                   (!strict && IsBlankOrControl(c));
                                        });
        if (i > 0)
            out += delimiter;
        out += quoted ? AnsiQuotedStr(s, quote) : s;
    }
    return out;
}

void TStrings::SplitDelimited(const String& text, wchar_t delimiter, wchar_t quote, bool strict)
{
    BeginUpdate();
    Clear();
    size_t i = 0;
    const auto skipBlanks = [&]
    {
        while (!strict && i < text.size() && IsBlankOrControl(text[i]))
            ++i;
    };
    skipBlanks();
    // Each pass takes one item and then the delimiter after it, if there is one. With commas, a,,b
    // takes three passes and gives a, an empty item and b.
    while (i < text.size())
    {
        if (text[i] == quote)
            Add(ExtractQuoted(text, i, quote));
        else
        {
            const size_t start = i;
            while (i < text.size() && text[i] != delimiter &&
                   (strict || !IsBlankOrControl(text[i])))
                ++i;
            Add(text.substr(start, i - start));
        }
        skipBlanks();
        if (i < text.size() && text[i] == delimiter)
        {
            if (i + 1 == text.size())
                Add(String()); // a trailing delimiter ends with an empty item
            ++i;
            skipBlanks();
        }
    }
    EndUpdate();
}

String TStrings::DelimitedText() const
{
    return JoinDelimited(Delimiter, QuoteChar, StrictDelimiter);
}

void TStrings::SetDelimitedText(const String& text)
{
    SplitDelimited(text, Delimiter, QuoteChar, StrictDelimiter);
}

String TStrings::CommaText() const
{
    return JoinDelimited(L',', L'"', false);
}

void TStrings::SetCommaText(const String& text)
{
    SplitDelimited(text, L',', L'"', false);
}

void TStrings::BeginUpdate()
{
    // Called before the count goes up, because TStringList::Changing stays silent once the count
    // is above zero. Nested calls only raise the count.
    if (updateCount_ == 0)
        SetUpdateState(true);
    ++updateCount_;
}

void TStrings::EndUpdate()
{
    // The count drops first, so that Changed sees zero and fires. A call without a matching
    // BeginUpdate does nothing.
    if (updateCount_ > 0 && --updateCount_ == 0)
        SetUpdateState(false);
}

void TStrings::LoadFromBytes(const std::string& bytes, const TEncoding* encoding)
{
    if (encoding == nullptr)
    {
        const TDecodedText decoded = DecodeText(bytes);
        encoding_ = decoded.Encoding;
        SetText(decoded.Text);
        return;
    }
    // A given encoding still skips its own BOM.
    const std::string bom = EncodeText(L"", *encoding);
    const bool hasBom = !bom.empty() && bytes.compare(0, bom.size(), bom) == 0;
    std::string body = hasBom ? bytes.substr(bom.size()) : bytes;
    String text;
    switch (*encoding)
    {
    case TEncoding::ANSI:
        text = FromWindows1252(body);
        break;
    case TEncoding::UTF8:
    case TEncoding::UTF8NoBOM:
        text = FromUtf8(body);
        break;
    case TEncoding::Unicode:
        // The mark goes back in front because DecodeText learns the byte order from it; this also
        // covers input that came without one.
        text = DecodeText("\xFF\xFE" + body).Text;
        break;
    case TEncoding::BigEndianUnicode:
        text = DecodeText("\xFE\xFF" + body).Text;
        break;
    }
    encoding_ = *encoding;
    SetText(text);
}

// The file is read in full before the list is touched, so a failed read throws and leaves the old
// lines in place.
void TStrings::LoadFromFile(const String& fileName)
{
    std::string bytes;
    if (!ReadFileBytes(fileName, bytes))
        throw EFOpenError(L"Cannot open file \"" + fileName + L"\". " +
                          FromUtf8(std::strerror(errno)));
    LoadFromBytes(bytes, nullptr);
}

void TStrings::LoadFromFile(const String& fileName, TEncoding encoding)
{
    std::string bytes;
    if (!ReadFileBytes(fileName, bytes))
        throw EFOpenError(L"Cannot open file \"" + fileName + L"\". " +
                          FromUtf8(std::strerror(errno)));
    LoadFromBytes(bytes, &encoding);
}

// Writes UTF-8 without a byte order mark whatever encoding_ a load recorded; to keep another
// encoding, pass it explicitly.
void TStrings::SaveToFile(const String& fileName) const
{
    SaveToFile(fileName, TEncoding::UTF8NoBOM);
}

void TStrings::SaveToFile(const String& fileName, TEncoding encoding) const
{
    if (!WriteFileAtomic(fileName, EncodeText(Text(), encoding)))
        throw EFCreateError(L"Cannot create file \"" + fileName + L"\". " +
                            FromUtf8(std::strerror(errno)));
}

namespace
{
std::string RestOfStream(TStream& stream)
{
    const int64_t size = stream.Size() - stream.Position();
    // A position beyond the end makes the difference negative; it is raised to zero, since the
    // cast would turn it into a huge length.
    std::string bytes(static_cast<size_t>(std::max<int64_t>(0, size)), '\0');
    stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return bytes;
}
} // namespace

void TStrings::LoadFromStream(TStream& stream)
{
    LoadFromBytes(RestOfStream(stream), nullptr);
}

void TStrings::LoadFromStream(TStream& stream, TEncoding encoding)
{
    LoadFromBytes(RestOfStream(stream), &encoding);
}

void TStrings::SaveToStream(TStream& stream) const
{
    SaveToStream(stream, TEncoding::UTF8NoBOM);
}

void TStrings::SaveToStream(TStream& stream, TEncoding encoding) const
{
    const std::string bytes = EncodeText(Text(), encoding);
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

std::vector<String> TStrings::ToVector() const
{
    std::vector<String> out;
    out.reserve(static_cast<size_t>(Count()));
    for (int i = 0; i < Count(); ++i)
        out.push_back(Strings(i));
    return out;
}

// ---- TStringList ----

TStringList::~TStringList()
{
    if (OwnsObjects)
        for (Item& item : items_)
            delete item.object;
}

void TStringList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        ThrowListIndexError(index);
}

// Methods that alter items_ call this before the change and Changed after it. Inside a batch both
// are silent, and SetUpdateState fires them at its outer ends.
void TStringList::Changing()
{
    if (UpdateCount() == 0 && OnChanging)
        OnChanging(this);
}

void TStringList::Changed()
{
    if (UpdateCount() == 0 && OnChange)
        OnChange(this);
}

void TStringList::SetUpdateState(bool updating)
{
    if (updating)
        Changing();
    else
        Changed();
}

// This one comparison decides sorting, Find and name lookup, so they agree on which texts are
// equal. Whatever alters its result must also re-sort a sorted list.
int TStringList::CompareStrings(const String& a, const String& b) const
{
    return caseSensitive_ ? CompareStr(a, b) : AnsiCompareText(a, b);
}

String TStringList::Strings(int index) const
{
    CheckIndex(index);
    return items_[static_cast<size_t>(index)].text;
}

void TStringList::SetStrings(int index, const String& s)
{
    // A new text could belong at another position, so replacing in place is refused while the list
    // is sorted.
    if (sorted_)
        throw EListError(L"Operation not allowed on sorted list");
    CheckIndex(index);
    Changing();
    items_[static_cast<size_t>(index)].text = s;
    Changed();
}

TObject* TStringList::Objects(int index) const
{
    CheckIndex(index);
    return items_[static_cast<size_t>(index)].object;
}

// Allowed on a sorted list, as objects play no part in the order. The object replaced is not
// deleted, even with OwnsObjects set.
void TStringList::SetObjects(int index, TObject* object)
{
    CheckIndex(index);
    Changing();
    items_[static_cast<size_t>(index)].object = object;
    Changed();
}

// Does not check index: callers must pass 0 to Count(), and on a sorted list the position Find
// returned.
void TStringList::InsertItem(int index, const String& s, TObject* object)
{
    Changing();
    items_.insert(items_.begin() + index, Item{s, object});
    Changed();
}

void TStringList::Insert(int index, const String& s)
{
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const String& s, TObject* object)
{
    if (sorted_)
        throw EListError(L"Operation not allowed on sorted list");
    // An index equal to Count() is valid and appends.
    if (index < 0 || index > Count())
        ThrowListIndexError(index);
    InsertItem(index, s, object);
}

int TStringList::Add(const String& s)
{
    return AddObject(s, nullptr);
}

int TStringList::AddObject(const String& s, TObject* object)
{
    int index = Count();
    // Find sets index even when it returns false: adding b to a, c gives 1, the place to insert.
    // An unsorted list skips the search, accepts duplicates and appends at Count().
    if (sorted_ && Find(s, index))
    {
        // The caller gets the position of the item already there, and the object passed in is not
        // stored.
        if (Duplicates == dupIgnore)
            return index;
        if (Duplicates == dupError)
            throw EListError(L"String list does not allow duplicates");
    }
    InsertItem(index, s, object);
    return index;
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    Changing();
    TObject* object = items_[static_cast<size_t>(index)].object;
    // The item leaves the list before its object is destroyed, so a destructor that looks at the
    // list no longer finds it.
    items_.erase(items_.begin() + index);
    if (OwnsObjects)
        delete object;
    Changed();
}

void TStringList::Clear()
{
    if (items_.empty())
        return;
    Changing();
    std::vector<Item> old;
    // The items are moved out first, so the list is already empty while the owned objects are
    // destroyed.
    old.swap(items_);
    if (OwnsObjects)
        for (Item& item : old)
            delete item.object;
    Changed();
}

int TStringList::IndexOf(const String& s) const
{
    if (!sorted_)
        return TStrings::IndexOf(s);
    int index = -1;
    return Find(s, index) ? index : -1;
}

void TStringList::Exchange(int index1, int index2)
{
    // Both indexes are checked before Changing, so a bad one throws without an event or a
    // half-done swap.
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    std::swap(items_[static_cast<size_t>(index1)], items_[static_cast<size_t>(index2)]);
    Changed();
}

void TStringList::Assign(const TStrings& source)
{
    if (const auto* list = dynamic_cast<const TStringList*>(&source);
        list != nullptr && list != this)
    {
        BeginUpdate();
        // The list is emptied before the sort settings change, so no old items need re-sorting.
        // The items added next then follow the source's order and duplicate rule. The outer update
        // makes it all one change.
        Clear();
        sorted_ = list->sorted_;
        caseSensitive_ = list->caseSensitive_;
        Duplicates = list->Duplicates;
        TStrings::Assign(source);
        EndUpdate();
        return;
    }
    TStrings::Assign(source);
}

bool TStringList::Find(const String& s, int& index) const
{
    // Lower bound, so with duplicates the first equal item is found.
    int low = 0;
    int high = Count();
    while (low < high)
    {
        const int mid = low + (high - low) / 2;
        if (CompareStrings(items_[static_cast<size_t>(mid)].text, s) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    index = low;
    return low < Count() && CompareStrings(items_[static_cast<size_t>(low)].text, s) == 0;
}

void TStringList::SortItems()
{
    // A stable sort keeps items with equal texts in their previous order, so their objects do not
    // change places.
    std::stable_sort(items_.begin(), items_.end(),
                     [this](const Item& a, const Item& b)
                     { return CompareStrings(a.text, b.text) < 0; });
}

void TStringList::Sort()
{
    Changing();
    SortItems();
    Changed();
}

void TStringList::CustomSort(const std::function<int(TStringList&, int, int)>& compare)
{
    // Sorts a permutation, since compare looks at the list by index.
    std::vector<int> order(items_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare(*this, a, b) < 0; });
    // items_ stays untouched until the swap, so compare sees the original indexes throughout. For
    // c, a, b in alphabetical order, order becomes 1, 2, 0 and the items are copied in that
    // sequence.
    std::vector<Item> sorted;
    sorted.reserve(items_.size());
    for (int i : order)
        sorted.push_back(items_[static_cast<size_t>(i)]);
    Changing();
    items_.swap(sorted);
    Changed();
}

void TStringList::SetSorted(bool sorted)
{
    // Sorting comes before the flag is set, so Find never works on unsorted items. Switching the
    // flag off leaves the order as it is.
    if (sorted && !sorted_)
        Sort();
    sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive)
{
    if (caseSensitive == caseSensitive_)
        return;
    caseSensitive_ = caseSensitive;
    // The comparison has just changed, so the old order may no longer hold: a, B is right when
    // case is ignored, but B comes before a when it counts.
    if (sorted_)
        Sort();
}

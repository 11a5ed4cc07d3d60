/*
 * Pins down the behaviour of the list, string list and stream classes through their public calls.
 * Most tests carry one object through a chain of edits, so each expectation depends on the state
 * left by the lines above it, and reordering them changes the expected numbers. Parameterised
 * tables cover delimited text and file encodings, where the same steps run over many inputs. Tests
 * that touch the disk work inside a ScratchFolder, and ownership is checked by counting live
 * instances.
 */
#include "platform/core/Classes.h"

#include "platform/core/FileIO.h"
#include "platform/core/SysUtils.h"
#include "tests/testing/ScratchFolder.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace std::string_literals;

namespace
{
std::vector<String> Items(const TStrings& list)
{
    return list.ToVector();
}

// Returns a negative, zero or positive number for the order of two ints. It dereferences both
// pointers, so a list must hold no null entries when it is sorted with this.
int CompareInts(void* a, void* b)
{
    return *static_cast<int*>(a) - *static_cast<int*>(b);
}
} // namespace

TEST(List, IndexErrorsAndOrderOperations)
{
    // The value 1 appears twice on purpose: the list stores pointers, so the two entries remain
    // distinct items.
    int values[4] = {3, 1, 2, 1};
    TList list;
    for (int& v : values)
        list.Add(&v);
    EXPECT_THROW(list.Items(4), EListError);
    EXPECT_THROW(list.Items(-1), EListError);
    EXPECT_THROW(list.Delete(4), EListError);
    EXPECT_THROW(list.Insert(5, nullptr), EListError);
    EXPECT_NO_THROW(list.Insert(4, nullptr)) << "inserting at Count appends";
    // Pack drops the null entry just appended, which takes Count from 5 back to 4 and leaves
    // nothing null for CompareInts to dereference.
    list.Pack();
    EXPECT_EQ(list.Count(), 4);

    // Removal matches the pointer, not the number. A match by value would have found the other 1
    // at index 1.
    EXPECT_EQ(list.Remove(&values[3]), 3);
    EXPECT_EQ(list.Remove(&values[3]), -1);
    // The items now read 3, 1, 2. Exchange gives 2, 1, 3, and Move then takes the 2 from the front
    // to the end, giving 1, 3, 2.
    list.Exchange(0, 2);
    EXPECT_EQ(list.First(), &values[2]);
    list.Move(0, 2);
    EXPECT_EQ(list.Last(), &values[2]);
    list.Sort(CompareInts);
    EXPECT_EQ((std::vector<int>{*static_cast<int*>(list[0]), *static_cast<int*>(list[1]),
                                *static_cast<int*>(list[2])}),
              (std::vector<int>{1, 2, 3}));
    list.Clear();
    EXPECT_THROW(list.First(), EListError);
}

namespace
{
// Counts its live instances, so a test sees which items a list destroyed.
struct TCountedItem
{
    explicit TCountedItem(int value) : Value(value) { ++Alive; }
    ~TCountedItem() { --Alive; }
    // A copy would bypass the counting constructor yet still run the destructor, which would leave
    // Alive too low.
    TCountedItem(const TCountedItem&) = delete;
    TCountedItem& operator=(const TCountedItem&) = delete;

    int Value;
    // Shared by every test that uses this type, so a test has to destroy all its items before it
    // ends or the next one starts with a wrong count.
    static inline int Alive = 0;
};

std::vector<int> ItemValues(const TObjectList<TCountedItem>& list)
{
    std::vector<int> values;
    for (const auto& item : list)
        values.push_back(item->Value);
    return values;
}
} // namespace

TEST(ObjectList, OwnsItsItemsUntilTheyAreDeletedExtractedOrCleared)
{
    // Declared outside the inner block so that the extracted item outlives the list it came from.
    std::unique_ptr<TCountedItem> extracted;
    {
        TObjectList<TCountedItem> list;
        for (int v : {10, 11, 12, 13})
            EXPECT_EQ(list.Add(std::make_unique<TCountedItem>(v)), v - 10);
        EXPECT_EQ(TCountedItem::Alive, 4);
        EXPECT_EQ(list.IndexOf(list.Items(2)), 2);
        EXPECT_EQ(list.IndexOf(nullptr), -1);

        // Deleting index 1 destroys item 11. Extracting index 0 then hands over item 10 without
        // destroying it, so three stay alive and the list holds 12 and 13.
        list.Delete(1);
        EXPECT_EQ(TCountedItem::Alive, 3);
        extracted = list.Extract(0);
        EXPECT_EQ(TCountedItem::Alive, 3) << "an extracted item belongs to the caller";
        EXPECT_EQ(ItemValues(list), (std::vector<int>{12, 13}));
        EXPECT_EQ(list[0]->Value, 12);
        EXPECT_EQ(list.Last()->Value, 13);
    }
    EXPECT_EQ(TCountedItem::Alive, 1) << "the list destroys what it still holds";
    EXPECT_EQ(extracted->Value, 10);
    // Without this reset the extracted item would still be counted when the Clear check below
    // expects zero.
    extracted.reset();

    TObjectList<TCountedItem> list;
    list.Add(std::make_unique<TCountedItem>(1));
    list.Clear();
    EXPECT_EQ(TCountedItem::Alive, 0);
    EXPECT_EQ(list.Count(), 0);
}

TEST(ObjectList, BadIndexesRaiseListErrorsAndChangeNothing)
{
    TObjectList<TCountedItem> list;
    EXPECT_THROW(list.Last(), EListError);
    list.Add(std::make_unique<TCountedItem>(7));
    // With one item in the list, -1 and 1 are the nearest indexes outside the valid range on
    // either side.
    for (int index : {-1, 1})
    {
        EXPECT_THROW(list.Items(index), EListError) << index;
        EXPECT_THROW(list.Delete(index), EListError) << index;
        EXPECT_THROW(list.Extract(index), EListError) << index;
    }
    EXPECT_EQ(ItemValues(list), (std::vector<int>{7}));
}

// One row of the splitting table: the settings, the text to split and the items it must give. The
// name becomes part of the test name, so it has to be unique and made of letters, digits or
// underscores.
struct DelimitedCase
{
    const char* name;
    wchar_t delimiter;
    bool strict;
    const wchar_t* text;
    std::vector<String> items;
};

class DelimitedTextTable : public testing::TestWithParam<DelimitedCase>
{
};

TEST_P(DelimitedTextTable, SplitsLikeThePlatform)
{
    const DelimitedCase& c = GetParam();
    TStringList list;
    list.Delimiter = c.delimiter;
    list.StrictDelimiter = c.strict;
    list.SetDelimitedText(c.text);
    EXPECT_EQ(Items(list), c.items);

    // Joining and splitting again gives the same items.
    TStringList again;
    again.Delimiter = c.delimiter;
    again.StrictDelimiter = c.strict;
    // The joined text need not equal the original input: an unclosed quote or blanks around a
    // delimiter may be written differently. Only the items have to match.
    again.SetDelimitedText(list.DelimitedText());
    EXPECT_EQ(Items(again), c.items);
}

// Without strict mode a blank separates items just as the delimiter does, so "a b,c" gives three
// items, while strict mode keeps the blanks inside them. Inside quotes the delimiter is plain text
// and a doubled quote stands for one. A delimiter at the end adds an empty item, so "a," gives
// two, but empty text gives none.
INSTANTIATE_TEST_SUITE_P(
    Texts, DelimitedTextTable,
    testing::Values(
        DelimitedCase{"Plain", L',', false, L"a,b,c", {L"a", L"b", L"c"}},
        DelimitedCase{"BlanksSeparateUnlessStrict", L',', false, L"a b,c", {L"a", L"b", L"c"}},
        DelimitedCase{"StrictKeepsBlanks", L',', true, L" a b ,c", {L" a b ", L"c"}},
        DelimitedCase{"QuotedWithDelimiter", L',', false, L"\"a,b\",c", {L"a,b", L"c"}},
        DelimitedCase{"DoubledQuote", L',', false, L"\"say \"\"hi\"\"\"", {L"say \"hi\""}},
        DelimitedCase{"EmptyItems", L',', false, L"a,,b", {L"a", L"", L"b"}},
        DelimitedCase{"TrailingDelimiter", L',', false, L"a,", {L"a", L""}},
        DelimitedCase{"BlanksAroundDelimiter", L',', false, L"a , b", {L"a", L"b"}},
        DelimitedCase{"Tab", L'\t', true, L"x\ty z\t", {L"x", L"y z", L""}},
        DelimitedCase{"Semicolon", L';', true, L"1;\"2;3\";4", {L"1", L"2;3", L"4"}},
        DelimitedCase{"UnclosedQuote", L',', false, L"\"abc", {L"abc"}},
        DelimitedCase{"Empty", L',', false, L"", {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(StringList, DelimitedTextQuotesOnlyWhatNeedsIt)
{
    TStringList list;
    list.AddStrings(std::vector<String>{L"plain", L"with blank", L"with,comma", L"q\"uote", L""});
    // The last item is empty and is written as nothing after the final comma. The blank forces
    // quotes here because it would otherwise split the item on reading. In the strict form below
    // it no longer separates, so those quotes go away.
    EXPECT_EQ(list.CommaText(), L"plain,\"with blank\",\"with,comma\",\"q\"\"uote\",");
    list.StrictDelimiter = true;
    EXPECT_EQ(list.DelimitedText(), L"plain,with blank,\"with,comma\",\"q\"\"uote\",");

    TStringList single;
    single.Add(L"");
    // Written as nothing, a single empty item would read back as an empty list, since empty text
    // yields no items. The pair of quotes keeps the two apart.
    EXPECT_EQ(single.CommaText(), L"\"\"") << "a single empty item stays visible";
    single.SetCommaText(single.CommaText());
    EXPECT_EQ(single.Count(), 1);
}

TEST(StringList, CommaTextIgnoresTheDelimiterSettings)
{
    TStringList list;
    list.Delimiter = L';';
    list.StrictDelimiter = true;
    // The comma and the blank split the text although the list is set to a strict semicolon, so
    // "b;c" stays whole. Both settings must be unchanged afterwards.
    list.SetCommaText(L"a b;c,d");
    EXPECT_EQ(Items(list), (std::vector<String>{L"a", L"b;c", L"d"}));
    EXPECT_EQ(list.Delimiter, L';');
    EXPECT_TRUE(list.StrictDelimiter);
}

TEST(StringList, TextSplitsEveryLineBreakAndJoinsWithLf)
{
    TStringList list;
    // CR LF counts as one break, and a lone CR or LF counts as one too. The two CR LF pairs after
    // "d" therefore produce exactly one empty line.
    list.SetText(L"a\r\nb\nc\rd\r\n\r\ne");
    EXPECT_EQ(Items(list), (std::vector<String>{L"a", L"b", L"c", L"d", L"", L"e"}));
    EXPECT_EQ(list.Text(), L"a\nb\nc\nd\n\ne\n");
    list.SetText(L"x\n");
    EXPECT_EQ(list.Count(), 1) << "a final line break adds no empty line";
    // LineBreak changes how lines are joined in Text; the line already stored is untouched.
    list.LineBreak = L"\r\n";
    EXPECT_EQ(list.Text(), L"x\r\n");
}

TEST(StringList, NamesAndValues)
{
    TStringList list;
    // A pair is split at its first equals sign, so "name=a=b" has the value "a=b". A line without
    // one has an empty name.
    list.SetText(L"Width=10\nname=a=b\nnovalue\nWIDTH=20\n");
    EXPECT_EQ(list.IndexOfName(L"width"), 0) << "first one, without regard to case";
    EXPECT_EQ(list.Values(L"NAME"), L"a=b");
    EXPECT_EQ(list.Names(1), L"name");
    EXPECT_EQ(list.Names(2), L"");
    EXPECT_EQ(list.ValueFromIndex(3), L"20");
    EXPECT_EQ(list.Values(L"missing"), L"");
    // Replaces the first matching line whole, including the spelling of the name, so "Width"
    // becomes "width". A name that is not found, such as "new" below, is appended.
    list.SetValues(L"width", L"11");
    EXPECT_EQ(list.Strings(0), L"width=11");
    list.SetValues(L"new", L"1");
    EXPECT_EQ(list.Strings(list.Count() - 1), L"new=1");
    list.SetValues(L"name", L"");
    EXPECT_EQ(list.IndexOfName(L"name"), -1) << "an empty value deletes the pair";
}

TEST(StringList, SortedListsFindAndHandleDuplicates)
{
    TStringList list;
    list.AddStrings(std::vector<String>{L"pear", L"Apple", L"fig"});
    list.SetSorted(true);
    EXPECT_EQ(Items(list), (std::vector<String>{L"Apple", L"fig", L"pear"}));
    // In a sorted list Add picks the position itself: "banana" lands between "Apple" and "fig".
    // "APPLE" then matches an existing item without regard to case and adds nothing.
    EXPECT_EQ(list.Add(L"banana"), 1);
    EXPECT_EQ(list.Add(L"APPLE"), 0) << "dupIgnore returns the existing index";
    EXPECT_EQ(list.Count(), 4);
    int index = -1;
    EXPECT_TRUE(list.Find(L"FIG", index));
    EXPECT_EQ(index, 2);
    // On failure Find still sets the index, to the insertion point: "cherry" belongs after
    // "banana" at 1 and before "fig" at 2.
    EXPECT_FALSE(list.Find(L"cherry", index));
    EXPECT_EQ(index, 2) << "where it would go";
    // A position chosen by the caller could break the order that Find relies on, so a sorted list
    // refuses it.
    EXPECT_THROW(list.Insert(0, L"x"), EListError);

    list.Duplicates = dupError;
    EXPECT_THROW(list.Add(L"pear"), EListError);
    list.Duplicates = dupAccept;
    list.Add(L"pear");
    EXPECT_EQ(list.Count(), 5);

    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf(L"apple"), -1);
    EXPECT_EQ(list.IndexOf(L"Apple"), 0);
}

TEST(StringList, ObjectsTravelWithTheirItems)
{
    // These objects live on the stack, so the list must not own them; deleting them would be
    // undefined behaviour.
    TObject a, b;
    TStringList list;
    list.AddObject(L"b", &b);
    list.AddObject(L"a", &a);
    // Sorting swaps the strings, and each object has to move with its own string: "a" comes first
    // and brings its object along.
    list.Sort();
    EXPECT_EQ(list.Objects(0), &a);
    EXPECT_EQ(list.IndexOfObject(&b), 1);
    list.Exchange(0, 1);
    EXPECT_EQ(list.Objects(0), &b);
    TStringList copy;
    copy.Assign(list);
    EXPECT_EQ(copy.Objects(1), &a);
    EXPECT_THROW(list.Objects(2), EListError);
    EXPECT_THROW(list.SetObjects(-1, nullptr), EListError);
}

TEST(StringList, OwnsObjectsDeletesThem)
{
    // Keeps a reference to the test's counter, which is therefore declared before the list and
    // still exists when the list's destructor deletes the remaining items.
    struct Counted : TObject
    {
        explicit Counted(int& n) : alive(n) { ++alive; }
        ~Counted() override { --alive; }
        int& alive;
    };
    int alive = 0;
    {
        TStringList list;
        list.OwnsObjects = true;
        list.AddObject(L"a", new Counted(alive));
        list.AddObject(L"b", new Counted(alive));
        list.AddObject(L"c", new Counted(alive));
        list.Delete(0);
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);
}

TEST(StringList, OnChangeFiresOncePerUpdateBlock)
{
    TStringList list;
    int changes = 0;
    int changings = 0;
    list.OnChange = [&](TObject* sender)
    {
        EXPECT_EQ(sender, &list);
        ++changes;
    };
    list.OnChanging = [&](TObject*) { ++changings; };
    list.Add(L"a");
    list.SetStrings(0, L"b");
    EXPECT_EQ(changes, 2);
    // Update blocks nest. The Add and the Delete inside them are reported together as the third
    // change, once the second EndUpdate closes the outer block.
    list.BeginUpdate();
    list.BeginUpdate();
    list.Add(L"c");
    list.Delete(0);
    list.EndUpdate();
    EXPECT_EQ(changes, 2) << "nested: nothing until the outermost EndUpdate";
    list.EndUpdate();
    EXPECT_EQ(changes, 3);
    list.SetText(L"x\ny\nz");
    EXPECT_EQ(changes, 4) << "SetText is one change";
    // OnChanging keeps pace with OnChange: one call each for Add, SetStrings, the whole update
    // block and SetText.
    EXPECT_EQ(changings, 4);
}

struct EncodingCase
{
    const char* name;
    TEncoding encoding;
    // The bytes the saved file must start with. For encodings without a byte order mark this holds
    // the first encoded characters instead, so the check still tells the encodings apart.
    std::string bom;
};

class StringListEncodings : public testing::TestWithParam<EncodingCase>
{
};

TEST_P(StringListEncodings, SaveAndLoadRoundTrip)
{
    ScratchFolder folder;
    const String file = folder.File(L"lines.txt");
    TStringList list;
    // These characters all exist in Windows-1252, so even the ANSI row can restore them. The empty
    // last item checks that a trailing blank line survives saving and loading.
    list.AddStrings(std::vector<String>{L"Gr\u00F6\u00DFe", L"\u20AC 5", L""});
    list.SaveToFile(file, GetParam().encoding);

    std::string bytes;
    // Reading the raw bytes checks the file independently of the loader, which could otherwise
    // hide a matching mistake in the writer.
    ASSERT_TRUE(ReadFileBytes(file, bytes));
    EXPECT_EQ(bytes.substr(0, GetParam().bom.size()), GetParam().bom);

    TStringList loaded;
    loaded.LoadFromFile(file);
    EXPECT_EQ(Items(loaded), Items(list));
    EXPECT_EQ(loaded.Encoding(), GetParam().encoding) << "detected from the bytes";
}

// The UTF-16 rows need the s suffix because a plain literal would be cut at its zero byte. The
// Windows-1252 literal is split before "e", which is a hex digit and would otherwise be read as
// part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Encodings, StringListEncodings,
    testing::Values(EncodingCase{"Utf8Bom", TEncoding::UTF8, "\xEF\xBB\xBF"},
                    EncodingCase{"Utf8", TEncoding::UTF8NoBOM, "Gr\xC3\xB6"},
                    EncodingCase{"Utf16LE", TEncoding::Unicode, "\xFF\xFEG\0"s},
                    EncodingCase{"Utf16BE", TEncoding::BigEndianUnicode, "\xFE\xFF\0G"s},
                    EncodingCase{"Windows1252", TEncoding::ANSI,
                                 "Gr\xF6\xDF"
                                 "e\n\x80"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(StringList, LoadingAMissingFileRaises)
{
    TStringList list;
    EXPECT_THROW(list.LoadFromFile(L"/no/such/file.txt"), EFOpenError);
    EXPECT_THROW(list.SaveToFile(L"/no/such/folder/file.txt"), EFCreateError);
}

TEST(StringList, StreamsCarryTheText)
{
    TStringList list;
    list.SetText(L"one\ntwo");
    TMemoryStream stream;
    list.SaveToStream(stream, TEncoding::UTF8);
    // Writing left the position behind the text, so it goes back to the start before loading.
    stream.SetPosition(0);
    TStringList loaded;
    loaded.LoadFromStream(stream);
    EXPECT_EQ(Items(loaded), (std::vector<String>{L"one", L"two"}));
    EXPECT_EQ(loaded.Encoding(), TEncoding::UTF8);
}

TEST(MemoryStream, ReadWriteSeekAndSize)
{
    TMemoryStream stream;
    stream.WriteBuffer("abcdef", 6);
    EXPECT_EQ(stream.Position(), 6);
    // Two back from the end of six bytes is position 4, which leaves exactly "ef" to read.
    EXPECT_EQ(stream.Seek(-2, soEnd), 4);
    char two[2] = {};
    stream.ReadBuffer(two, 2);
    EXPECT_EQ(std::string(two, 2), "ef");
    // ReadBuffer demands the full count and raises when it falls short, whereas Read reports how
    // many bytes it got, here 0.
    EXPECT_THROW(stream.ReadBuffer(two, 1), EReadError) << "nothing left";
    EXPECT_EQ(stream.Read(two, 5), 0);

    // Seeking past the end is allowed. The write at position 8 then makes the size 9 and leaves a
    // gap at bytes 6 and 7.
    EXPECT_EQ(stream.Seek(8, soBeginning), 8);
    stream.WriteBuffer("z", 1);
    EXPECT_EQ(stream.Size(), 9);
    EXPECT_EQ(std::memcmp(stream.Memory(), "abcdef\0\0z", 9), 0) << "a gap is zero filled";
    EXPECT_EQ(stream.Seek(-100, soCurrent), 0) << "not before the start";

    stream.SetSize(3);
    EXPECT_EQ(stream.Size(), 3);
    stream.Seek(0, soEnd);
    // The position was 3, beyond the new size of 1, so it is pulled back to the new end.
    stream.SetSize(1);
    EXPECT_EQ(stream.Position(), 1) << "the position follows a shrink";
    stream.Clear();
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(stream.Position(), 0);
}

TEST(MemoryStream, WritingOverTheEndAndReservedRoom)
{
    TMemoryStream stream;
    stream.SetCapacity(100);
    EXPECT_GE(stream.Capacity(), 100);
    EXPECT_EQ(stream.Size(), 0) << "room is no content";
    stream.WriteBuffer("abcd", 4);
    // Taken after the first write so that the later comparison shows whether the buffer moved.
    const void* memory = stream.Memory();
    stream.SetPosition(2);
    stream.WriteBuffer("XYZ", 3);
    EXPECT_EQ(std::string(static_cast<const char*>(stream.Memory()), 5), "abXYZ")
        << "two bytes overwritten, one appended";
    EXPECT_EQ(stream.Position(), 5);
    EXPECT_EQ(stream.Memory(), memory) << "writing within the room moves no bytes";
    stream.SetCapacity(1);
    EXPECT_EQ(stream.Size(), 5) << "the room never shrinks below the content";
    EXPECT_EQ(std::string(static_cast<const char*>(stream.Memory()), 5), "abXYZ");

    // Shrinking to 1 and growing to 4 brings bytes 1 to 3 back into the content, where "bXY" was
    // stored before.
    stream.SetSize(1);
    stream.SetSize(4);
    EXPECT_EQ(std::memcmp(stream.Memory(), "a\0\0\0", 4), 0) << "regrown bytes are zero, not old";
    stream.SetSize(2);
    // The position lies beyond the size of 2, so writing "q" at 5 pulls bytes 2 to 4 into the
    // content. Byte 4 last held "Z" and must read as zero.
    stream.SetPosition(5);
    stream.WriteBuffer("q", 1);
    EXPECT_EQ(std::memcmp(stream.Memory(), "a\0\0\0\0q", 6), 0) << "so is a gap over old bytes";
}

TEST(MemoryStream, CopyFromAndFiles)
{
    ScratchFolder folder;
    TMemoryStream source;
    source.WriteBuffer("0123456789", 10);
    source.SetPosition(3);

    TMemoryStream part;
    // A positive count copies from the source's current position: four bytes from 3 give "3456"
    // and leave the source at 7.
    EXPECT_EQ(part.CopyFrom(source, 4), 4);
    EXPECT_EQ(std::string(static_cast<const char*>(part.Memory()), 4), "3456");
    TMemoryStream whole;
    // A count of 0 ignores that position and rewinds first, so all ten bytes arrive rather than
    // the last three. The source ends up at its end, which the next check relies on.
    EXPECT_EQ(whole.CopyFrom(source, 0), 10) << "count 0 copies everything from the start";
    EXPECT_THROW(part.CopyFrom(source, 1), EReadError) << "the source is at its end";

    whole.SaveToFile(folder.File(L"w.bin"));
    TMemoryStream loaded;
    loaded.LoadFromFile(folder.File(L"w.bin"));
    EXPECT_EQ(loaded.Size(), 10);
    EXPECT_EQ(loaded.Position(), 0);
    EXPECT_THROW(loaded.LoadFromFile(folder.File(L"missing")), EFOpenError);
}

TEST(FileStream, ModesAndErrors)
{
    ScratchFolder folder;
    const String file = folder.File(L"f.bin");
    {
        TFileStream out(file, fmCreate);
        out.WriteBuffer("hello", 5);
        EXPECT_EQ(out.Size(), 5);
    }
    {
        TFileStream in(file, fmOpenRead | fmShareDenyNone);
        // Zero filled and longer than the content, so the five bytes read are followed by a
        // terminator and can be compared as a string.
        char buffer[8] = {};
        EXPECT_EQ(in.Read(buffer, 8), 5);
        EXPECT_EQ(std::string(buffer), "hello");
        EXPECT_THROW(in.WriteBuffer("x", 1), EWriteError) << "opened for reading only";
    }
    {
        TFileStream rw(file, fmOpenReadWrite);
        // Appending "!" makes six bytes, and SetSize then cuts the file to three. FileSize
        // confirms that on disk after the stream is closed.
        rw.Seek(0, soEnd);
        rw.WriteBuffer("!", 1);
        rw.SetSize(3);
        EXPECT_EQ(rw.Size(), 3);
    }
    EXPECT_EQ(FileSize(file), 3);
    EXPECT_THROW(TFileStream(folder.File(L"missing"), fmOpenRead), EFOpenError);
    // Exclusive creation fails because the file already exists; the same flags succeed for a new
    // name.
    EXPECT_THROW(TFileStream(file, fmCreate | fmCreateExclusive), EFCreateError);
    EXPECT_NO_THROW(TFileStream(folder.File(L"fresh"), fmCreate | fmCreateExclusive));
}

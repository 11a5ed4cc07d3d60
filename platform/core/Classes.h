#pragma once
// The platform's list and stream classes: TList (pointers), TObjectList (owned typed items),
// TStrings/TStringList (texts with an optional object each), TStream with TMemoryStream and
// TFileStream. Bad indexes raise EListError, stream failures EReadError/EWriteError/EFOpenError.

#include "platform/core/Exceptions.h"
#include "platform/core/FileIO.h"
#include "platform/core/Object.h"
#include "platform/core/TextCodec.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// ---- TList -----------------------------------------------------------------------------------

// Returns <0, 0, >0 like the platform's TListSortCompare.
using TListSortCompare = int (*)(void* item1, void* item2);

class TList : public TObject
{
    VX_CLASS(TList, TObject)
public:
    TList() = default;
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;

    int Add(void* item); // returns the new index
    void Insert(int index, void* item);
    void Delete(int index);
    int Remove(void* item);    // removes the first occurrence; its former index or -1
    void* Extract(void* item); // Remove without freeing anything; the item or nullptr
    int IndexOf(void* item) const;
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    void Clear();
    void Pack(); // removes null items
    void Sort(TListSortCompare compare);

    int Count() const { return static_cast<int>(items_.size()); }
    void* Items(int index) const;
    void SetItems(int index, void* item);
    void* First() const { return Items(0); }
    void* Last() const { return Items(Count() - 1); }
    void* operator[](int index) const { return Items(index); }

private:
    void CheckIndex(int index) const;
    std::vector<void*> items_;
};

// ---- TObjectList -----------------------------------------------------------------------------

// A list that owns its items: TList's reading interface (Count, Items, IndexOf) over typed
// pointers, and every item destroyed when it is deleted from the list, when the list is
// cleared and when the list goes. Bad indexes raise EListError, as TList's do.
template <class T> class TObjectList
{
public:
    TObjectList() = default;
    TObjectList(const TObjectList&) = delete;
    TObjectList& operator=(const TObjectList&) = delete;

    int Count() const { return static_cast<int>(items_.size()); }
    T* Items(int index) const { return items_[Checked(index)].get(); }
    T* operator[](int index) const { return Items(index); }
    T* Last() const { return Items(Count() - 1); }
    // The index of the item, -1 when the list does not hold it.
    int IndexOf(const T* item) const
    {
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i].get() == item)
                return static_cast<int>(i);
        return -1;
    }

    // The list owns the item from then on; returns its index.
    int Add(std::unique_ptr<T> item)
    {
        items_.push_back(std::move(item));
        return Count() - 1;
    }
    // Destroys the item at index.
    void Delete(int index) { items_.erase(items_.begin() + Checked(index)); }
    // Removes the item at index and hands it to the caller.
    std::unique_ptr<T> Extract(int index)
    {
        std::unique_ptr<T> item = std::move(items_[Checked(index)]);
        items_.erase(items_.begin() + index);
        return item;
    }
    // Destroys every item.
    void Clear() { items_.clear(); }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    size_t Checked(int index) const
    {
        if (index < 0 || index >= Count())
            ThrowListIndexError(index);
        return static_cast<size_t>(index);
    }

    std::vector<std::unique_ptr<T>> items_;
};

// ---- TStream ---------------------------------------------------------------------------------

enum TSeekOrigin
{
    soBeginning,
    soCurrent,
    soEnd,
};

class TStream : public TObject
{
    VX_CLASS(TStream, TObject)
public:
    // Read and Write return the bytes moved, which may be fewer than asked.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size();
    virtual void SetSize(int64_t newSize) = 0;

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t position) { Seek(position, soBeginning); }
    // The whole count or EReadError / EWriteError.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Copies count bytes from the source's position; count 0 copies the whole source from its
    // start. Returns the bytes copied.
    int64_t CopyFrom(TStream& source, int64_t count);
};

class TMemoryStream : public TStream
{
    VX_CLASS(TMemoryStream, TStream)
public:
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }
    void SetSize(int64_t newSize) override; // new bytes are zero; the position stays in range

    // Room held for the bytes; writing up to it moves no bytes. SetCapacity never shrinks.
    int64_t Capacity() const { return static_cast<int64_t>(data_.capacity()); }
    void SetCapacity(int64_t capacity);
    // Valid until the size or the capacity changes.
    void* Memory() { return data_.data(); }
    const void* Memory() const { return data_.data(); }
    void Clear();
    void LoadFromStream(TStream& stream); // the whole stream from its start; position 0
    void SaveToStream(TStream& stream) const;
    void LoadFromFile(const String& fileName);     // EFOpenError / EReadError
    void SaveToFile(const String& fileName) const; // atomic; EFCreateError

private:
    TBulkBytes data_;
    int64_t position_ = 0;
};

constexpr unsigned fmOpenRead = 0x0000;
constexpr unsigned fmOpenWrite = 0x0001;
constexpr unsigned fmOpenReadWrite = 0x0002;
constexpr unsigned fmShareCompat = 0x0000; // sharing modes are accepted and ignored
constexpr unsigned fmShareExclusive = 0x0010;
constexpr unsigned fmShareDenyWrite = 0x0020;
constexpr unsigned fmShareDenyRead = 0x0030;
constexpr unsigned fmShareDenyNone = 0x0040;
// Create or replace, read and write. A file that exists is replaced as WriteFileAtomic does:
// the stream writes a new file that takes the old one's place when the stream is committed or
// destroyed, so a failed or interrupted write leaves the old contents.
constexpr unsigned fmCreate = 0xFF00;
// With fmCreate: the file must not exist yet and may not be a link (O_EXCL | O_NOFOLLOW); it is
// written where it is.
constexpr unsigned fmCreateExclusive = 0x10000;

// Opening an existing file takes only a regular file and never waits (OpenRegularFile); one
// opened for writing is refused when it is read-only by its mode, also for the superuser.
class TFileStream : public TStream
{
    VX_CLASS(TFileStream, TStream)
public:
    // Throws EFOpenError (opening) or EFCreateError (fmCreate) with the file name and reason.
    TFileStream(const String& fileName, unsigned mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;
    const String& FileName() const { return fileName_; }
    // A stream opened with fmCreate: puts the written file in place now (the destructor does it
    // too, without a word when it fails); EFCreateError naming the file when that fails. Later
    // reads and writes fail.
    void Commit();

private:
    String fileName_;
    int fd_ = -1;
    std::unique_ptr<TAtomicFile> replacing_; // fmCreate: the file that replaces fileName_
};

// ---- TStrings / TStringList ------------------------------------------------------------------

// The platform's abstract string list: storage lives in a subclass (TStringList); everything
// else is built on the few virtual operations, so a control can hold a TStringList and watch
// its OnChange.
class TStrings : public TObject
{
    VX_CLASS(TStrings, TObject)
public:
    TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;

    // Storage operations.
    virtual int Count() const = 0;
    virtual String Strings(int index) const = 0;
    virtual void SetStrings(int index, const String& s) = 0;
    virtual TObject* Objects(int index) const = 0;
    virtual void SetObjects(int index, TObject* object) = 0;
    virtual void Insert(int index, const String& s) = 0;
    virtual void InsertObject(int index, const String& s, TObject* object);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual int Add(const String& s);
    virtual int AddObject(const String& s, TObject* object);
    virtual int IndexOf(const String& s) const;
    virtual void Exchange(int index1, int index2);

    void Move(int curIndex, int newIndex);
    void Append(const String& s) { Add(s); }
    void AddStrings(const TStrings& strings);
    void AddStrings(const std::vector<String>& strings);
    virtual void Assign(const TStrings& source); // texts, objects and delimiter settings
    bool Equals(const TStrings& other) const;
    int IndexOfObject(const TObject* object) const;

    // Name/value pairs "name=value" (NameValueSeparator); names without regard to case.
    int IndexOfName(const String& name) const;
    String Names(int index) const; // "" when the line has no separator
    String Values(const String& name) const;
    void SetValues(const String& name, const String& value); // "" deletes the pair
    String ValueFromIndex(int index) const;

    // Every line followed by LineBreak. SetText splits at CR LF, LF and CR.
    String Text() const;
    void SetText(const String& text);
    // Items separated by Delimiter; an item holding the delimiter, the quote, or (without
    // StrictDelimiter) a blank or control character is quoted, quotes doubled inside.
    String DelimitedText() const;
    void SetDelimitedText(const String& text);
    // DelimitedText with ',' and '"' and without StrictDelimiter, whatever the fields hold.
    String CommaText() const;
    void SetCommaText(const String& text);

    // BeginUpdate/EndUpdate nest; change notifications are held back until the outermost
    // EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

    // Without an encoding the bytes choose it (BOM, valid UTF-8, else Windows-1252); saving
    // without one writes UTF-8 without BOM. Line ends CR LF and LF are read alike.
    void LoadFromFile(const String& fileName); // EFOpenError
    void LoadFromFile(const String& fileName, TEncoding encoding);
    void SaveToFile(const String& fileName) const; // atomic; EFCreateError
    void SaveToFile(const String& fileName, TEncoding encoding) const;
    void LoadFromStream(TStream& stream);
    void LoadFromStream(TStream& stream, TEncoding encoding);
    void SaveToStream(TStream& stream) const;
    void SaveToStream(TStream& stream, TEncoding encoding) const;
    TEncoding Encoding() const { return encoding_; } // of the last load

    std::vector<String> ToVector() const;

    wchar_t Delimiter = L',';
    wchar_t QuoteChar = L'"';
    wchar_t NameValueSeparator = L'=';
    bool StrictDelimiter = false;
    String LineBreak = L"\n";

protected:
    // Called with true at the first BeginUpdate and false at the last EndUpdate.
    virtual void SetUpdateState(bool /*updating*/) {}
    // How this list compares texts (IndexOf, IndexOfName); TStringList honours CaseSensitive.
    virtual int CompareStrings(const String& a, const String& b) const;
    void LoadFromBytes(const std::string& bytes, const TEncoding* encoding);

private:
    String JoinDelimited(wchar_t delimiter, wchar_t quote, bool strict) const;
    void SplitDelimited(const String& text, wchar_t delimiter, wchar_t quote, bool strict);
    int updateCount_ = 0;
    TEncoding encoding_ = TEncoding::UTF8NoBOM;
};

enum TDuplicates
{
    dupIgnore,
    dupAccept,
    dupError,
};

class TStringList : public TStrings
{
    VX_CLASS(TStringList, TStrings)
public:
    TStringList() = default;
    ~TStringList() override;

    int Count() const override { return static_cast<int>(items_.size()); }
    String Strings(int index) const override;
    void SetStrings(int index, const String& s) override;
    TObject* Objects(int index) const override;
    void SetObjects(int index, TObject* object) override;
    void Insert(int index, const String& s) override;
    void InsertObject(int index, const String& s, TObject* object) override;
    void Delete(int index) override;
    void Clear() override;
    int Add(const String& s) override;
    int AddObject(const String& s, TObject* object) override;
    int IndexOf(const String& s) const override;
    void Exchange(int index1, int index2) override;
    void Assign(const TStrings& source) override;

    // Binary search of a sorted list: true when found; index is the match or where s belongs.
    bool Find(const String& s, int& index) const;
    void Sort();
    void CustomSort(const std::function<int(TStringList& list, int index1, int index2)>& compare);
    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool caseSensitive);

    TDuplicates Duplicates = dupIgnore; // only for sorted lists, as on the platform
    // With OwnsObjects the list deletes the objects of the items it deletes or clears.
    bool OwnsObjects = false;
    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    void SetUpdateState(bool updating) override;
    int CompareStrings(const String& a, const String& b) const override;

private:
    struct Item
    {
        String text;
        TObject* object = nullptr;
    };
    void CheckIndex(int index) const;
    void Changing();
    void Changed();
    void InsertItem(int index, const String& s, TObject* object);
    void SortItems();

    std::vector<Item> items_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
};

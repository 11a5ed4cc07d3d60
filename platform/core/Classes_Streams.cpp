// TList and the streams: memory buffers and POSIX file descriptors.

#include "platform/core/Classes.h"
#include "platform/core/FileIO.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
// Implements a bounds-checked pointer list and streams over memory and POSIX descriptors. The base
// stream builds its helpers on the virtual Read, Write, Seek and Size, and turns a short transfer
// into an exception. The memory stream keeps its bytes and a position that may lie past the end. A
// file stream opened to replace a file borrows its descriptor from a TAtomicFile, so the bytes
// take the final name only at Commit or destruction; otherwise it owns the descriptor.
String ErrnoText()
{
    return FromUtf8(std::strerror(errno));
}
} // namespace

// ---- TList ----

void TList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        ThrowListIndexError(index);
}

int TList::Add(void* item)
{
    items_.push_back(item);
    return Count() - 1;
}

void TList::Insert(int index, void* item)
{
    // Count itself is valid here, which CheckIndex would refuse: with 3 items, index 3 appends.
    if (index < 0 || index > Count())
        ThrowListIndexError(index);
    items_.insert(items_.begin() + index, item);
}

void TList::Delete(int index)
{
    CheckIndex(index);
    items_.erase(items_.begin() + index);
}

int TList::Remove(void* item)
{
    const int index = IndexOf(item);
    if (index >= 0)
        Delete(index);
    return index;
}

void* TList::Extract(void* item)
{
    // A null item gives nullptr whether or not it was in the list.
    return Remove(item) >= 0 ? item : nullptr;
}

int TList::IndexOf(void* item) const
{
    const auto found = std::find(items_.begin(), items_.end(), item);
    return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

void TList::Exchange(int index1, int index2)
{
    // Both indexes are checked before the swap, so a bad one leaves the list as it was.
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(items_[static_cast<size_t>(index1)], items_[static_cast<size_t>(index2)]);
}

void TList::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    void* item = items_[static_cast<size_t>(curIndex)];
    items_.erase(items_.begin() + curIndex);
    // newIndex is the item's place in the finished list: moving 0 to 2 in A B C D leaves B C D,
    // then gives B C A D.
    items_.insert(items_.begin() + newIndex, item);
}

void TList::Clear()
{
    items_.clear();
}

void TList::Pack()
{
    items_.erase(std::remove(items_.begin(), items_.end(), nullptr), items_.end());
}

void TList::Sort(TListSortCompare compare)
{
    // Stable, so equal items keep their order on every run.
    std::stable_sort(items_.begin(), items_.end(),
                     [compare](void* a, void* b) { return compare(a, b) < 0; });
}

void* TList::Items(int index) const
{
    CheckIndex(index);
    return items_[static_cast<size_t>(index)];
}

void TList::SetItems(int index, void* item)
{
    CheckIndex(index);
    items_[static_cast<size_t>(index)] = item;
}

// ---- TStream ----

int64_t TStream::Size()
{
    // Measuring moves the position to the end, so the old one is kept and restored.
    const int64_t position = Seek(0, soCurrent);
    const int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    // One Read call must deliver the whole count. A short read raises after the position may have
    // moved; count 0 never touches the buffer.
    if (count < 0 || (count > 0 && Read(buffer, count) != count))
        throw EReadError(L"Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count < 0 || (count > 0 && Write(buffer, count) != count))
        throw EWriteError(L"Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    if (count == 0)
    {
        source.SetPosition(0);
        count = source.Size();
    }
    // At most 64 KiB are held at once: 150000 bytes go as 65536, 65536 and 18928. An empty source
    // gives an empty buffer and the loop does not run.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, 1 << 16)));
    int64_t copied = 0;
    while (copied < count)
    {
        const int64_t chunk =
            std::min<int64_t>(count - copied, static_cast<int64_t>(buffer.size()));
        // Both calls move the whole chunk or throw, so copied stays exact; chunks written before
        // an exception remain in this stream.
        source.ReadBuffer(buffer.data(), chunk);
        WriteBuffer(buffer.data(), chunk);
        copied += chunk;
    }
    return copied;
}

// ---- TMemoryStream ----

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    // The position may be past the end; the floor of 0 then makes the read return 0 and keeps the
    // clamp's bounds in order.
    const int64_t available = std::max<int64_t>(0, Size() - position_);
    const int64_t n = std::clamp<int64_t>(count, 0, available);
    if (n > 0)
        std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    // Once the gap is filled the position equals the size, and the rest is a plain append.
    if (position_ > Size())
        TMemoryStream::SetSize(position_); // the gap reads as zeros
    // Bytes over the old end are appended, not zero-filled first and then overwritten.
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    // With size 10, position 8 and count 5, 2 bytes overwrite and 3 are appended from bytes + 2 at
    // offset 10; the position ends at 13.
    const int64_t overwritten = std::min(count, Size() - position_);
    if (overwritten > 0)
        std::memcpy(data_.data() + position_, bytes, static_cast<size_t>(overwritten));
    // resize leaves the new bytes unset (the allocator's default construction), so the tail
    // is one block copy rather than a copy byte by byte through the allocator.
    const size_t end = data_.size();
    const auto appended = static_cast<size_t>(count - std::max<int64_t>(overwritten, 0));
    if (appended > 0)
    {
        data_.resize(end + appended);
        std::memcpy(data_.data() + end, bytes + (count - static_cast<int64_t>(appended)), appended);
    }
    position_ += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? position_ : Size();
    // A position past the end is allowed (a later write fills the gap with zeros), before the
    // start is not.
    position_ = std::max<int64_t>(0, base + offset);
    return position_;
}

void TMemoryStream::SetSize(int64_t newSize)
{
    const size_t oldSize = data_.size();
    data_.resize(static_cast<size_t>(std::max<int64_t>(0, newSize)));
    if (data_.size() > oldSize) // the buffer leaves new bytes uninitialised
        std::fill(data_.begin() + static_cast<ptrdiff_t>(oldSize), data_.end(), uint8_t(0));
    // Shrinking from 10 to 4 bytes with the position at 7 moves it to 4; growing leaves it alone.
    position_ = std::min(position_, Size());
}

void TMemoryStream::SetCapacity(int64_t capacity)
{
    data_.reserve(static_cast<size_t>(std::max<int64_t>(0, capacity)));
}

void TMemoryStream::Clear()
{
    data_.clear();
    // clear alone keeps the capacity; this asks the vector to give the memory back too.
    data_.shrink_to_fit();
    position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream)
{
    stream.SetPosition(0);
    const int64_t size = stream.Size();
    // Reading into a separate buffer keeps the old contents when the read throws, at the cost of
    // holding both for a while.
    TBulkBytes data(static_cast<size_t>(size));
    stream.ReadBuffer(data.data(), size);
    data_ = std::move(data);
    position_ = 0;
}

void TMemoryStream::SaveToStream(TStream& stream) const
{
    // Writes from the first byte whatever position_ is, and leaves position_ unchanged.
    stream.WriteBuffer(data_.data(), static_cast<int64_t>(data_.size()));
}

void TMemoryStream::LoadFromFile(const String& fileName)
{
    TBulkBytes bytes;
    if (!ReadFileBytes(fileName, bytes))
    {
        // Saved at once, because building the message may change errno.
        const int error = errno;
        throw EFOpenError(L"Cannot open file \"" + fileName + L"\". " + FileFaultText(error));
    }
    data_ = std::move(bytes);
    position_ = 0;
}

void TMemoryStream::SaveToFile(const String& fileName) const
{
    SaveFileAtomic(fileName,
                   std::string_view(reinterpret_cast<const char*>(data_.data()), data_.size()));
}

// ---- TFileStream ----

TFileStream::TFileStream(const String& fileName, unsigned mode) : fileName_(fileName)
{
    // fmCreate is several bits, so all of them must be set. fmCreateExclusive lies outside them
    // and counts only together with fmCreate.
    const bool create = (mode & fmCreate) == fmCreate;
    if (create && !(mode & fmCreateExclusive))
    {
        replacing_ = std::make_unique<TAtomicFile>();
        if (!replacing_->Open(fileName))
            throw EFCreateError(L"Cannot create file \"" + fileName + L"\". " + ErrnoText());
        // Borrowed: replacing_ stays responsible for this descriptor, and the destructor does not
        // close it while replacing_ is set.
        fd_ = replacing_->Descriptor();
        return;
    }
    if (create)
    {
        fd_ = ::open(ToFileName(fileName).c_str(),
                     O_CLOEXEC | O_RDWR | O_CREAT | O_TRUNC | O_EXCL | O_NOFOLLOW, 0600);
        if (fd_ < 0)
            throw EFCreateError(L"Cannot create file \"" + fileName + L"\". " + ErrnoText());
        return;
    }
    // The sharing bits start at 0x10, so the low two bits hold the access alone.
    const unsigned access = mode & 0x3;
    fd_ = OpenRegularFile(fileName, access == fmOpenWrite       ? O_WRONLY
                                    : access == fmOpenReadWrite ? O_RDWR
                                                                : O_RDONLY);
    struct stat st = {};
    // fstat asks about the file actually opened, not whatever the name leads to by now. The
    // descriptor is closed here because a constructor that throws runs no destructor.
    if (fd_ >= 0 && access != fmOpenRead && ::fstat(fd_, &st) == 0 && IsReadOnlyMode(st.st_mode))
    {
        ::close(std::exchange(fd_, -1));
        // Set after close, which may change errno; the throw below reads it.
        errno = EACCES; // the superuser could write it, but the file says it is read-only
    }
    if (fd_ < 0)
        throw EFOpenError(L"Cannot open file \"" + fileName + L"\". " + FileFaultText(errno));
}

TFileStream::~TFileStream()
{
    // After an explicit Commit, replacing_ is empty and fd_ is -1, so neither branch runs.
    if (replacing_)
        replacing_->Commit(); // the old file stays when this fails; Commit reports it
    else if (fd_ >= 0)
        ::close(fd_);
}

void TFileStream::Commit()
{
    if (!replacing_)
        return;
    // Cleared even if the commit fails, so later calls get an invalid descriptor instead of a
    // number the system may have reused.
    fd_ = -1;
    const bool committed = replacing_->Commit();
    replacing_.reset(); // keeps errno
    if (!committed)
        throw EFCreateError(L"Cannot create file \"" + fileName_ + L"\". " + ErrnoText());
}

namespace
{
// Repeats a read or write until count bytes moved, the end, or an error.
template <typename Buffer, typename Call> int64_t Transfer(Buffer* buffer, int64_t count, Call call)
{
    int64_t done = 0;
    while (done < count)
    {
        // A single call may move less than asked: of 100 bytes, 60 may go first, and the next call
        // asks for 40 at offset 60.
        const ssize_t n = call(buffer + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        // The end and an error both stop the loop, so the caller sees a short count, never a
        // negative one.
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}
} // namespace

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    return Transfer(static_cast<char*>(buffer), count,
                    [this](char* at, size_t n) { return ::read(fd_, at, n); });
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    return Transfer(static_cast<const char*>(buffer), count,
                    [this](const char* at, size_t n) { return ::write(fd_, at, n); });
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    // A target before the start fails with -1 and leaves the position, where the memory stream
    // would stop at 0.
    const off_t position = ::lseek(fd_, static_cast<off_t>(offset), whence);
    return position < 0 ? -1 : static_cast<int64_t>(position);
}

void TFileStream::SetSize(int64_t newSize)
{
    if (newSize < 0 || ::ftruncate(fd_, static_cast<off_t>(newSize)) != 0)
        throw EStreamError(L"Cannot set the size of \"" + fileName_ + L"\". " + ErrnoText());
    // ftruncate does not move the position. Left at 100 in a file cut to 40, the next write would
    // leave a gap of zeros, so it is pulled back to 40.
    if (Position() > newSize)
        SetPosition(newSize);
}

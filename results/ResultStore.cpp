#include "results/ResultStore.h"

#include "platform/core/FileIO.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TextCodec.h"
#include "results/TabFields.h"
#include "support/Language.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <unistd.h>

namespace
{

std::unique_ptr<TResultItem> FreshItem(int32_t kind)
{
    auto item = std::make_unique<TResultItem>();
    item->Kind = kind;
    item->Decimals = 1;
    return item;
}

template <typename Member>
String JoinedFields(const std::vector<std::unique_ptr<TResultItem>>& items, Member member)
{
    String line;
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (i > 0)
            line += L'\t';
        line += TabFieldText((*items[i]).*member);
    }
    return line;
}

// The first line of a text file as the header check sees it.
struct TFirstLine
{
    std::string Text; // after a byte order mark, without the line end
    bool CrLf = false;
};

// The first line of an open file, read no further than the longest line that can equal
// header (a byte order mark and CR LF included): a longer one cannot match, however long it
// is. False, with errno set, when the file cannot be read.
bool ReadFirstLine(int fd, std::string_view header, TFirstLine& first)
{
    std::string& line = first.Text;
    line.resize(Utf8ByteOrderMark.size() + header.size() + 2);
    size_t done = 0;
    while (done < line.size())
    {
        const ssize_t n =
            ::pread(fd, line.data() + done, line.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    const size_t end = line.find('\n');
    line.resize(std::min(done, end));
    if (!line.empty() && line.back() == '\r')
    {
        line.pop_back();
        first.CrLf = end != std::string::npos;
    }
    if (line.starts_with(Utf8ByteOrderMark))
        line.erase(0, Utf8ByteOrderMark.size());
    return true;
}

// Lines that end in LF, ending in CR LF; their fields hold no CR or LF of their own.
std::string WithCrLf(std::string_view lines)
{
    std::string converted;
    converted.reserve(lines.size() + static_cast<size_t>(std::ranges::count(lines, '\n')));
    for (const char c : lines)
    {
        if (c == '\n')
            converted += '\r';
        converted += c;
    }
    return converted;
}

} // namespace

TResult::TResult() = default;

TResult::~TResult()
{
    Clear();
    CloseExcel();
}

void TResult::AddString(const String& name, const String& text)
{
    auto item = FreshItem(ResultKindString);
    item->Text = text;
    AddItem(std::move(item), name);
}

void TResult::AddInt(const String& name, int value)
{
    auto item = FreshItem(ResultKindInt);
    item->IntValue = value;
    item->Text = IntToStr(value);
    AddItem(std::move(item), name);
}

void TResult::AddDouble(const String& name, double value)
{
    auto item = FreshItem(ResultKindDouble);
    item->DoubleValue = value;
    item->Text = FloatToStr(value, FormatSettings);
    AddItem(std::move(item), name);
}

bool TResult::AddItem(std::unique_ptr<TResultItem> item, const String& name)
{
    item->Name = name;
    item->Caption = name;
    if (TResultItem* existing = Find(name))
    {
        // Display attributes and position stay: a layout step registers items before values.
        existing->Kind = item->Kind;
        existing->Name = item->Name;
        existing->Text = item->Text;
        existing->DoubleValue = item->DoubleValue;
        existing->IntValue = item->IntValue;
        return false;
    }
    Items.push_back(std::move(item));
    return true;
}

bool TResult::Exists(const String& name) const
{
    return Find(name) != nullptr;
}

bool TResult::HasItem(const TResultItem* item) const
{
    return item != nullptr && Exists(item->Name);
}

TResultItem* TResult::Find(const String& name) const
{
    for (const auto& item : Items)
        if (item->Name == name)
            return item.get();
    return nullptr;
}

String TResult::GetString(const String& name) const
{
    const TResultItem* item = Find(name);
    return item != nullptr ? item->Text : String();
}

double TResult::GetDouble(const String& name) const
{
    const TResultItem* item = Find(name);
    if (item == nullptr)
        return 0.0;
    if (item->Kind != ResultKindDouble)
    {
        ShowMessage(L"Internal error: Result " + name + L" is no double");
        return 0.0;
    }
    return item->DoubleValue;
}

int TResult::GetInt(const String& name) const
{
    const TResultItem* item = Find(name);
    if (item == nullptr)
        return 0;
    if (item->Kind != ResultKindInt)
    {
        ShowMessage(L"Internal error #233: Result '" + name + L"' is no int");
        return 0;
    }
    return item->IntValue;
}

TResultItem* TResult::Item(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return Items[static_cast<size_t>(index)].get();
}

int TResult::MaxGridRow() const
{
    int maxRow = -1;
    for (const auto& item : Items)
        maxRow = std::max(maxRow, static_cast<int>(item->GridRow));
    return maxRow;
}

void TResult::Clear()
{
    Items.clear();
}

bool TResult::SaveToFile(const String& fileName)
{
    return SaveLinesToFile(fileName, TextLine());
}

std::string TResult::TextLine() const
{
    return Items.empty() ? std::string() : ToUtf8(JoinedFields(Items, &TResultItem::Text)) + '\n';
}

bool TResult::SaveLinesToFile(const String& fileName, std::string_view lines)
{
    LastSaveFault.clear();
    const std::string header = ToUtf8(JoinedFields(Items, &TResultItem::Name));
    bool otherColumns = false;
    // Decided under the append's lock, so two programs starting a file give it one header, and
    // the lines go in with the line end of the file's header.
    const auto headerFirst = [&](int file, off_t size, std::string_view bytes, TAppendStart& start)
    {
        if (IsEmptyTextFile(file, size))
        {
            start.Prefix = header + '\n';
            return true;
        }
        // A header we may not read cannot be compared.
        if (file < 0)
        {
            errno = EACCES;
            return false;
        }
        TFirstLine first;
        if (!ReadFirstLine(file, header, first))
            return false;
        otherColumns = first.Text != header;
        if (first.CrLf)
            start.Bytes = WithCrLf(bytes);
        return !otherColumns;
    };
    if (AppendFileBytes(fileName, lines,
                        Items.empty() ? TAppendCheck() : TAppendCheck(headerFirst)))
        return true;
    LastSaveFault = otherColumns ? MessageLabelText(&TFormLanguage::LFileOtherColumns)
                                 : FileFaultReason(fileName, errno);
    return false;
}

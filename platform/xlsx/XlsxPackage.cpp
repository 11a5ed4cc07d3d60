#include "platform/xlsx/XlsxPackage.h"

#include "platform/core/FileIO.h"

#include <memory>
#include <zip.h>

namespace
{

// No part of a result workbook comes near this; a larger one is a damaged or hostile file.
constexpr zip_uint64_t MaxPartBytes = zip_uint64_t{1} << 30;

struct ZipCloser
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
struct ZipSourceFreer
{
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

[[noreturn]] void Fail(const String& what, zip_error_t* error)
{
    const String reason = FromUtf8(zip_error_strerror(error));
    zip_error_fini(error);
    throw EXlsxError(what + L": " + reason);
}

std::string ReadPart(zip_t* archive, zip_uint64_t index, const String& fileName)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
        throw EXlsxError(fileName + L": unreadable entry");
    if (stat.size > MaxPartBytes)
        throw EXlsxError(fileName + L": entry too large");
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive, index, 0));
    if (!file)
        throw EXlsxError(fileName + L": " + FromUtf8(zip_strerror(archive)));
    std::string bytes(static_cast<size_t>(stat.size), '\0');
    if (zip_fread(file.get(), bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
        throw EXlsxError(fileName + L": damaged entry " + FromUtf8(stat.name));
    return bytes;
}

} // namespace

TXlsxPackage TXlsxPackage::Read(const String& fileName)
{
    std::string fileBytes;
    if (!ReadFileBytes(fileName, fileBytes))
        throw EXlsxError(fileName + L": cannot be read");
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, ZipSourceFreer> source(
        zip_source_buffer_create(fileBytes.data(), fileBytes.size(), 0, &error));
    if (!source)
        Fail(fileName, &error);
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open_from_source(source.get(), ZIP_RDONLY, &error));
    if (!archive)
        Fail(fileName, &error);
    source.release(); // the archive owns it now
    zip_error_fini(&error);

    TXlsxPackage package;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i)
    {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(archive.get(), index, 0);
        if (name == nullptr)
            throw EXlsxError(fileName + L": unreadable entry name");
        if (std::string_view(name).ends_with('/'))
            continue;
        package.Add(name, ReadPart(archive.get(), index, fileName));
    }
    return package;
}

std::string TXlsxPackage::ZipBytes() const
{
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, ZipSourceFreer> target(
        zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!target)
        Fail(L"zip", &error);
    zip_source_keep(target.get()); // stays ours after the archive closes
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open_from_source(target.get(), ZIP_TRUNCATE, &error));
    if (!archive)
    {
        zip_source_free(target.get());
        Fail(L"zip", &error);
    }
    zip_error_fini(&error);
    for (const TXlsxPart& part : parts_)
    {
        zip_source_t* data =
            zip_source_buffer(archive.get(), part.Bytes.data(), part.Bytes.size(), 0);
        if (data == nullptr ||
            zip_file_add(archive.get(), part.Name.c_str(), data, ZIP_FL_ENC_UTF_8) < 0)
        {
            zip_source_free(data);
            throw EXlsxError(L"zip: " + FromUtf8(zip_strerror(archive.get())));
        }
    }
    if (zip_close(archive.get()) != 0)
        throw EXlsxError(L"zip: " + FromUtf8(zip_strerror(archive.get())));
    archive.release();

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(target.get(), &stat) != 0 || zip_source_open(target.get()) != 0)
        throw EXlsxError(L"zip: cannot read the written package");
    std::string bytes(static_cast<size_t>(stat.size), '\0');
    const zip_int64_t read = zip_source_read(target.get(), bytes.data(), stat.size);
    zip_source_close(target.get());
    if (read != static_cast<zip_int64_t>(stat.size))
        throw EXlsxError(L"zip: cannot read the written package");
    return bytes;
}

TXlsxPart* TXlsxPackage::Find(std::string_view name)
{
    for (TXlsxPart& part : parts_)
        if (part.Name == name)
            return &part;
    return nullptr;
}

const TXlsxPart* TXlsxPackage::Find(std::string_view name) const
{
    return const_cast<TXlsxPackage*>(this)->Find(name);
}

void TXlsxPackage::Add(std::string name, std::string bytes)
{
    parts_.push_back({std::move(name), std::move(bytes)});
}

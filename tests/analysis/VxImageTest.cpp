/*
 * Checks loading of pictures into a TImage from a file name or a stream, the message shown when
 * that fails, and the scaling, drawing, filling, backup and saving that follow. Loading happens in
 * the TVxImage constructor, so a test builds a control, builds the image on it and then reads back
 * three things: the control's bitmap, the image's fields and the messages recorded in Boxes. Tests
 * that expect one message rely on Boxes holding none when they start. Drawing tests count coloured
 * pixels over the whole bitmap, so stray pixels fail them as surely as absent ones.
 */
#include "analysis/VxImage.h"

#include "analysis/ContourPoints.h"
#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"
#include "tests/analysis/PictureTestSupport.h"
#include "tests/imaging/CaseName.h"
#include "tests/testing/ScratchFolder.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace
{

// Its three channels differ from each other and from white, so swapped channels or an untouched
// pixel never compare equal to it.
constexpr TColor Ink = 0x123456;

// A white pf24bit bitmap of the size, saved as a BMP stream.
std::unique_ptr<TMemoryStream> WhiteBmpStream(int width, int height, TPixelFormat format = pf24bit)
{
    // No pixel is drawn here; the white is that of a freshly sized bitmap. The stream is handed
    // back without a rewind, which suits a loader that reads from the start.
    TBitmap bitmap;
    bitmap.SetPixelFormat(format);
    bitmap.SetSize(width, height);
    auto stream = std::make_unique<TMemoryStream>();
    bitmap.SaveToStream(*stream);
    return stream;
}

// Compares exactly and walks the bitmap's own size, not the control's. A matching total plus a few
// probed positions pins down a shape without listing each of its pixels.
int CountColour(TImage& control, TColor colour)
{
    int count = 0;
    TBitmap* bitmap = control.Picture()->Bitmap();
    for (int y = 0; y < bitmap->Height(); ++y)
        for (int x = 0; x < bitmap->Width(); ++x)
            count += bitmap->PixelColor(x, y) == colour;
    return count;
}

// Returns the largest difference among the three low bytes: 0x102030 against 0x122130 gives 0, 1
// and 2, so 2. Both bytes are cast to int before the subtraction so that a negative difference
// stays small for std::abs. Bits 24 and above are ignored.
int ChannelDistance(TColor a, TColor b)
{
    int largest = 0;
    for (int shift = 0; shift < 24; shift += 8)
        largest = std::max(largest, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return largest;
}

// ---- Loading every format --------------------------------------------------------------------

struct TFormatCase
{
    std::string Name;
    std::string File;
    std::string Twin; // a 24-bit BMP of the same pixels
    int Tolerance;    // per channel, for lossy formats
};

// WithParamInterface adds only the parameter. TestWithParam would bring in testing::Test a second
// time, beside the one TPictureTest already has.
class VxImageFormats : public TPictureTest, public testing::WithParamInterface<TFormatCase>
{
};

TEST_P(VxImageFormats, LoadsTo24BitPixelsOfItsBmpTwin)
{
    const TFormatCase& c = GetParam();
    auto control = MakeControl(10, 6);
    auto twinControl = MakeControl(10, 6);
    // Both pictures pass through the same loader, so an error common to both would not show here;
    // FirstPixelsOfTheTwinAreTheColoursDrawn pins the absolute colours.
    TVxImage image(control.get(), 1, PictureData(c.File));
    TVxImage twin(twinControl.get(), 1, PictureData(c.Twin));

    ASSERT_FALSE(image.LoadFailed);
    ASSERT_FALSE(twin.LoadFailed);
    EXPECT_TRUE(Boxes.Shown().empty());
    TBitmap* bitmap = control->Picture()->Bitmap();
    // A file ends up in 24 bits whatever depth it was stored in, whereas a stream keeps its own
    // format (see StreamKeepsItsPixelFormatAndIsReadFromTheStart).
    EXPECT_EQ(bitmap->PixelFormat(), pf24bit);
    // The size is asserted, not just expected, because the pixel loop below runs over a fixed 5 by
    // 3.
    ASSERT_EQ(image.PictureWidth, 5);
    ASSERT_EQ(image.PictureHeight, 3);
    // The factor is picture size over control size: 5 / 10 and 3 / 6.
    EXPECT_DOUBLE_EQ(image.FactorX, 0.5);
    EXPECT_DOUBLE_EQ(image.FactorY, 0.5);
    EXPECT_EQ(image.Backup->Size(), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_LE(ChannelDistance(PixelOf(*control, x, y), PixelOf(*twinControl, x, y)),
                      c.Tolerance)
                << "pixel " << x << "," << y;
}

// The JPEG has a twin of its own, since lossy coding changes the pixels, and a small tolerance on
// top. The names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, VxImageFormats,
    testing::Values(TFormatCase{"Png", "five.png", "five.bmp", 0},
                    TFormatCase{"Tiff", "five.tif", "five.bmp", 0},
                    TFormatCase{"Gif", "five.gif", "five.bmp", 0},
                    TFormatCase{"Jpeg", "five.jpg", "five-jpg.bmp", 2},
                    TFormatCase{"Bmp8Bit", "five-8bit.bmp", "five.bmp", 0},
                    TFormatCase{"Bmp32Bit", "five-32bit.bmp", "five.bmp", 0},
                    // 5 and 6 bits per channel: at most one step of the coarser channel
                    TFormatCase{"Bmp16Bit", "five-565.bmp", "five.bmp", 8},
                    TFormatCase{"Bmp1Bit", "bw-1bit.bmp", "bw.bmp", 0}),
    TCaseName());

TEST_F(TPictureTest, FirstPixelsOfTheTwinAreTheColoursDrawn)
{
    // Guards the twins themselves: top-left red, then green, blue; bottom-right grey 60.
    auto control = MakeControl(5, 3);
    TVxImage image(control.get(), 1, PictureData("five.bmp"));
    // A TColor holds red in its lowest byte and blue in its third, so 0x0000FF is red and 0xFF0000
    // is blue. Grey 60 is 0x3C in each channel.
    EXPECT_EQ(PixelOf(*control, 0, 0), TColor(0x0000FF));
    EXPECT_EQ(PixelOf(*control, 1, 0), TColor(0x00FF00));
    EXPECT_EQ(PixelOf(*control, 2, 0), TColor(0xFF0000));
    EXPECT_EQ(PixelOf(*control, 4, 2), TColor(0x3C3C3C));
}

// ---- Failed loads ----------------------------------------------------------------------------

TEST_F(TPictureTest, MissingFileIsReportedAndLeavesTheOwnerAlone)
{
    auto control = MakeControl(10, 10);
    // Puts a picture 5 pixels wide into the control first; the width checked at the end shows that
    // the failed load did not replace or clear it.
    TVxImage before(control.get(), 1, PictureData("five.bmp"));
    const String missing = PictureData("no-such-picture.png");

    TVxImage image(control.get(), 1, missing);

    EXPECT_TRUE(image.LoadFailed);
    EXPECT_EQ(image.PictureWidth, 0);
    EXPECT_EQ(image.PictureHeight, 0);
    EXPECT_EQ(image.FactorX, 0.0);
    EXPECT_EQ(image.FactorY, 0.0);
    // Asserted because the next line indexes the first message.
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    EXPECT_EQ(Boxes.Shown()[0].Text, L"Bild " + missing + L" nicht gefunden.");
    EXPECT_EQ(control->Picture()->Width(), 5);
}

TEST_F(TPictureTest, EmptyFileNameFailsSilently)
{
    auto control = MakeControl(10, 10);
    // An empty name also counts as a failed load, but unlike a missing file it shows no message.
    TVxImage image(control.get(), 1, String());
    EXPECT_TRUE(image.LoadFailed);
    EXPECT_TRUE(Boxes.Shown().empty());
}

// A file that cannot be loaded, made in a scratch folder, and the one message that names it and
// what is wrong with it.
struct TFaultCase
{
    std::string Name;
    // A plain function pointer, so the lambdas in the table must not capture anything. Their auto
    // parameter becomes std::filesystem::path on conversion.
    void (*Make)(const std::filesystem::path& file);
    // Only the start of the message is compared, so an entry may stop where the wording of a
    // decoder begins, as TruncatedPng does.
    std::wstring Expected; // "%s" stands for the file's name
};

void CopyOf(const char* data, const std::filesystem::path& file)
{
    // The copy takes the name the test chose, x.bmp, even when the data is a PNG. Expecting "PNG
    // picture" for such a file means that the content decides the format, not the extension.
    std::filesystem::copy_file(ToUtf8(PictureData(data)), file);
}

// The last entry writes a ten-byte TIFF: the mark "II*" and a zero, then the directory offset 0x40
// = 64 in little-endian order, then two more zeros. The explicit length 10 is needed because the
// text contains zero bytes, at which a plain C string would end.
const TFaultCase FaultCases[] = {
    {"Folder", [](const auto& file) { std::filesystem::create_directory(file); },
     L"%s ist ein Ordner und kein Bild."},
    {"LinkLoop",
     [](const auto& file)
     {
         // x.bmp points to x.bmp-b and that one back to x.bmp. Both targets are bare names, which
         // are resolved in the folder of the link.
         std::filesystem::create_symlink(file.filename().string() + "-b", file);
         std::filesystem::create_symlink(file.filename(), file.string() + "-b");
     },
     L"Bild %s kann nicht geöffnet werden: Die Verknüpfung verweist im Kreis auf sich selbst."},
    {"EmptyFile", [](const auto& file) { std::ofstream{file}; }, L"Die Bilddatei %s ist leer."},
    {"NotAPicture", [](const auto& file) { CopyOf("not-a-picture.png", file); },
     L"Die Datei %s ist kein Bild im Format BMP, PNG, JPEG, TIFF oder GIF."},
    {"TruncatedPng", [](const auto& file) { CopyOf("truncated.png", file); },
     L"Die Bilddatei %s ist beschädigt oder unvollständig (PNG picture: "},
    {"TiffCutBeforeItsDirectory",
     [](const auto& file) { std::ofstream{file} << std::string("II*\0\x40\0\0\0\0\0", 10); },
     L"Die Bilddatei %s ist beschädigt oder unvollständig (TIFF picture: the file is truncated: "
     L"its directory at byte 64 lies beyond its end at byte 10)."},
};

class VxImageFault : public TPictureTest, public testing::WithParamInterface<TFaultCase>
{
};

// Folders, link loops, empty files, other content and damaged pictures each say what is wrong,
// once, naming the file; none of them throws or changes the owner.
TEST_P(VxImageFault, IsReportedOnceByWhatIsWrong)
{
    auto control = MakeControl(10, 10);
    TVxImage before(control.get(), 1, PictureData("five.bmp"));
    ScratchFolder folder;
    const std::filesystem::path file = folder.Native() / "x.bmp";
    GetParam().Make(file);
    const String name = FromUtf8(file.string());

    // Held by pointer so that the construction can stand inside ASSERT_NO_THROW and the object
    // still be examined afterwards.
    std::unique_ptr<TVxImage> image;
    ASSERT_NO_THROW(image = std::make_unique<TVxImage>(control.get(), 1, name));

    EXPECT_TRUE(image->LoadFailed);
    EXPECT_EQ(image->PictureWidth, 0);
    EXPECT_EQ(image->FactorX, 0.0);
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    // A copy, since the shared table entry must keep its placeholder. The full path takes the
    // place of "%s", and the message is then cut to the length of this text.
    String expected = GetParam().Expected;
    expected.replace(expected.find(L"%s"), 2, name);
    EXPECT_EQ(Boxes.Shown()[0].Text.substr(0, expected.size()), expected);
    EXPECT_EQ(control->Picture()->Width(), 5);
}

INSTANTIATE_TEST_SUITE_P(Files, VxImageFault, testing::ValuesIn(FaultCases), TCaseName());

// Permissions do not hold for the superuser, who reads every file.
TEST_F(TPictureTest, UnreadableFileSaysAccessIsDenied)
{
    ScratchFolder folder;
    const String name = folder.File("locked.bmp");
    std::filesystem::copy_file(ToUtf8(PictureData("five.bmp")), ToUtf8(name));
    // Rights are withdrawn only after the copy is complete, so the content is a valid picture and
    // permission is the one thing that can stop the load.
    std::filesystem::permissions(ToUtf8(name), std::filesystem::perms::none);
    if (std::ifstream(ToUtf8(name)).good())
        GTEST_SKIP() << "this user reads files without permission";
    auto control = MakeControl(10, 10);
    TVxImage image(control.get(), 1, name);
    EXPECT_TRUE(image.LoadFailed);
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    EXPECT_EQ(Boxes.Shown()[0].Text,
              L"Bild " + name + L" kann nicht gelesen werden: Zugriff verweigert.");
}

// ---- Streams ---------------------------------------------------------------------------------

TEST_F(TPictureTest, NullStreamIsReported)
{
    auto control = MakeControl(10, 10);
    TVxImage image(control.get(), 1, static_cast<TStream*>(nullptr));
    EXPECT_TRUE(image.LoadFailed);
    // A picture from a stream has no file name; the field holds this placeholder even when the
    // load fails.
    EXPECT_EQ(image.FileName, L"xxx");
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    EXPECT_EQ(Boxes.Shown()[0].Text, L"Memorystream nicht gültig. Speicherplatz?");
}

TEST_F(TPictureTest, StreamKeepsItsPixelFormatAndIsReadFromTheStart)
{
    auto control = MakeControl(4, 2);
    // The two sizes give different factors, 8 / 4 = 2 and 6 / 2 = 3, so a mix-up of X and Y would
    // be noticed.
    auto stream = WhiteBmpStream(8, 6, pf8bit);
    // Reading from this position would find no data, so a successful load proves that the stream
    // is rewound first.
    stream->SetPosition(stream->Size());

    TVxImage image(control.get(), 1, stream.get());

    ASSERT_FALSE(image.LoadFailed);
    EXPECT_EQ(image.FileName, L"xxx");
    EXPECT_EQ(control->Picture()->Bitmap()->PixelFormat(), pf8bit);
    EXPECT_EQ(image.PictureWidth, 8);
    EXPECT_EQ(image.PictureHeight, 6);
    EXPECT_DOUBLE_EQ(image.FactorX, 2.0);
    EXPECT_DOUBLE_EQ(image.FactorY, 3.0);
}

TEST_F(TPictureTest, StreamWithoutABmpIsAFailedLoad)
{
    auto control = MakeControl(10, 10);
    TMemoryStream stream;
    stream.WriteBuffer("no picture", 10);
    std::unique_ptr<TVxImage> image;
    ASSERT_NO_THROW(image = std::make_unique<TVxImage>(control.get(), 1, &stream));
    EXPECT_TRUE(image->LoadFailed);
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    const String& text = Boxes.Shown()[0].Text;
    // rfind with position 0 can match only at the start, so this tests a prefix. Details may
    // follow the line break, but not the placeholder name, as the next check demands.
    EXPECT_EQ(text.rfind(L"Ungültiger Dateityp\n", 0), 0u) << ToUtf8(text);
    EXPECT_EQ(text.find(L"xxx"), String::npos);
}

// ---- Scale, pen and marks --------------------------------------------------------------------

// A white picture of pictureSize² pixels shown in a control of controlSize².
struct TScaledHolder
{
    // The factor becomes pictureSize / controlSize in both directions. The stream is gone when the
    // constructor ends, and the tests go on drawing on the image after that.
    TScaledHolder(int pictureSize, int controlSize)
    {
        control = std::make_unique<TImage>(nullptr);
        control->SetBounds(0, 0, controlSize, controlSize);
        auto stream = WhiteBmpStream(pictureSize, pictureSize);
        image = std::make_unique<TVxImage>(control.get(), 1, stream.get());
    }
    // Declared before the image because members are destroyed in reverse order: the image goes
    // first, while the control it was given still exists.
    std::unique_ptr<TImage> control;
    std::unique_ptr<TVxImage> image;
};

TEST_F(TPictureTest, FactorTwoMarksAThreeByThreeBlockWithPenWidthTwo)
{
    TScaledHolder holder(40, 20);
    TVxImage& image = *holder.image;
    ASSERT_DOUBLE_EQ(image.FactorX, 2.0);

    // The given point is the top left corner of the block, not its centre: columns 10 to 12 and
    // rows 20 to 22 make 9 pixels. The position is in picture pixels and is not scaled.
    image.MarkPixel(10, 20, Ink, false);
    EXPECT_EQ(CountColour(*holder.control, Ink), 9);
    EXPECT_EQ(PixelOf(*holder.control, 10, 20), Ink);
    EXPECT_EQ(PixelOf(*holder.control, 12, 22), Ink);
    EXPECT_NE(PixelOf(*holder.control, 13, 22), Ink);
    EXPECT_NE(PixelOf(*holder.control, 12, 23), Ink);

    image.DrawLine(0, 0, 5, 0, Ink);
    EXPECT_EQ(holder.control->Canvas()->Pen.Width, 2);
}

TEST_F(TPictureTest, SingleMarkIsOnePixelWhateverTheScale)
{
    TScaledHolder holder(40, 20);
    holder.control->Canvas()->Brush.Style = bsClear; // marks make the brush solid again
    holder.image->MarkPixel(10, 20, Ink, true);
    EXPECT_EQ(CountColour(*holder.control, Ink), 1);
    EXPECT_EQ(PixelOf(*holder.control, 10, 20), Ink);
}

TEST_F(TPictureTest, FactorHalfGivesPenWidthOneAndTruncatedScale)
{
    TScaledHolder holder(10, 20);
    TVxImage& image = *holder.image;
    // 7 * 0.5 = 3.5 is cut to 3 and -3.5 to -3. Rounding down would give -4 for the negative one.
    EXPECT_EQ(image.ScaleX(7), 3);
    EXPECT_EQ(image.ScaleY(7), 3);
    EXPECT_EQ(image.ScaleX(-7), -3);
    image.DrawLine(0, 0, 5, 0, Ink);
    EXPECT_EQ(holder.control->Canvas()->Pen.Width, 1);
    image.MarkPixel(4, 4, Ink, false);
    EXPECT_EQ(CountColour(*holder.control, Ink), 5 + 1); // the line without its end, the mark
}

TEST_F(TPictureTest, ControlOfWidthZeroIsSafe)
{
    TScaledHolder holder(10, 0);
    TVxImage& image = *holder.image;
    EXPECT_FALSE(image.LoadFailed);
    // Dividing by a width of zero is avoided by a factor of 0, so each scaled value is 0 too, yet
    // a mark still covers one pixel.
    EXPECT_EQ(image.FactorX, 0.0);
    EXPECT_EQ(image.ScaleX(100), 0);
    image.MarkPixel(3, 3, Ink, false);
    EXPECT_EQ(CountColour(*holder.control, Ink), 1);
}

TEST_F(TPictureTest, ScaleOfAHugeFactorSaturates)
{
    TScaledHolder holder(1500, 1);
    // The factor is 1500, so the product is 3,000,000,000,000, far outside int. It must be clamped
    // before the conversion, which is undefined for a value that does not fit.
    EXPECT_EQ(holder.image->ScaleX(2000000000), INT_MAX);
    EXPECT_EQ(holder.image->ScaleX(-2000000000), INT_MIN);
}

TEST_F(TPictureTest, RectangleDrawsTheWholeOutlineOnly)
{
    TScaledHolder holder(12, 12);
    holder.image->DrawRectangle(2, 3, 8, 9, Ink);
    // The rectangle includes both given corners, so each side spans 7 pixels. Counting every
    // corner once leaves 6 per side, 24 in all.
    EXPECT_EQ(CountColour(*holder.control, Ink), 4 * 6);
    for (const TPoint p : {TPoint{2, 3}, TPoint{8, 3}, TPoint{2, 9}, TPoint{8, 9}, TPoint{5, 9}})
        EXPECT_EQ(PixelOf(*holder.control, p.x, p.y), Ink) << p.x << "," << p.y;
    EXPECT_NE(PixelOf(*holder.control, 5, 6), Ink);
}

TEST_F(TPictureTest, ContourLineIsShiftedByItsOffset)
{
    TScaledHolder holder(12, 12);
    TContourLine line;
    line.Set(0.0f, 0.0f, 3.0f, 0.0f);
    line.OffsetX = 2.5f;
    line.OffsetY = 1.9f;
    holder.image->DrawContourLine(&line, Ink);
    // The shifted line runs from (2.5, 1.9) to (5.5, 1.9), cut to (2, 1) and (5, 1). As the end
    // point is not drawn, columns 2, 3 and 4 remain; rounding would have moved the line to row 2.
    EXPECT_EQ(CountColour(*holder.control, Ink), 3);
    EXPECT_EQ(PixelOf(*holder.control, 2, 1), Ink);
    EXPECT_EQ(PixelOf(*holder.control, 4, 1), Ink);
}

// ---- Background, snapshots and saving --------------------------------------------------------

class VxImageFillBackground : public TPictureTest, public testing::WithParamInterface<TPixelFormat>
{
};

TEST_P(VxImageFillBackground, EveryPixelOfEveryRowBecomesTheBackground)
{
    auto control = MakeControl(5, 3);
    auto stream = WhiteBmpStream(5, 3, GetParam()); // rows of 15 bytes + 1 padding in 24 bits
    TVxImage image(control.get(), 1, stream.get());

    image.FillBackground();

    EXPECT_EQ(CountColour(*control, Background), 15);
    // Filling takes no snapshot by itself; Backup stays as empty as loading left it.
    EXPECT_EQ(image.Backup->Size(), 0);
    EXPECT_EQ(control->Picture()->Bitmap()->PixelFormat(), GetParam());
}

// One-bit pictures are not in this list because filling leaves them unchanged, which the next test
// covers.
INSTANTIATE_TEST_SUITE_P(Formats, VxImageFillBackground, testing::Values(pf24bit, pf32bit),
                         [](const testing::TestParamInfo<TPixelFormat>& p)
                         { return p.param == pf24bit ? "Bits24" : "Bits32"; });

TEST_F(TPictureTest, FillBackgroundLeavesAOneBitPictureAsItIs)
{
    auto control = MakeControl(5, 3);
    auto stream = WhiteBmpStream(5, 3, pf1bit);
    TVxImage bits(control.get(), 1, stream.get());

    bits.FillBackground();

    EXPECT_EQ(control->Picture()->Bitmap()->PixelFormat(), pf1bit);
    EXPECT_EQ(CountColour(*control, clWhite), 15);
    EXPECT_EQ(bits.Backup->Size(), 0);
}

TEST_F(TPictureTest, RestoreWithoutSnapshotKeepsThePicture)
{
    auto control = MakeControl(5, 3);
    TVxImage image(control.get(), 1, PictureData("five.bmp"));
    // Backup is empty at this point, so there is nothing to restore and the red corner must
    // survive.
    image.Restore();
    EXPECT_EQ(PixelOf(*control, 0, 0), TColor(0x0000FF));
}

TEST_F(TPictureTest, GraphicLoadsFromBackupAndPositionReturnsToZero)
{
    auto control = MakeControl(5, 3);
    TVxImage image(control.get(), 1, PictureData("five.bmp"));
    control->Picture()->Bitmap()->SaveToStream(*image.Backup);
    // Position 7 lies inside the BMP file header, so the load works only if it rewinds first.
    // Afterwards the position must be 0, not the end of what was read.
    image.Backup->SetPosition(7);

    TBitmap copy;
    EXPECT_TRUE(image.LoadGraphicFromBackup(&copy));

    EXPECT_EQ(image.Backup->Position(), 0);
    EXPECT_EQ(copy.Width(), 5);
    EXPECT_EQ(copy.PixelColor(1, 0), TColor(0x00FF00));
}

TEST_F(TPictureTest, SaveToFileWritesBmpWhateverTheExtension)
{
    ScratchFolder folder;
    const String target = folder.File("marked.jpg");
    auto control = MakeControl(5, 3);
    TVxImage image(control.get(), 1, PictureData("five.png"));

    image.SaveToFile(target);

    auto reloadControl = MakeControl(5, 3);
    TMemoryStream written;
    written.LoadFromFile(target);
    // Makes sure that the two bytes compared next exist. "BM" is the signature at the start of a
    // BMP file.
    ASSERT_GE(written.Size(), 2);
    EXPECT_EQ(std::memcmp(written.Memory(), "BM", 2), 0);
    TVxImage reloaded(reloadControl.get(), 1, &written);
    // The bottom right pixel has the right colour only if the size and the row order survive
    // saving and reloading.
    EXPECT_EQ(PixelOf(*reloadControl, 4, 2), TColor(0x3C3C3C));
}

} // namespace

/*
 * Builds small pictures, loads them into a TAnalysisImage and compares its data arrays and the
 * control's pixels with results worked out separately in the tests. Settings travel from the
 * controls of the global FormOptions through OptionsFromControls, so a test must finish them
 * before it loads a picture or applies the region. Loading paints into the control that the
 * fixture owns, and problems show up as entries in Boxes. The snapshot tests put BMP bytes into
 * Backup by hand and read them with LoadDataFromBitmap, while the painting tests expect Backup to
 * be empty afterwards.
 */
#include "analysis/AnalysisImage.h"

#include "imaging/QStatus.h"
#include "options/FormOptions.h"
#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"
#include "tests/analysis/PictureTestSupport.h"
#include "tests/imaging/CaseName.h"
#include "tests/testing/ScratchFolder.h"

#include <algorithm>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{

// The options every case starts from: grey channel, not inverted, no region limits.
class TAnalysisImageTest : public TPictureTest
{
protected:
    void SetUp() override
    {
        TPictureTest::SetUp();
        // The form is global and outlives a single test, so it is created once and whatever an
        // earlier test set is still there. That is why the lines below put every option used here
        // back.
        if (!FormOptions)
            FormOptions = new TFormOptions(nullptr);
        // Unchecking alone changes only the controls. SetChannel has to come last, because its
        // OptionsFromControls call carries these two boxes over as well.
        FormOptions->CheckBoxActivateBorder->SetChecked(false);
        FormOptions->CheckBoxActivateCircle->SetChecked(false);
        SetChannel(0, false);
    }

    // Must run before Load, whose constructor reads the channel. Clearing Boxes at the end means
    // that a later count covers only messages raised after this call. A channel of -1 leaves the
    // radio group without a selection.
    void SetChannel(int channel, bool invert)
    {
        FormOptions->RadioGroupColor->SetItemIndex(channel);
        FormOptions->CheckBoxInvertImage->SetChecked(invert);
        FormOptions->OptionsFromControls();
        Boxes.Clear();
    }

    // A pf24bit BMP file whose pixel (x, y) has colour(x, y).
    String WritePicture(int width, int height, const std::function<TColor(int, int)>& colour)
    {
        // colour is called row by row from the top, left to right, so a seeded generator inside it
        // fills the picture in a fixed order.
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bitmap.SetPixelColor(x, y, colour(x, y));
        // The counter goes up before use, giving picture1.bmp, picture2.bmp and so on, so a second
        // picture in the same test does not overwrite the first.
        const String name = Folder.File("picture" + std::to_string(++written_) + ".bmp");
        bitmap.SaveToFile(name);
        return name;
    }

    // The whole load happens in the constructor. The image gets a bare pointer to Control, so it
    // has to be destroyed before the fixture's members, which holds for locals of a test and for
    // members of a derived fixture.
    std::unique_ptr<TAnalysisImage> Load(const String& fileName)
    {
        return std::make_unique<TAnalysisImage>(Control.get(), 1, fileName);
    }

    ScratchFolder Folder;
    std::unique_ptr<TImage> Control = MakeControl(20, 20);

private:
    int written_ = 0;
};

// Expected value for one pixel, with red in the low byte of the colour. 21846 is 65536 / 3 rounded
// up, so sums divisible by three do not fall one short: 3 * 21846 = 65538 gives 1 after the shift,
// where 21845 would give 65535 and therefore 0. At the top, 765 * 21846 >> 16 is 255, so the
// result fits a byte. Inversion comes after the weighting.
int ChannelOracle(int channel, bool invert, TColor c)
{
    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    const int v = channel == 0   ? (r + g + b) * 21846 >> 16
                  : channel == 1 ? r
                  : channel == 2 ? g
                                 : b;
    return invert ? 255 - v : v;
}

// ---- Construction: reading the channel -------------------------------------------------------

struct TChannelCase
{
    std::string Name;
    int Channel;
    bool Invert;
};

class AnalysisImageChannels : public TAnalysisImageTest,
                              public testing::WithParamInterface<TChannelCase>
{
};

TEST_P(AnalysisImageChannels, WorkDataHoldsTheChannelOfEveryPixelInPlace)
{
    // five.bmp is 5 pixels wide: rows of 15 bytes and 1 byte of padding.
    const TChannelCase& c = GetParam();
    // The reference colours need a control of their own, because loading the image under test
    // replaces what Control shows with the grey working picture.
    auto sourceControl = MakeControl(5, 3);
    TVxImage source(sourceControl.get(), 1, PictureData("five.bmp"));
    SetChannel(c.Channel, c.Invert);

    auto image = Load(PictureData("five.bmp"));

    ASSERT_FALSE(image->LoadFailed);
    EXPECT_EQ(image->ColorChannel, c.Channel);
    // The sizes are asserted rather than expected, since the loops below index up to [4][2] and
    // must not run on smaller arrays.
    ASSERT_EQ(image->WorkData->Width, 5);
    ASSERT_EQ(image->WorkData->Height, 3);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 3; ++y)
        {
            const int expected = ChannelOracle(c.Channel, c.Invert, PixelOf(*sourceControl, x, y));
            EXPECT_EQ(image->WorkData->Values[x][y], expected) << x << "," << y;
            EXPECT_EQ(image->WorkData->Mask[x][y], 1);
            EXPECT_EQ(image->RegionData->Values[x][y], expected);
            EXPECT_EQ(image->RegionData->Mask[x][y], 1);
            // The control now shows the working picture.
            EXPECT_EQ(PixelOf(*Control, x, y), Grey(expected));
        }
    // A successful load leaves no snapshot behind and shows no message.
    EXPECT_EQ(image->Backup->Size(), 0);
    EXPECT_TRUE(Boxes.Shown().empty());
}

// Each of the six cases runs with both tests of the fixture, twelve runs in all. Inversion is
// tried on the weighted channel and on one plain channel.
INSTANTIATE_TEST_SUITE_P(
    Channels, AnalysisImageChannels,
    testing::Values(TChannelCase{"Grey", 0, false}, TChannelCase{"Red", 1, false},
                    TChannelCase{"Green", 2, false}, TChannelCase{"Blue", 3, false},
                    TChannelCase{"GreyInverted", 0, true}, TChannelCase{"BlueInverted", 3, true}),
    TCaseName());

// Wider than one block of columns and taller than whole tiles, with padding: the read from the
// bitmap equals the read of its BMP snapshot, and the picture then shows the values read.
TEST_P(AnalysisImageChannels, ReadingThePictureMatchesReadingItsSnapshot)
{
    const TChannelCase& c = GetParam();
    SetChannel(c.Channel, c.Invert);
    // The fixed seed makes a failing picture come back on the next run.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> colour(0, 0xFFFFFF);
    // A row has 150 * 3 = 450 bytes and is padded to 452, so code that steps by the pixel bytes
    // alone drifts by two bytes with each row.
    const int width = 150, height = 37;
    const String name =
        WritePicture(width, height, [&](int, int) { return TColor(colour(random)); });
    auto image = Load(name);
    // The file is read a second time because Control no longer holds the colours, only the grey
    // values painted from them.
    TBitmap file;
    file.LoadFromFile(name);
    // Backup must hold the BMP from its first byte, so anything left in it is dropped before the
    // bitmap is saved there.
    image->Backup->Clear();
    file.SaveToStream(*image->Backup);
    TAnalysisData fromSnapshot(width, height);
    ASSERT_TRUE(image->LoadDataFromBitmap(&fromSnapshot));
    const TBitmap& shown = *Control->Picture()->Bitmap();
    // Deviations are counted and checked once at the end; an expectation per pixel could print
    // 5550 failures for a single mistake.
    int differences = 0;
    int unpainted = 0;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
        {
            const uint8_t value = image->WorkData->Values[x][y];
            differences += value != fromSnapshot.Values[x][y] ||
                           image->WorkData->Mask[x][y] != fromSnapshot.Mask[x][y];
            // Three bytes per pixel, all equal to the value, is what grey looks like in a 24-bit
            // row.
            const uint8_t* pixel = shown.ScanLine(y) + 3 * x;
            unpainted += pixel[0] != value || pixel[1] != value || pixel[2] != value;
        }
    EXPECT_EQ(differences, 0);
    EXPECT_EQ(unpainted, 0);
}

// Colour has red in its low byte, so 0x3C2814 means red 20, green 40, blue 60.
struct TGreyCase
{
    std::string Name;
    TColor Colour;
    int Grey;
};

class AnalysisImageGrey : public TAnalysisImageTest, public testing::WithParamInterface<TGreyCase>
{
};

TEST_P(AnalysisImageGrey, IsTheWeightedSumOfTheThreeBytes)
{
    const TGreyCase& c = GetParam();
    auto image = Load(WritePicture(3, 2, [&](int, int) { return c.Colour; }));
    // The first and the last pixel stand for the whole picture, which has one colour.
    EXPECT_EQ(image->WorkData->Values[0][0], c.Grey);
    EXPECT_EQ(image->WorkData->Values[2][1], c.Grey);
}

// Red alone gives 255 * 21846 >> 16 = 85, and Mixed gives (20 + 40 + 60) * 21846 >> 16 = 40. White
// is the largest sum and must reach 255 exactly.
INSTANTIATE_TEST_SUITE_P(Values, AnalysisImageGrey,
                         testing::Values(TGreyCase{"White", clWhite, 255},
                                         TGreyCase{"Black", clBlack, 0},
                                         // (1 + 1 + 1) * 21846 >> 16: the formula gives 1
                                         TGreyCase{"One", 0x010101, 1},
                                         TGreyCase{"Red", 0x0000FF, 85},
                                         TGreyCase{"Mixed", 0x3C2814, 40}),
                         TCaseName());

// Black has grey 0, so each value must become 255 - 0. Values that were never written would stay 0
// and be noticed.
TEST_F(TAnalysisImageTest, InvertedBlackPictureIs255Everywhere)
{
    SetChannel(0, true);
    auto image = Load(WritePicture(6, 4, [](int, int) { return clBlack; }));
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 4; ++y)
            ASSERT_EQ(image->WorkData->Values[x][y], 255) << x << "," << y;
}

// BMP files store the bottom row first. A read that forgot to turn the rows round would put the
// black row at y = 4 instead of y = 0.
TEST_F(TAnalysisImageTest, DarkTopRowLandsInRowZero)
{
    auto image = Load(WritePicture(7, 5, [](int, int y) { return y == 0 ? clBlack : clWhite; }));
    for (int x = 0; x < 7; ++x)
    {
        EXPECT_EQ(image->WorkData->Values[x][0], 0);
        EXPECT_EQ(image->WorkData->Values[x][1], 255);
        EXPECT_EQ(image->WorkData->Values[x][4], 255);
    }
}

// White would give 255 in any channel, so the 0 shows that no value was written, while the mask is
// set regardless of the channel.
TEST_F(TAnalysisImageTest, NoChannelSelectedWritesNoValueButTheWholeMask)
{
    SetChannel(-1, false);
    auto image = Load(WritePicture(3, 3, [](int, int) { return clWhite; }));
    EXPECT_EQ(image->ColorChannel, -1);
    EXPECT_EQ(image->WorkData->Values[1][1], 0);
    EXPECT_EQ(image->WorkData->Mask[1][1], 1);
}

// ---- Failed loads ----------------------------------------------------------------------------

class AnalysisImageFailedLoad : public TAnalysisImageTest,
                                public testing::WithParamInterface<std::string>
{
};

// After a failed load the data objects and lists still exist and can be dereferenced; they are
// merely empty. The user gets exactly one message, not one for each object that stayed empty.
TEST_P(AnalysisImageFailedLoad, LeavesEmptyDataAndNoObjects)
{
    auto image = Load(PictureData(GetParam()));
    EXPECT_TRUE(image->LoadFailed);
    EXPECT_EQ(image->WorkData->Width, 0);
    EXPECT_EQ(image->RegionData->Width, 0);
    EXPECT_EQ(image->Objects->Count(), 0);
    EXPECT_EQ(image->Records->Items.Count(), 0);
    EXPECT_EQ(Boxes.Shown().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, AnalysisImageFailedLoad,
                         testing::Values("no-such-picture.bmp", "not-a-picture.png"));

// A loaded picture whose Backup then holds the file image of another picture.
class TBackupTest : public TAnalysisImageTest
{
protected:
    void SetUp() override
    {
        // The base comes first so that the picture is loaded with the default options, grey and
        // not inverted.
        TAnalysisImageTest::SetUp();
        Image = Load(PictureData("five.bmp"));
        // Matches the 5 x 3 size of five.bmp, since data of another size is refused. Its mask
        // starts at 0, which lets the tests see which pixels a read has reached.
        Data = std::make_unique<TAnalysisData>(5, 3);
    }
    // Replaces the snapshot with the raw bytes of a file, or with its first keepBytes bytes to
    // imitate a stream that was cut off. A negative count means the whole file; a positive one
    // must not exceed the file's size, because the bytes are copied straight from the loaded
    // buffer. Boxes is emptied last, so that the tests count only messages from the read that
    // follows.
    void PutInBackup(const std::string& file, int64_t keepBytes = -1)
    {
        TMemoryStream stream;
        stream.LoadFromFile(PictureData(file));
        Image->Backup->Clear();
        Image->Backup->WriteBuffer(stream.Memory(), keepBytes < 0 ? stream.Size() : keepBytes);
        Boxes.Clear();
    }
    std::unique_ptr<TAnalysisImage> Image;
    std::unique_ptr<TAnalysisData> Data;
};

TEST_F(TBackupTest, ThirtyTwoBitPixelsUseTheirFirstThreeBytes)
{
    PutInBackup("five-32bit.bmp");
    // Set directly on the image, past the options, because the picture was already loaded with
    // channel 0. Red is the third byte of a BMP pixel, so this also shows that the step to the
    // next pixel is four bytes.
    Image->ColorChannel = 1;
    ASSERT_TRUE(Image->LoadDataFromBitmap(Data.get()));
    EXPECT_EQ(Data->Values[0][0], 255); // red
    EXPECT_EQ(Data->Values[1][0], 0);   // green
    EXPECT_EQ(Data->Values[3][1], 128); // (128, 64, 32)
    EXPECT_EQ(Data->Values[4][2], 60);
}

// A refused format must leave the target untouched, which the mask byte still at 0 shows, and must
// tell the user once.
TEST_F(TBackupTest, FewerThanThreeBytesPerPixelIsRefused)
{
    PutInBackup("five-8bit.bmp");
    EXPECT_FALSE(Image->LoadDataFromBitmap(Data.get()));
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    EXPECT_EQ(Boxes.Shown()[0].Text, L"Programm unterstützt nur TrueColor-Farbmodus (24 oder 32 "
                                     L"Bit). Programm wird beendet.");
    EXPECT_EQ(Data->Mask[0][0], 0);
}

TEST_F(TBackupTest, PixelsPastTheEndOfTheStreamAreReportedOnceAndSkipped)
{
    // 54 header bytes and the first stream row (the picture's bottom row) of 16 bytes, plus
    // two pixels of the next.
    PutInBackup("five.bmp", 54 + 16 + 6);
    // The 76 bytes cover row 2 completely and pixels 0 and 1 of row 1. Pixel (2, 1) would start at
    // offset 76, just past the end. Eight pixels are missing altogether, yet there is one message,
    // and the result is false although the readable pixels were stored.
    EXPECT_FALSE(Image->LoadDataFromBitmap(Data.get()));
    ASSERT_EQ(Boxes.Shown().size(), 1u);
    EXPECT_EQ(Boxes.Shown()[0].Text, L"Interner Fehler! cap: 76  Bpp: 3");
    EXPECT_EQ(Data->Mask[4][2], 1);
    EXPECT_EQ(Data->Values[4][2], 60);
    EXPECT_EQ(Data->Mask[1][1], 1);
    EXPECT_EQ(Data->Mask[2][1], 0);
    EXPECT_EQ(Data->Mask[0][0], 0);
}

TEST_F(TBackupTest, HeaderOfNoRealPictureIsRefused)
{
    PutInBackup("five.bmp");
    // The pointer is taken after the bytes are in place, since writing to a memory stream can move
    // its buffer.
    auto* header = static_cast<uint8_t*>(Image->Backup->Memory());
    // The width field of a BMP header lies at offset 18, low byte first, so these bytes make it
    // 2147483647. Three bytes for each of so many pixels no longer fit 32 bits, so the header has
    // to be turned down before such a size is used.
    const uint8_t hugeWidth[4] = {0xFF, 0xFF, 0xFF, 0x7F};
    std::copy_n(hugeWidth, 4, header + 18);
    EXPECT_FALSE(Image->LoadDataFromBitmap(Data.get()));
    EXPECT_EQ(Boxes.Shown().size(), 1u);
}

// Data one column narrower than the picture is turned down with a message instead of being filled
// with a cropped part.
TEST_F(TBackupTest, DataOfAnotherSizeIsRefused)
{
    PutInBackup("five.bmp");
    TAnalysisData other(4, 3);
    EXPECT_FALSE(Image->LoadDataFromBitmap(&other));
    EXPECT_EQ(Boxes.Shown().size(), 1u);
}

// ---- Painting data into the picture ----------------------------------------------------------

// Data of 2 x 2 at (1, 1) in a 5 x 3 picture: mask 1 at its (0, 0) with value 200.
std::unique_ptr<TAnalysisData> SmallObject()
{
    // Values and Mask are indexed from the object's own corner; X0 and Y0 shift them into the
    // picture. This object therefore covers x 1 to 2 and y 1 to 2, and its value 99 belongs to
    // picture pixel (2, 2).
    auto data = std::make_unique<TAnalysisData>(2, 2);
    data->X0 = 1;
    data->Y0 = 1;
    data->Values[0][0] = 200;
    data->Mask[0][0] = 1;
    data->Values[1][1] = 99; // outside the mask: never painted
    return data;
}

class AnalysisImageShowData : public TAnalysisImageTest, public testing::WithParamInterface<bool>
{
};

TEST_P(AnalysisImageShowData, PaintsTheMaskAndOnlyTheDataRectangle)
{
    const bool background = GetParam();
    auto image = Load(WritePicture(5, 3, [](int, int) { return clWhite; }));

    // The temporary object lives until the end of this statement, so the pointer stays valid for
    // the whole call.
    image->ShowData(SmallObject().get(), background);

    EXPECT_EQ(PixelOf(*Control, 1, 1), Grey(200));
    // The flag decides what happens to unmasked pixels inside the rectangle: they take the
    // background colour or keep what the picture had.
    const TColor unmasked = background ? Background : clWhite;
    EXPECT_EQ(PixelOf(*Control, 2, 1), unmasked);
    EXPECT_EQ(PixelOf(*Control, 1, 2), unmasked);
    EXPECT_EQ(PixelOf(*Control, 2, 2), unmasked);
    // Neighbours above, to the right and diagonally, as well as the far corner, keep their colour
    // even when the background is painted.
    for (const TPoint p : {TPoint{0, 0}, TPoint{3, 1}, TPoint{4, 2}, TPoint{1, 0}})
        EXPECT_EQ(PixelOf(*Control, p.x, p.y), clWhite) << p.x << "," << p.y;
    EXPECT_EQ(image->Backup->Size(), 0);
    EXPECT_TRUE(Boxes.Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Background, AnalysisImageShowData, testing::Bool());

TEST_F(TAnalysisImageTest, DataReachingOutOfThePictureIsClipped)
{
    auto image = Load(WritePicture(5, 3, [](int, int) { return clWhite; }));
    TAnalysisData data(4, 4);
    // Columns 0 and 1 fall on x = -2 and -1, so only columns 2 and 3 arrive, at x = 0 and 1. Rows
    // 0 and 1 land on y = 1 and 2, and rows 2 and 3 lie below the picture. What remains is a 2 x 2
    // block in the lower left corner.
    data.X0 = -2;
    data.Y0 = 1;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            data.Mask[x][y] = 1;
    data.SetValueWhereMask(50, 1);

    image->ShowData(&data, true);

    EXPECT_EQ(PixelOf(*Control, 0, 1), Grey(50));
    EXPECT_EQ(PixelOf(*Control, 1, 2), Grey(50));
    EXPECT_EQ(PixelOf(*Control, 2, 2), clWhite);
    EXPECT_EQ(PixelOf(*Control, 0, 0), clWhite);
}

// The owner's bitmap as painting its BMP snapshot pixel by pixel and loading it back leaves it.
std::unique_ptr<TBitmap> PaintedThroughSnapshot(const TBitmap& before, const TAnalysisData& data,
                                                bool background)
{
    TMemoryStream stream;
    before.SaveToStream(stream);
    const TBmpLayout bmp = ReadBmpLayout(stream);
    auto* bytes = static_cast<uint8_t*>(stream.Memory());
    for (int x = 0; x < data.Width; ++x)
        for (int y = 0; y < data.Height; ++y)
        {
            const int64_t px = data.X0 + x, py = data.Y0 + y;
            if (px < 0 || py < 0 || px >= bmp.Width || py >= bmp.Rows)
                continue;
            // Stream rows run from the bottom up, so picture row py is stream row Rows - 1 - py:
            // with 40 rows, row 1 is found at 38.
            uint8_t* pixel = bytes + bmp.PixelAt(px, bmp.Rows - 1 - py);
            // Works on bytes, not on colours. In an 8-bit bitmap the value is thus stored as a
            // palette index, and in a 32-bit one the fourth byte is overwritten too. A mask byte
            // of 2 counts as unmasked and can receive the background.
            for (int k = 0; k < bmp.BytesPerPixel; ++k)
                if (data.Mask[x][y] == 1)
                    pixel[k] = data.Values[x][y];
                else if (background)
                    pixel[k] = BackgroundPattern[k];
        }
    // Loading starts at the stream's current position, so it has to be rewound to the header
    // first.
    stream.SetPosition(0);
    auto after = std::make_unique<TBitmap>();
    after->LoadFromStream(stream);
    return after;
}

// Format is applied to the control's bitmap after loading, not to the file, which is written with
// 24 bits each time.
struct TInPlaceCase
{
    std::string Name;
    TPixelFormat Format = pf24bit;
    bool Background = false;
};

class AnalysisImageShowDataInPlace : public TAnalysisImageTest,
                                     public testing::WithParamInterface<TInPlaceCase>
{
};

TEST_P(AnalysisImageShowDataInPlace, GivesTheBitmapOfTheSnapshotRoute)
{
    const TInPlaceCase& c = GetParam();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    auto image = Load(WritePicture(150, 40, [&](int, int) { return TColor(byte(random) << 8); }));
    TBitmap* bitmap = Control->Picture()->Bitmap();
    // The format is changed before the random bytes are written, as a later conversion would alter
    // them.
    bitmap->SetPixelFormat(c.Format);
    bitmap->SetHandleType(bmDDB);
    for (int y = 0; y < bitmap->Height(); ++y) // padding bytes too
        std::generate_n(bitmap->ScanLine(y), bitmap->BytesPerLine(),
                        [&] { return static_cast<uint8_t>(byte(random)); });
    // At (-2, 1) this spans columns -2 to 142 and rows 1 to 45 of a 150 x 40 picture. Two columns
    // and six rows are clipped, while row 0 and columns 143 to 149 must stay as they were.
    TAnalysisData data(145, 45); // reaches out at the left and the bottom
    data.X0 = -2;
    data.Y0 = 1;
    for (int x = 0; x < data.Width; ++x)
        for (int y = 0; y < data.Height; ++y)
        {
            data.Values[x][y] = static_cast<uint8_t>(byte(random));
            data.Mask[x][y] = static_cast<uint8_t>(byte(random) % 3); // 2 is not painted as mask
        }
    // Has to be worked out before ShowData, which changes the very bitmap it starts from.
    const std::unique_ptr<TBitmap> snapshotRoute =
        PaintedThroughSnapshot(*bitmap, data, c.Background);
    const TBitmap& expected = *snapshotRoute;

    image->ShowData(&data, c.Background);

    // Format and row length are asserted first, because the rows below are compared byte by byte
    // and would mean nothing if these differed.
    ASSERT_EQ(bitmap->PixelFormat(), expected.PixelFormat());
    ASSERT_EQ(bitmap->BytesPerLine(), expected.BytesPerLine());
    // Painting must also leave the handle type that loading from a stream leaves, not only the
    // same pixels.
    EXPECT_EQ(bitmap->HandleType(), expected.HandleType());
    for (int y = 0; y < expected.Height(); ++y)
    {
        const std::vector<uint8_t> row(bitmap->ScanLine(y),
                                       bitmap->ScanLine(y) + bitmap->BytesPerLine());
        const uint8_t* want = expected.ScanLine(y);
        EXPECT_EQ(row, std::vector<uint8_t>(want, want + expected.BytesPerLine())) << "row " << y;
    }
    EXPECT_EQ(image->Backup->Size(), 0);
}

// Both tests of this fixture run with these four formats. The 8-bit case has one byte per pixel
// and the 32-bit case four, so the byte loop is tried at each width.
INSTANTIATE_TEST_SUITE_P(Formats, AnalysisImageShowDataInPlace,
                         testing::Values(TInPlaceCase{"Bits24", pf24bit, false},
                                         TInPlaceCase{"Bits24Background", pf24bit, true},
                                         TInPlaceCase{"Bits32Background", pf32bit, true},
                                         TInPlaceCase{"Bits8Background", pf8bit, true}),
                         TCaseName());

TEST_F(TAnalysisImageTest, ShowObjectsPaintsEveryObjectOfTheList)
{
    auto image = Load(WritePicture(5, 3, [](int, int) { return clWhite; }));
    auto second = std::make_unique<TAnalysisData>(1, 1);
    second->X0 = 4;
    second->Y0 = 0;
    second->Values[0][0] = 10;
    second->Mask[0][0] = 1;
    TAnalysisDataList list;
    list.Add(SmallObject());
    list.Add(std::move(second));

    image->ShowObjects(&list, true);

    EXPECT_EQ(PixelOf(*Control, 1, 1), Grey(200));
    EXPECT_EQ(PixelOf(*Control, 4, 0), Grey(10));
    // Unlike ShowData, which keeps to the rectangle of its data, ShowObjects with background
    // covers the whole picture, including pixels that belong to no object.
    EXPECT_EQ(PixelOf(*Control, 0, 0), Background);
}

// Painting the objects one by one gives what painting them merged into one picture-sized data
// gives: overlapping objects (the later wins), objects reaching out, mask bytes of 2.
TEST_P(AnalysisImageShowDataInPlace, ShowObjectsGivesTheBitmapOfTheMergedObjects)
{
    const TInPlaceCase& c = GetParam();
    std::mt19937 random(11);
    std::uniform_int_distribution<int> byte(0, 255);
    auto image = Load(WritePicture(100, 70, [&](int, int) { return TColor(byte(random)); }));
    TBitmap* bitmap = Control->Picture()->Bitmap();
    bitmap->SetPixelFormat(c.Format);
    TAnalysisDataList list;
    for (int i = 0; i < 8; ++i)
    {
        // Sides run from 2 to 41 and corners from -2 up to 97 and 67, so in a 100 x 70 picture
        // objects can overlap and can reach over any edge.
        auto object = std::make_unique<TAnalysisData>(2 + byte(random) % 40, 2 + byte(random) % 40);
        object->X0 = byte(random) % 100 - 2;
        object->Y0 = byte(random) % 70 - 2;
        for (int x = 0; x < object->Width; ++x)
            for (int y = 0; y < object->Height; ++y)
            {
                object->Values[x][y] = static_cast<uint8_t>(byte(random));
                // A quarter of the possible bytes turn into 2, which neither route may treat as
                // part of the mask.
                object->Mask[x][y] = static_cast<uint8_t>(byte(random) % 4 == 0 ? 2 : 1);
            }
        list.Add(std::move(object));
    }
    // Starts at the picture's corner with the picture's size, so that painting it with background
    // also covers what lies between the objects. Merging follows the list order, because the later
    // object has to win as it does when painting one by one.
    TAnalysisData merged(image->PictureWidth, image->PictureHeight);
    for (const auto& object : list)
        merged.Merge(object.get());
    // Reads the bitmap anew at each call and copies complete rows, padding included, so a result
    // is not changed by later painting.
    const auto rows = [&]
    {
        std::vector<std::vector<uint8_t>> all;
        for (int y = 0; y < bitmap->Height(); ++y)
            all.emplace_back(bitmap->ScanLine(y), bitmap->ScanLine(y) + bitmap->BytesPerLine());
        return all;
    };
    const std::vector<std::vector<uint8_t>> before = rows();
    image->ShowData(&merged, c.Background);
    const std::vector<std::vector<uint8_t>> expected = rows();
    // Both routes must start from the same bytes. They are copied back into the same bitmap, which
    // keeps its format and the pointer used here.
    for (int y = 0; y < bitmap->Height(); ++y)
        std::copy(before[y].begin(), before[y].end(), bitmap->ScanLine(y));

    image->ShowObjects(&list, c.Background);

    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(image->Backup->Size(), 0);
}

// ---- Bitmaps and data ------------------------------------------------------------------------

TEST_F(TAnalysisImageTest, BitmapToDataReadsTopDownScanLines)
{
    // The picture only provides an image to call the method on; the values read come from the
    // separate bitmap below.
    auto image = Load(WritePicture(4, 3, [](int, int) { return clWhite; }));
    TBitmap bitmap;
    bitmap.SetSize(4, 3);
    // Bitmap row 0 is the top one, so the single pixel without green must show up at y = 0. A
    // flipped read would put it at y = 2.
    bitmap.SetPixelColor(3, 0, 0x0000FF); // red: no green
    bitmap.SetHandleType(bmDDB);
    image->ColorChannel = 2;
    TAnalysisData data(4, 3);

    image->BitmapToData(&bitmap, &data);

    EXPECT_EQ(data.Values[3][0], 0);
    EXPECT_EQ(data.Values[2][0], 255);
    EXPECT_EQ(data.Values[3][1], 255);
    EXPECT_EQ(data.Mask[0][2], 1);
    // Reading must give the bitmap back with the handle type it came with.
    EXPECT_EQ(bitmap.HandleType(), bmDDB);
}

TEST_F(TAnalysisImageTest, BitmapToDataTakesRedForAnUnknownChannelAndSkipsShortRows)
{
    auto image = Load(WritePicture(4, 3, [](int, int) { return clWhite; }));
    image->ColorChannel = 7;
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf1bit);
    bitmap.SetSize(40, 2); // 8 bytes per row: pixels from x = 8 on have no byte at x
    TAnalysisData data(40, 2);

    image->BitmapToData(&bitmap, &data);

    // Each x takes the byte at offset x, not the bit. White pixels are set bits, so byte 0 is 255,
    // whereas x = 39 lies beyond the 8 bytes: its value stays 0 and its mask is still set.
    EXPECT_EQ(data.Values[0][0], 255); // a byte of set bits
    EXPECT_EQ(data.Values[39][1], 0);
    EXPECT_EQ(data.Mask[39][1], 1);
}

TEST_F(TAnalysisImageTest, BitmapToDataStopsWhenTheStatusAsksToAbort)
{
    auto image = Load(WritePicture(4, 3, [](int, int) { return clWhite; }));
    TQStatus status;
    status.Abort = true;
    TQStatus* previous = QStatus;
    // The global points at a local object, so it has to be put back before the function ends. No
    // ASSERT may stand in between, because it would return early and leave the pointer dangling.
    QStatus = &status;
    TBitmap bitmap;
    bitmap.SetSize(4, 3);
    TAnalysisData data(4, 3);

    image->BitmapToData(&bitmap, &data);

    QStatus = previous;
    EXPECT_EQ(data.Mask[0][0], 0);
}

TEST_F(TAnalysisImageTest, DataToBitmapPaintsMaskPixelsIntoA24BitBitmapOnly)
{
    auto image = Load(WritePicture(4, 3, [](int, int) { return clWhite; }));
    auto object = SmallObject();
    object->X0 = 3; // its (0, 0) at (3, 1); column 4 lies outside the bitmap
    // Puts a mask pixel with value 99 at (4, 2), outside the 4-pixel-wide bitmap, so that clipping
    // is tried on a pixel that would really be painted.
    object->Mask[1][1] = 1;

    TBitmap bitmap;
    bitmap.SetSize(4, 3);
    image->DataToBitmap(&bitmap, object.get(), true);
    EXPECT_EQ(bitmap.PixelColor(3, 1), Grey(200));
    EXPECT_EQ(bitmap.PixelColor(3, 2), Background);
    // This pixel belongs to no part of the object, so the background fills the bitmap and not just
    // the object's rectangle.
    EXPECT_EQ(bitmap.PixelColor(0, 0), Background);
    EXPECT_EQ(bitmap.Canvas()->Brush.Style, bsClear);

    TBitmap other;
    other.SetPixelFormat(pf32bit);
    other.SetSize(4, 3);
    image->DataToBitmap(&other, object.get(), true);
    // A bitmap of another format is left as it is, still white and without background.
    EXPECT_EQ(other.PixelColor(3, 1), clWhite);
    // A null bitmap is accepted; the call only has to return.
    image->DataToBitmap(nullptr, object.get(), true);
}

// ---- The analysis region ---------------------------------------------------------------------

struct TRegionCase
{
    std::string Name;
    const wchar_t* Left;
    const wchar_t* Right;
    const wchar_t* Up;
    const wchar_t* Down;
    const wchar_t* CentreX; // empty: no inclusion circle
    const wchar_t* CentreY;
    const wchar_t* Diameter;
    std::vector<std::string> Expected; // rows of a 6 x 4 mask, '#' inside
};

class AnalysisRegion : public TAnalysisImageTest, public testing::WithParamInterface<TRegionCase>
{
protected:
    // Without a circle the frame is the box of the pixels the margins leave, empty with none.
    static void ExpectFrameBoundsTheMask(const TRect& frame, const std::vector<std::string>& rows)
    {
        // Starts inside out, so the first '#' sets all four sides and no '#' leaves a width of -6.
        // Right and bottom are exclusive, hence the + 1: with margins of one the box is (1, 1, 5,
        // 3).
        TRect box(6, 4, 0, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                if (rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#')
                    box = TRect(std::min(box.Left, x), std::min(box.Top, y),
                                std::max(box.Right, x + 1), std::max(box.Bottom, y + 1));
        if (box.Width() <= 0)
        {
            // An empty frame has no fixed coordinates; it is enough that one side is not positive.
            EXPECT_TRUE(frame.Width() <= 0 || frame.Height() <= 0);
            return;
        }
        EXPECT_EQ(frame.Left, box.Left);
        EXPECT_EQ(frame.Top, box.Top);
        EXPECT_EQ(frame.Right, box.Right);
        EXPECT_EQ(frame.Bottom, box.Bottom);
    }
};

TEST_P(AnalysisRegion, ClearsTheMaskOutsideMarginsAndCircle)
{
    const TRegionCase& c = GetParam();
    // Margins are active in every case, even when they are all zero. With them off, a frame of one
    // pixel would be cleared and the circle rows would look different.
    FormOptions->CheckBoxActivateBorder->SetChecked(true);
    FormOptions->EditExclLeft->SetText(c.Left);
    FormOptions->EditExclRight->SetText(c.Right);
    FormOptions->EditExclUp->SetText(c.Up);
    FormOptions->EditExclDown->SetText(c.Down);
    const bool circle = *c.CentreX != L'\0';
    FormOptions->CheckBoxActivateCircle->SetChecked(circle);
    if (circle)
    {
        FormOptions->EditExclX->SetText(c.CentreX);
        FormOptions->EditExclY->SetText(c.CentreY);
        FormOptions->EditExclDiam->SetText(c.Diameter);
    }
    // Runs after all edits and before the load, as the region is worked out from the options and
    // not from the controls.
    FormOptions->OptionsFromControls();
    auto image = Load(WritePicture(6, 4, [](int, int) { return clWhite; }));
    TAnalysisData& region = *image->RegionData;

    region.ApplyAnalysisRegion();

    int inside = 0;
    for (int y = 0; y < 4; ++y)
    {
        std::string row;
        for (int x = 0; x < 6; ++x)
        {
            row += region.Mask[x][y] ? '#' : '.';
            inside += region.Mask[x][y];
        }
        EXPECT_EQ(row, c.Expected[static_cast<size_t>(y)]) << "row " << y;
    }
    // The contour of what is left, inside it.
    EXPECT_EQ(region.Contour.Count > 0, inside > 0);
    for (int i = 0; i < region.Contour.Count; ++i)
        EXPECT_EQ(region.Mask[region.Contour.X.Items[i]][region.Contour.Y.Items[i]], 1);
    EXPECT_EQ(image->WorkData->Mask[0][0], 1); // the working data keeps its mask
    if (!circle)
        ExpectFrameBoundsTheMask(region.AnalysisFrame(), c.Expected);
}

// CircleAndMargins shows both limits together. With centre (0, 0) and radius 3, row 0 keeps x 0 to
// 3 and rows 1 and 2 keep x 0 to 2, since 4 + 4 is within 9 and 9 + 1 is not. Row 3 keeps only x =
// 0, exactly on the circle. The left margin of 1 then removes column 0, which empties row 3.
INSTANTIATE_TEST_SUITE_P(Cases, AnalysisRegion,
                         testing::Values(TRegionCase{"MarginsOfOne",
                                                     L"1",
                                                     L"1",
                                                     L"1",
                                                     L"1",
                                                     L"",
                                                     L"",
                                                     L"",
                                                     {"......", ".####.", ".####.", "......"}},
                                         TRegionCase{"UnevenMargins",
                                                     L"2",
                                                     L"0",
                                                     L"0",
                                                     L"1",
                                                     L"",
                                                     L"",
                                                     L"",
                                                     {"..####", "..####", "..####", "......"}},
                                         TRegionCase{"NegativeMarginsClearNothing",
                                                     L"-3",
                                                     L"0",
                                                     L"0",
                                                     L"-1",
                                                     L"",
                                                     L"",
                                                     L"",
                                                     {"######", "######", "######", "######"}},
                                         TRegionCase{"MarginsLargerThanThePicture",
                                                     L"10",
                                                     L"20",
                                                     L"30",
                                                     L"40",
                                                     L"",
                                                     L"",
                                                     L"",
                                                     {"......", "......", "......", "......"}},
                                         TRegionCase{"LeftMarginAloneCoversEverything",
                                                     L"6",
                                                     L"0",
                                                     L"0",
                                                     L"0",
                                                     L"",
                                                     L"",
                                                     L"",
                                                     {"......", "......", "......", "......"}},
                                         // Pixels exactly on the circle stay.
                                         TRegionCase{"CircleOfRadiusOne",
                                                     L"0",
                                                     L"0",
                                                     L"0",
                                                     L"0",
                                                     L"2",
                                                     L"1",
                                                     L"2",
                                                     {"..#...", ".###..", "..#...", "......"}},
                                         TRegionCase{"RadiusZeroKeepsAnIntegerCentre",
                                                     L"0",
                                                     L"0",
                                                     L"0",
                                                     L"0",
                                                     L"3",
                                                     L"2",
                                                     L"0",
                                                     {"......", "......", "...#..", "......"}},
                                         TRegionCase{"RadiusZeroOffTheGridKeepsNothing",
                                                     L"0",
                                                     L"0",
                                                     L"0",
                                                     L"0",
                                                     L"3.5",
                                                     L"2",
                                                     L"0",
                                                     {"......", "......", "......", "......"}},
                                         TRegionCase{"CircleAndMargins",
                                                     L"1",
                                                     L"0",
                                                     L"0",
                                                     L"0",
                                                     L"0",
                                                     L"0",
                                                     L"6",
                                                     {".###..", ".##...", ".##...", "......"}}),
                         TCaseName());

// Circles anywhere, of any size, against the test of every pixel: the centre inside, off the
// grid, outside the picture at each side, a circle covering everything or nothing.
TEST_F(TAnalysisImageTest, CircleClearsWhatTestingEveryPixelClears)
{
    // Each entry is centre x, centre y and diameter. A diameter of 200 covers the whole 37 x 29
    // picture, the centre (90, 90) with radius 5 reaches none of it, and a diameter of 1 around
    // (18, 14) leaves just the centre pixel.
    const std::vector<std::array<const wchar_t*, 3>> circles = {
        {L"18.5", L"14", L"21"}, {L"-6", L"3", L"40"}, {L"40", L"-9.25", L"35"},
        {L"3", L"40", L"30"},    {L"18", L"14", L"1"}, {L"17.3", L"13.7", L"200"},
        {L"90", L"90", L"10"},   {L"0", L"28", L"57"}};
    const int width = 37, height = 29;
    auto image = Load(WritePicture(width, height, [](int, int) { return clWhite; }));
    FormOptions->CheckBoxActivateCircle->SetChecked(true);
    for (const auto& [centreX, centreY, diameter] : circles)
    {
        FormOptions->EditExclX->SetText(centreX);
        FormOptions->EditExclY->SetText(centreY);
        FormOptions->EditExclDiam->SetText(diameter);
        FormOptions->OptionsFromControls();
        // Every circle gets fresh data with a full mask. Applying the region only clears, so zeros
        // from the previous circle would otherwise remain.
        TAnalysisData region(width, height);
        region.Mask.Fill(1);

        region.ApplyAnalysisRegion();

        // Centre and radius are read back from the options, so the check uses the same converted
        // numbers rather than its own reading of the text.
        const float cx = FormOptions->CircleX(), cy = FormOptions->CircleY();
        const float radius = FormOptions->CircleRadius();
        int differences = 0;
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
            {
                const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
                // Without active margins, a frame of one pixel is cleared as well.
                const bool frame = x == 0 || y == 0 || x == width - 1 || y == height - 1;
                // The comparison is strict, so a pixel exactly on the circle stays. The frame
                // condition goes first and clears edge pixels even where the circle covers them.
                const int expected = frame || dx * dx + dy * dy > radius * radius ? 0 : 1;
                differences += region.Mask[x][y] != expected;
            }
        // The circle's text is added to the message because one test runs through all of them.
        EXPECT_EQ(differences, 0) << ToUtf8(String(centreX) + L", " + centreY + L", " + diameter);
    }
}

} // namespace

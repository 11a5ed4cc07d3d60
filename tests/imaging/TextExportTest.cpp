// The library's text exports: one rule for every writer (the file is replaced atomically, and a
// file that cannot be written raises EFCreateError with the old file intact), and numbers that
// keep their '.' when Qt's start-up has put the C library into a comma locale.

#include "CaseName.h"
#include "imaging/QHaar.h"
#include "imaging/QKernel.h"
#include "imaging/QLine.h"
#include "imaging/QListLine.h"
#include "imaging/QListPoint.h"
#include "imaging/QListROIU.h"
#include "imaging/QROIC.h"
#include "imaging/QROID.h"
#include "imaging/QROII.h"
#include "imaging/QROIRGB.h"
#include "imaging/QROIU.h"
#include "imaging/QTextTable.h"
#include "platform/core/Exceptions.h"
#include "platform/graphics/Graphics.h"
#include "tests/testing/ScratchFolder.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace
{
TEST(TQTextTable, NumbersAsTheCRuntimePrintsThem)
{
    TQTextTable table;
    // The uint8_t has to come out as the number 200, not as a character, and the size_t is 2^64 -
    // 1, which a signed conversion would print as -1.
    table << "a\t" << -7 << '\t' << uint8_t{200} << '\t' << size_t{18446744073709551615u} << '\t';
    table.Fixed(0.1) << '\t';
    // Six decimals round this to zero, but the sign stays, as with printf. The 1e20 that follows
    // is written out in full, without an exponent.
    table.Fixed(-2.5e-7) << '\t';
    table.Fixed(1e20) << '\n';
    EXPECT_EQ(
        table.Text(),
        "a\t-7\t200\t18446744073709551615\t0.100000\t-0.000000\t100000000000000000000.000000\n");
    // Neither number is an exact binary fraction, so the stored value decides: the first lies just
    // below the half and goes down, the second just above it and goes up.
    EXPECT_EQ(FixedSix(0.0000005), "0.000000") << "ties round to even as printf does";
    EXPECT_EQ(FixedSix(2.0000005), "2.000001");
}

// Keeps every file written from now on below bytes, as a full disk would, until destroyed.
class TFullDisk
{
public:
    explicit TFullDisk(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        // Writing past the limit raises SIGXFSZ, whose default action ends the process. With the
        // signal ignored the write fails with an error instead, which is what the writers have to
        // handle.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFullDisk()
    {
        // The limit covers the whole process, so it goes first; the old signal handling comes back
        // once large writes are possible again.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    // A copy would restore the limit and the handler a second time, perhaps while another limit is
    // in force.
    TFullDisk(const TFullDisk&) = delete;
    TFullDisk& operator=(const TFullDisk&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

struct TWriterCase
{
    std::string Name;
    // Builds its own small object and saves it under the given name, so the same case can run in
    // several tests without shared state.
    std::function<void(const String&)> Save;
};

std::unique_ptr<TQROIU> GreyItem()
{
    auto item = std::make_unique<TQROIU>(2, 1);
    // Marks both pixels as belonging to the region, so that the list export counts an area of 2
    // and a mean of (1 + 2) / 2 = 1.5.
    item->Fill(1);
    item->Values[0][0] = 1;
    item->Values[1][0] = 2;
    return item;
}

std::vector<TWriterCase> Writers()
{
    // Captures nothing and is copied into the case that uses it, since the cases outlive this
    // function.
    auto rectangleFeature = []
    {
        auto feature = std::make_unique<TQHaarFeature>();
        feature->MakeDoubleHaarFeature(24, 12);
        return feature;
    };
    return {
        {"BaseRegion", [](const String& f) { TQROIL(3, 2).SaveToFile(f); }},
        {"Line", [](const String& f) { TQLine(1.5, 2, 3, 4, 10, 20).SaveToFile(f); }},
        {"PointList",
         [](const String& f)
         {
             TQListPoint points;
             points.AddPoint(3, 4, 0, 0);
             points.SaveToFile(f);
         }},
        {"Kernel", [](const String& f) { TQFilter(3).SaveToFile(f); }},
        {"KernelSet",
         [](const String& f)
         {
             TQFilterSet set;
             const TQFilter kernel(3);
             set.Build(&kernel, 1, false);
             set.SaveToFile(f);
         }},
        {"GreyRegion", [](const String& f) { GreyItem()->SaveToFile(f); }},
        {"IntRegion", [](const String& f) { TQROII(2, 2).SaveToFile(f); }},
        {"DoubleRegion", [](const String& f) { TQROID(2, 2).SaveToFile(f); }},
        {"LineList",
         [](const String& f)
         {
             TQListLine lines;
             lines.Add(new TQLine(0, 0, 3, 4, 0, 0));
             lines.SaveToFile(f);
         }},
        {"GreyRegionList",
         [](const String& f)
         {
             TQListROIU list;
             // release() gives up the item here, so the list has to free it.
             list.Add(GreyItem().release());
             list.SaveToFile(f);
         }},
        {"ColourRegion", [](const String& f) { TQROIRGB(2, 2).SaveToFile(f); }},
        {"ComplexRegion", [](const String& f) { TQROIC(2, 2).SaveToFile(f); }},
        {"ComplexSpectrum", [](const String& f) { TQROIC(2, 2).SaveSpectrumToFile(f); }},
        {"HaarRectangle", [](const String& f) { TQHaar(1, 2, 3, 4, -1, 0, 0).SaveToFile(f); }},
        {"HaarFeature", [=](const String& f) { rectangleFeature()->SaveToFile(f); }},
        {"HaarFeatureList",
         [](const String& f)
         {
             TQHaarFeatureList list;
             list.MakeAndAddAllDoubleHaarFeatures(24, 12, 90);
             list.SaveToFile(f);
         }},
    };
}

class TextExportWriterTest : public testing::TestWithParam<TWriterCase>
{
protected:
    ScratchFolder folder;
};

TEST_P(TextExportWriterTest, ReplacesTheOldFile)
{
    const String fileName = folder.File("export.txt");
    WriteWholeFile(fileName, "old");
    GetParam().Save(fileName);
    const std::string text = ReadWholeFile(fileName);
    EXPECT_NE(text, "old");
    // The old content has three bytes, so a longer text also rules out a file that was merely
    // emptied or cut short.
    EXPECT_GT(text.size(), 3u);
    EXPECT_EQ(folder.EntryCount(), 1) << "no temporary file is left beside it";
}

TEST_P(TextExportWriterTest, AMissingFolderRaises)
{
    const String fileName = folder.File("missing/export.txt");
    EXPECT_THROW(GetParam().Save(fileName), EFCreateError);
    // The writer must not create the missing folder or the file on its own.
    EXPECT_FALSE(std::filesystem::exists(ToUtf8(fileName)));
}

TEST_P(TextExportWriterTest, AFullDiskRaisesAndKeepsTheOldFile)
{
    const String fileName = folder.File("export.txt");
    WriteWholeFile(fileName, "old");
    {
        // The old file is written before the limit starts, and the inner block ends the limit
        // before the checks. At 4 bytes an export is cut off in the middle, so the failure comes
        // while writing, not when the file is opened.
        const TFullDisk full(4);
        EXPECT_THROW(GetParam().Save(fileName), EFCreateError);
    }
    EXPECT_EQ(ReadWholeFile(fileName), "old");
    EXPECT_EQ(folder.EntryCount(), 1) << "the cut-off temporary file is gone";
}

INSTANTIATE_TEST_SUITE_P(, TextExportWriterTest, testing::ValuesIn(Writers()), TCaseName());

// Starts the Qt platform with the environment of a German user, as the program's start-up does,
// so that the C library's numbers take a decimal comma; back to "C" when destroyed.
class TCommaLocale
{
public:
    TCommaLocale()
    {
        // LC_ALL overrides LC_NUMERIC, which overrides LANG. Setting all three gives the same
        // locale whichever of them was set before.
        for (const char* name : {"LC_ALL", "LANG", "LC_NUMERIC"})
        {
            const char* value = std::getenv(name);
            // An unset variable is kept apart from an empty one, because the destructor has to
            // remove the first and restore the second.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            setenv(name, Locale, 1);
        }
        // The graphics layer starts a QGuiApplication for its first text, and Qt's start-up
        // sets the C locale from the environment.
        TBitmap bitmap;
        bitmap.SetSize(4, 4);
        // The width is of no interest; measuring a text is what starts Qt. The environment must be
        // set by then, as start-up reads it.
        bitmap.Canvas()->TextWidth(L"1,5");
        // Asked before the fallback below, so that it tells whether Qt or the explicit setlocale
        // brought the comma.
        StartedByQt = HasComma();
        // A test before this one in the same process may have started Qt already.
        if (!StartedByQt)
            std::setlocale(LC_ALL, Locale);
    }
    ~TCommaLocale()
    {
        // The locale goes back to "C" without looking at what it was before, while the environment
        // variables get their saved values.
        std::setlocale(LC_ALL, "C");
        for (const auto& [name, value] : saved_)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
    }
    TCommaLocale(const TCommaLocale&) = delete;
    TCommaLocale& operator=(const TCommaLocale&) = delete;

    static bool HasComma()
    {
        char text[16];
        // snprintf follows the locale in force, so this tests the real effect. If the locale is
        // not installed, setlocale changes nothing and this gives false.
        std::snprintf(text, sizeof text, "%f", 1.5);
        return std::string(text) == "1,500000";
    }

    static constexpr const char* Locale = "de_DE.UTF-8";
    bool StartedByQt = false;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct TCommaCase
{
    std::string Name;
    std::function<void(const String&)> Save;
    // The whole file, header line included, so a comma in any column fails the comparison.
    std::string Expected;
};

std::vector<TCommaCase> CommaCases()
{
    auto complexPixel = []
    {
        auto region = std::make_unique<TQROIC>(1, 1);
        region->Fill(1);
        // 3 + 4i has the magnitude 5 and the argument atan2(4, 3) = 0.927295, so the derived
        // columns are easy to check.
        region->Values[0][0] = {3.0, 4.0};
        return region;
    };
    return {
        {"Line", [](const String& f) { TQLine(1.5, 2, 3, 4, 10, 20).SaveToFile(f); },
         "Xi\tYi\tXf\tYf\tX0\tY0\n1.500000\t2.000000\t3.000000\t4.000000\t10\t20\n"},
        {"LineList",
         [](const String& f)
         {
             TQListLine lines;
             // The ends differ by 3 and 4, which gives the length 5, while the 0.1 and 3.1 put
             // real decimals into the coordinates.
             lines.Add(new TQLine(0.1, 0, 3.1, 4, 5, 6));
             lines.SaveToFile(f);
         },
         "i\tX0\tY0\txi\tyi\txf\tyf\tLength\n"
         "0\t5\t6\t0.100000\t0.000000\t3.100000\t4.000000\t5.000000\n"},
        {"GreyRegionList",
         [](const String& f)
         {
             TQListROIU list;
             list.Add(GreyItem().release());
             // A position other than 0 shows that the X0 column comes from the item.
             list.Items[0]->X0 = 7;
             list.SaveToFile(f);
         },
         "i\tX0\tY0\tmaxX\tmaxY\tArea\tMean\tMedian\n0\t7\t0\t2\t1\t2\t1.500000\t" +
             std::to_string(GreyItem()->Median(false)) + "\n"},
        {"ComplexRegion", [=](const String& f) { complexPixel()->SaveToFile(f); },
         "i\tj\tl\tgMag\tgArg\tgReal\tgImag\n0\t0\t1\t5.000000\t0.927295\t3.000000\t4.000000\n"},
        {"ComplexSpectrum", [=](const String& f) { complexPixel()->SaveSpectrumToFile(f); },
         "i\tj\trad\tl\tgMag\tgArg\tgReal\tgImag\n"
         "0\t0\t0.000000\t1\t5.000000\t0.927295\t3.000000\t4.000000\n"},
        {"DoubleRegion",
         [](const String& f)
         {
             TQROID region(1, 1);
             region.Fill(1);
             // The expected 100.010002 is 100.01 in single precision; as a double it would print
             // as 100.010000. The value passes through a float on its way to the text.
             region.Values[0][0] = 100.01;
             region.SaveToFile(f);
         },
         "i\tj\tl\tg\n0\t0\t1\t100.010002\n"},
    };
}

TEST(TextExport, NumbersKeepTheirPointUnderACommaLocale)
{
    // Must be built before the locale changes: the expected median comes from std::to_string,
    // which may itself write a decimal comma under such a locale.
    const std::vector<TCommaCase> cases = CommaCases();
    ScratchFolder folder;
    const TCommaLocale comma;
    ASSERT_TRUE(TCommaLocale::HasComma())
        << TCommaLocale::Locale << " is not available: scripts/setup generates it";
    // Puts into the test report which of the two ways set the locale in this run.
    RecordProperty("LocaleSetBy", comma.StartedByQt ? "Qt" : "setlocale");
    for (const TCommaCase& c : cases)
    {
        const String fileName = folder.File(c.Name + ".txt");
        c.Save(fileName);
        EXPECT_EQ(ReadWholeFile(fileName), c.Expected) << c.Name;
    }
}
} // namespace

/*
 * Runs the whole analysis over pictures drawn in code or taken from sample files and checks the
 * object records, threshold text, progress values and message boxes that come out. A test changes
 * controls on the shared options form first, then draws a picture that is saved as a bitmap,
 * loaded into an analysis image and analysed. The controls are copied into the options right
 * before loading, so a change made after that does not reach the run. Global pointers and flags
 * for options, host, abort and worker count are set around each test and put back afterwards.
 * Derived fixtures add parameters, worker counts or sample data on top of the same path.
 */
#include "analysis/AnalysisHost.h"
#include "analysis/AnalysisImage.h"
#include "analysis/ParallelSteps.h"
#include "options/FormOptions.h"
#include "platform/core/Thread.h"
#include "support/FormState.h"
#include "tests/analysis/NoisyDentGrain.h"
#include "tests/analysis/PictureTestSupport.h"
#include "tests/imaging/CaseName.h"
#include "tests/testing/DecimalSeparator.h"
#include "tests/testing/ScratchFolder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// A fresh options form for every case (restored afterwards): grey channel, no filters, fixed
// threshold 128, no separation, every range wide open.
class TAnalysisPipelineTest : public TPictureTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so this level can use what it
        // provides throughout.
        TPictureTest::SetUp();
        // The global pointer is saved before it is replaced. Googletest builds a new fixture
        // object for each test, so options_ is a new form each time and no control state carries
        // over.
        previousOptions_ = FormOptions;
        FormOptions = options_.get();
        FormOptions->RadioGroupColor->SetItemIndex(0);
        FormOptions->CheckBoxInvertImage->SetChecked(false);
        FormOptions->CheckBoxActivateBorder->SetChecked(false);
        FormOptions->CheckBoxActivateCircle->SetChecked(false);
        SetText(FormOptions->EditMedianBackground, L"0");
        FormOptions->CheckBoxAbsoluteValueDifference->SetChecked(false);
        SetText(FormOptions->EditMeanFilter, L"0");
        SetText(FormOptions->EditMedian, L"0");
        // Item 3 is the fixed threshold, which reads its level from EditThresFixed. Tests that
        // want another kind change the item before they analyse.
        FormOptions->ComboBoxThresholdKind->SetItemIndex(3);
        SetText(FormOptions->EditThresFixed, L"128");
        // The final level is the found or fixed level times this factor, so 1 leaves 128 at 128.
        SetText(FormOptions->EditRelThresCol, L"1");
        FormOptions->CheckBoxExclFormPre->SetChecked(false);
        FormOptions->CheckBoxRemoveHoles->SetChecked(false);
        FormOptions->CheckBoxSeparation->SetChecked(false);
        FormOptions->CheckBoxConvexity->SetChecked(false);
        FormOptions->CheckBoxArea->SetChecked(false);
        FormOptions->CheckBoxForm->SetChecked(false);
        FormOptions->RadioButtonExactWS->SetChecked(true);
        SetText(FormOptions->EditWaterShedPercentile, L"1");
        SetRanges(L"0", L"1000000", L"0", L"255", L"0", L"1");
        FormOptions->CheckBoxExcludeEdgeElements->SetChecked(false);
        // Points at a member of this fixture, so TearDown has to clear it before the fixture is
        // destroyed.
        AnalysisHost = &Host;
        AnalysisAbortFlag = 0;
    }
    void TearDown() override
    {
        // The globals are detached while Host and options_ are still alive. Leaving them set would
        // have the next user follow pointers into a destroyed fixture.
        AnalysisHost = nullptr;
        AnalysisAbortFlag = 0;
        FormOptions = previousOptions_;
        TPictureTest::TearDown();
    }

    // Takes the common edit base class, so one helper serves all the edit fields used here.
    // Numbers go in as text because the analysis parses them itself, which the tests with
    // unreadable numbers rely on.
    static void SetText(TCustomEdit* edit, const String& text) { edit->SetText(text); }

    // Turns the separation on, with the exact routine or the fast one.
    static void SeparateWith(bool exact)
    {
        FormOptions->CheckBoxSeparation->SetChecked(true);
        FormOptions->RadioButtonExactWS->SetChecked(exact);
        FormOptions->RadioButtonFastWS->SetChecked(!exact);
    }

    // Sets the lower and upper limits for size, brightness and form factor together, so a test
    // can't leave one of them from an earlier setting. Objects outside them keep their record and
    // get a failing status.
    static void SetRanges(const String& minSize, const String& maxSize, const String& minBright,
                          const String& maxBright, const String& minForm, const String& maxForm)
    {
        SetText(FormOptions->EditMinSize, minSize);
        SetText(FormOptions->EditMaxSize, maxSize);
        SetText(FormOptions->EditMinBright, minBright);
        SetText(FormOptions->EditMaxBright, maxBright);
        SetText(FormOptions->EditMinFormFaktor, minForm);
        SetText(FormOptions->EditMaxFormFaktor, maxForm);
    }

    // A grey picture whose pixel (x, y) has value(x, y), loaded and analysed with the options
    // as they stand.
    std::unique_ptr<TAnalysisImage> Analyse(int width, int height,
                                            const std::function<int(int, int)>& value)
    {
        return AnalyseFile(WritePicture(width, height, value));
    }

    // Saves the picture to disk so that the run goes through the real loading code. Tests that
    // analyse one picture several times call this once and pass the name on to AnalyseFile.
    String WritePicture(int width, int height, const std::function<int(int, int)>& value)
    {
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bitmap.SetPixelColor(x, y, Grey(value(x, y)));
        // The counter gives each picture of a test its own name, so a second one does not
        // overwrite the first.
        const String name = Folder.File("picture" + std::to_string(++written_) + ".bmp");
        bitmap.SaveToFile(name);
        return name;
    }

    // Expects the controls to be final: it copies them into the options, loads the file, then
    // analyses. The abort flag is not reset here, so a test can set it beforehand and have it seen
    // by the run.
    std::unique_ptr<TAnalysisImage> AnalyseFile(const String& name)
    {
        FormOptions->OptionsFromControls();
        auto image = std::make_unique<TAnalysisImage>(Control.get(), 1, name);
        EXPECT_FALSE(image->LoadFailed);
        // Cleared after loading, so MessagesShown counts just the boxes of the region step and the
        // analysis.
        Boxes.Clear();
        // As the main window's run: the working data cut to the analysis region first.
        image->WorkData->ApplyAnalysisRegion();
        image->Analyse();
        return image;
    }

    // Returns a reference into the image's records, so the image has to outlive it. Callers keep
    // the image in a local variable for that reason.
    static TObjectRecord& OnlyRecord(const TAnalysisImage& image)
    {
        EXPECT_EQ(image.Records->Items.Count(), 1);
        return *image.Records->Record(0);
    }

    int MessagesShown() const { return static_cast<int>(Boxes.Shown().size()); }

    // The scratch folder, control and host belong to the fixture, so they outlive the images that
    // tests hold in local variables.
    ScratchFolder Folder;
    std::unique_ptr<TImage> Control = MakeControl(20, 20);
    TRecordingHost Host;

private:
    std::unique_ptr<TFormOptions> options_ = std::make_unique<TFormOptions>(nullptr);
    TFormOptions* previousOptions_ = nullptr;
    int written_ = 0;
};

// The far edges are excluded: left 3 with side 5 covers columns 3 to 7, five pixels in all.
bool InSquare(int x, int y, int left, int top, int side)
{
    return x >= left && x < left + side && y >= top && y < top + side;
}

// Three separate 5 x 5 squares of 200 in a row, for a 40 x 12 picture.
int ThreeSquares(int x, int y)
{
    return InSquare(x, y, 3, 3, 5) || InSquare(x, y, 15, 3, 5) || InSquare(x, y, 27, 3, 5) ? 200
                                                                                           : 0;
}

// The rim is included: centre 19 with radius 10 covers columns 9 to 29 on the middle row, 21
// pixels. Centres may lie between pixels.
bool InDisc(int x, int y, double cx, double cy, double r)
{
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

TEST_F(TAnalysisPipelineTest, FilledSquareGetsEveryMeasure)
{
    // The square covers columns 10 to 19 and rows 8 to 17, well away from the border. Its centre
    // of pixel positions is therefore (14.5, 12.5), the X and Y expected below.
    auto image = Analyse(30, 30, [](int x, int y) { return InSquare(x, y, 10, 8, 10) ? 200 : 0; });
    const TObjectRecord& r = OnlyRecord(*image);
    EXPECT_EQ(r.Status, osAuto);
    EXPECT_EQ(r.OrigStatus, osAuto);
    EXPECT_EQ(r.ID, 0);
    EXPECT_DOUBLE_EQ(r.Size, 100.0);
    EXPECT_DOUBLE_EQ(r.Perimeter, 40.0);
    // Form factor is 4 pi times area over perimeter squared: 4 pi * 100 / 40^2 = 0.7853982. The
    // degree of circularity further down is its square root, 0.886227, and the Horton factor is
    // the inverse of that, 1.128379.
    EXPECT_EQ(r.FormFactor, 0.7853982f);
    EXPECT_NEAR(r.DiamFeretMin, 10.0, 1e-6);
    // The corner pixel centres are 9 apart in both directions, which gives 9 * sqrt(2) =
    // 12.727922, and one pixel is added for their extent. The smallest diameter is 9 + 1 = 10 by
    // the same rule.
    EXPECT_NEAR(r.DiamFeretMax, 13.727922, 1e-6);
    EXPECT_NEAR(r.DiamFeretRatio, 0.728442, 1e-6);
    EXPECT_NEAR(r.RadiusInnerCircle, 5.0, 1e-9);
    // The circle of area 100 has diameter 2 * sqrt(100 / pi) = 11.283792, and the one of perimeter
    // 40 has 40 / pi = 12.732395.
    EXPECT_NEAR(r.CircleDiameterFromArea, 11.283792, 1e-6);
    EXPECT_NEAR(r.CircleDiameterFromPerimeter, 12.732395, 1e-6);
    // The equal-area diameter over the largest Feret diameter: 11.283792 / 13.727922 = 0.821959.
    // The Pentland ratio below is the square of this, 0.675617.
    EXPECT_NEAR(r.WadellCircularityShapeRatio, 0.821959, 1e-6);
    EXPECT_NEAR(r.AreaRootToPerimeterDiameter, 0.785398, 1e-6);
    EXPECT_NEAR(r.DegreeOfCircularity, 0.886227, 1e-6);
    EXPECT_NEAR(r.HortonCompactnessFactor, 1.128379, 1e-6);
    EXPECT_NEAR(r.PentlandProjectionSphericityRatio, 0.675617, 1e-6);
    // The inner radius over the largest Feret diameter: 5 / 13.727922 = 0.364221.
    EXPECT_NEAR(r.ModificationRatio, 0.364221, 1e-6);
    EXPECT_NEAR(r.ExtentRatio, 0.728442, 1e-6);
    EXPECT_DOUBLE_EQ(r.ConvexityRatio, 1.0);
    EXPECT_DOUBLE_EQ(r.RugosityCoefficient, 1.0);
    // The outer radius has no number of its own here. These two checks tie the ratios to whatever
    // radius was measured, so they test the formulas and not the circle fit.
    EXPECT_NEAR(r.RadiiRatio, r.RadiusInnerCircle / r.RadiusOuterCircle, 1e-12);
    EXPECT_NEAR(r.TickelRatio, 4 * 100.0 / (4 * M_PI * r.RadiusOuterCircle * r.RadiusOuterCircle),
                1e-9);
    EXPECT_GT(r.Solidity, 0.9);
    EXPECT_FLOAT_EQ(r.X, 14.5f);
    EXPECT_FLOAT_EQ(r.Y, 12.5f);
    EXPECT_FLOAT_EQ(r.Brightness, 200.0f);
    EXPECT_EQ(r.TouchesBorder, 0);
    // The outermost pixel on each side does not count towards the region, so 30 x 30 leaves 28 x
    // 28.
    EXPECT_EQ(image->Records->RegionArea, 28 * 28);
}

// A small object drawn as text ('#' set), for the ratio bounds.
struct TSmallObjectCase
{
    const char* Name;
    std::vector<std::string> Rows;
    // Googletest finds this by argument lookup and prints the case's name in failure messages in
    // place of its raw bytes.
    friend void PrintTo(const TSmallObjectCase& c, std::ostream* out) { *out << c.Name; }
};

class TSmallObjectRatios : public TAnalysisPipelineTest,
                           public testing::WithParamInterface<TSmallObjectCase>
{
};

// Pixel perimeters of small objects come out short, which would lift the circularity and the
// convexity above 1 and their inverses below it.
TEST_P(TSmallObjectRatios, StayOnTheirSideOfOne)
{
    const std::vector<std::string>& rows = GetParam().Rows;
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows[0].size());
    // Six extra pixels each way put a margin of three around the drawing, so the object stays
    // clear of the border and no part of it is cut off.
    auto image = Analyse(width + 6, height + 6,
                         [&](int x, int y)
                         {
                             const bool inside =
                                 x >= 3 && y >= 3 && x < width + 3 && y < height + 3;
                             return inside && rows[size_t(y - 3)][size_t(x - 3)] == '#' ? 200 : 0;
                         });
    const TObjectRecord& r = OnlyRecord(*image);
    EXPECT_LE(r.FormFactor, 1.0f);
    EXPECT_LE(r.DegreeOfCircularity, 1.0);
    EXPECT_LE(r.ConvexityRatio, 1.0);
    EXPECT_GE(r.HortonCompactnessFactor, 1.0);
    EXPECT_GE(r.RugosityCoefficient, 1.0);
    // The two measures are inverses of each other. If only one of them were held at 1, the product
    // would drift away from 1 and show it.
    EXPECT_DOUBLE_EQ(r.HortonCompactnessFactor * r.DegreeOfCircularity, 1.0);
    // Where the form factor is held at 1, so is the circularity, its square root.
    if (r.FormFactor == 1.0f)
    {
        EXPECT_EQ(r.DegreeOfCircularity, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pipeline, TSmallObjectRatios,
    testing::Values(TSmallObjectCase{"OnePixel", {"#"}},
                    TSmallObjectCase{"Plus", {".#.", "###", ".#."}},
                    TSmallObjectCase{"Diamond", {"..#..", ".###.", "#####", ".###.", "..#.."}},
                    TSmallObjectCase{"Disc", {".###.", "#####", "#####", "#####", ".###."}},
                    TSmallObjectCase{"Ring", {"#####", "#...#", "#...#", "#...#", "#####"}}),
    TCaseName());

TEST_F(TAnalysisPipelineTest, FixedThresholdKeepsValuesAboveIt)
{
    // Column 3 holds 128, column 6 holds 129: only the second is an object.
    auto image = Analyse(12, 12,
                         [](int x, int y)
                         {
                             if (y < 3 || y > 8)
                                 return 0;
                             return x == 3 ? 128 : x == 6 ? 129 : 0;
                         });
    EXPECT_EQ(Host.Threshold, L"TP: 0; T: 128");
    const TObjectRecord& r = OnlyRecord(*image);
    EXPECT_FLOAT_EQ(r.X, 6.0f);
    EXPECT_FLOAT_EQ(r.Brightness, 129.0f);
    // The mask is indexed by column first, then row: [6][5] is the column of 129 and [3][5] the
    // column of 128, both in row 5.
    EXPECT_EQ(image->WorkData->Mask[6][5], 1);
    EXPECT_EQ(image->WorkData->Mask[3][5], 0);
}

// Kind is the item index of the threshold list, Fixed and Relative are the texts typed into the
// form, and Info is the exact threshold text the host should receive.
struct TThresholdCase
{
    const char* Name;
    int Kind;
    const wchar_t* Fixed;
    const wchar_t* Relative;
    const wchar_t* Info;
    int Records;
};

class TThresholdLimits : public TAnalysisPipelineTest,
                         public testing::WithParamInterface<TThresholdCase>
{
};

// Covers both ends of the range. TP in the text is the automatic level before the factor, which
// stays 0 for a fixed threshold, and T is the level used. An object needs values strictly above T,
// so at 255 nothing is left, while at 0 even the ground of 10 becomes part of one object.
TEST_P(TThresholdLimits, ClampsTheFinalLevelToAByte)
{
    const TThresholdCase& c = GetParam();
    FormOptions->ComboBoxThresholdKind->SetItemIndex(c.Kind);
    SetText(FormOptions->EditThresFixed, c.Fixed);
    SetText(FormOptions->EditRelThresCol, c.Relative);
    // Two grey levels: the bimodal split lies between them.
    auto image = Analyse(20, 20, [](int x, int y) { return InSquare(x, y, 5, 5, 8) ? 255 : 10; });
    EXPECT_EQ(Host.Threshold, c.Info);
    EXPECT_EQ(image->Records->Items.Count(), c.Records);
    EXPECT_EQ(MessagesShown(), 0);
}

// With grey levels 10 and 255 the split is (10 + 255) / 2 = 132.5, cut to 132. A factor of 2 makes
// 264, which is held at 255.
INSTANTIATE_TEST_SUITE_P(
    Pipeline, TThresholdLimits,
    testing::Values(
        TThresholdCase{"BimodalAsFound", 1, L"0", L"1", L"TP: 132; T: 132", 1},
        TThresholdCase{"BimodalDoubledClampsTo255", 1, L"0", L"2", L"TP: 132; T: 255", 0},
        TThresholdCase{"FixedAboveAByteClampsTo255", 3, L"300", L"1", L"TP: 0; T: 255", 0},
        TThresholdCase{"FixedBelowZeroClampsTo0", 3, L"-5", L"1", L"TP: 0; T: 0", 1}),
    TCaseName());

TEST_F(TAnalysisPipelineTest, FixedThresholdThatIsNoNumberEndsTheRunWithItsMessage)
{
    SetText(FormOptions->EditThresFixed, L"zwölf");
    auto image = Analyse(20, 20, [](int x, int y) { return InSquare(x, y, 5, 5, 8) ? 255 : 10; });
    EXPECT_EQ(MessagesShown(), 1);
    // The text stops after TP because no final level was reached. The region area stays 0 and
    // progress ends at 37, whereas a complete run carries on to 38 and beyond.
    EXPECT_EQ(Host.Threshold, L"TP: 0");
    EXPECT_EQ(image->Records->Items.Count(), 0);
    EXPECT_EQ(image->Records->RegionArea, 0);
    EXPECT_EQ(Host.Progress.back(), 37);
}

// Runs all four pairings of system separator and typed separator. Had the mark been skipped as a
// grouping sign, 128.5 would have become 1285 and been held at 255, so T: 128 shows that it was
// read as a decimal mark and the fraction cut off.
TEST_F(TAnalysisPipelineTest, FixedThresholdTakesAPointOrACommaUnderEitherSeparator)
{
    for (const wchar_t separator : {L',', L'.'})
        for (const wchar_t* text : {L"128.5", L"128,5"})
        {
            // Lives for one pass of the inner loop, so each pairing starts by setting its own
            // separator.
            const TDecimalSeparatorScope scope(separator);
            Boxes.Clear();
            SetText(FormOptions->EditThresFixed, text);
            auto image =
                Analyse(20, 20, [](int x, int y) { return InSquare(x, y, 5, 5, 8) ? 255 : 10; });
            EXPECT_EQ(Host.Threshold, L"TP: 0; T: 128") << ToUtf8(text);
            EXPECT_EQ(MessagesShown(), 0) << ToUtf8(text);
        }
}

// Left decides whether the square meets the border: the region starts at column 1, so 1 touches it
// and 5 does not. The upper limits stay wide open in the test.
struct TStatusCase
{
    const char* Name;
    // Picture: a 6 x 6 square at (left, 4) of the given grey value.
    int Left;
    int Value;
    const wchar_t* MinSize;
    const wchar_t* MinBright;
    const wchar_t* MinForm;
    bool ExcludeEdge;
    int Status;
    int TouchesBorder;
};

class TStatusPrecedence : public TAnalysisPipelineTest,
                          public testing::WithParamInterface<TStatusCase>
{
};

// An object can fail several checks but holds one status, and a later check replaces an earlier
// one. The cases pin the order brightness, size, edge, form. OrigStatus has to agree with Status
// straight after a run.
TEST_P(TStatusPrecedence, LastFailingCheckDecides)
{
    const TStatusCase& c = GetParam();
    SetRanges(c.MinSize, L"1000000", c.MinBright, L"255", c.MinForm, L"1");
    FormOptions->CheckBoxExcludeEdgeElements->SetChecked(c.ExcludeEdge);
    auto image =
        Analyse(16, 16, [&](int x, int y) { return InSquare(x, y, c.Left, 4, 6) ? c.Value : 0; });
    const TObjectRecord& r = OnlyRecord(*image);
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.OrigStatus, c.Status);
    EXPECT_EQ(r.TouchesBorder, c.TouchesBorder);
}

// The square measures Size 36, Brightness 200, FormFactor 4 pi 36 / 24^2 = 0.785.
INSTANTIATE_TEST_SUITE_P(
    Pipeline, TStatusPrecedence,
    testing::Values(
        TStatusCase{"PassesEverything", 5, 200, L"0", L"0", L"0", true, osAuto, 0},
        TStatusCase{"LimitsEqualToTheValuePass", 5, 200, L"36", L"200", L"0", true, osAuto, 0},
        TStatusCase{"BrightnessAlone", 5, 200, L"0", L"201", L"0", true, osBrightness, 0},
        TStatusCase{"SizeWinsOverBrightness", 5, 200, L"37", L"201", L"0", true, osSize, 0},
        TStatusCase{"FormWinsOverSize", 5, 200, L"37", L"0", L"0.8", true, osForm, 0},
        TStatusCase{"EdgeWinsOverSize", 1, 200, L"37", L"0", L"0", true, osEdge, 1},
        TStatusCase{"FormWinsOverEdge", 1, 200, L"0", L"0", L"0.8", true, osForm, 1},
        TStatusCase{"EdgeOnlyMarkedWhenNotExcluded", 1, 200, L"0", L"0", L"0", false, osAuto, 1}),
    TCaseName());

TEST_F(TAnalysisPipelineTest, EmptyPictureStillSetsTheRegionArea)
{
    // Separation is on so that its steps appear in the progress list although there is nothing to
    // separate.
    FormOptions->CheckBoxSeparation->SetChecked(true);
    auto image = Analyse(10, 10, [](int, int) { return 0; });
    EXPECT_EQ(image->Objects->Count(), 0);
    EXPECT_EQ(image->Records->Items.Count(), 0);
    // The 10 x 10 picture without its one-pixel rim is 8 x 8 = 64. The area belongs to the region
    // and not to the objects, so it is set without any.
    EXPECT_EQ(image->Records->RegionArea, 64);
    // With no objects there is nothing between 39 and 60 or between 63 and 89, the two stretches
    // that are otherwise divided among regions and records.
    const std::vector<int> expected = {5,  6,  7,  31, 32, 33, 34, 35, 36,
                                       37, 38, 39, 60, 61, 62, 63, 89};
    EXPECT_EQ(Host.Progress, expected);
}

TEST_F(TAnalysisPipelineTest, SeparationProgressSplitsItsRangeOverTheRegions)
{
    FormOptions->CheckBoxSeparation->SetChecked(true);
    auto image = Analyse(40, 12, ThreeSquares);
    // Takes the values strictly between the two marks. The first iterator steps past 39 and the
    // second stops in front of 60.
    const std::vector<int> between(std::find(Host.Progress.begin(), Host.Progress.end(), 39) + 1,
                                   std::find(Host.Progress.begin(), Host.Progress.end(), 60));
    // The range from 40 to 60 is split over three regions and rounded down: 40, 40 + 20 / 3 = 46
    // and 40 + 40 / 3 = 53.
    EXPECT_EQ(between, (std::vector<int>{40, 46, 53}));
    EXPECT_EQ(image->Records->Items.Count(), 3);
    const std::vector<int> measuring(std::find(Host.Progress.begin(), Host.Progress.end(), 63) + 1,
                                     std::find(Host.Progress.begin(), Host.Progress.end(), 89));
    // Measuring splits 65 to 89 over three records in steps of 24 / 3 = 8.
    EXPECT_EQ(measuring, (std::vector<int>{65, 73, 81}));
}

// Three separate regions go through the separation, yet one message is expected. Parsing the limit
// again for each region would show three.
TEST_F(TAnalysisPipelineTest, SeparationLimitsThatAreNoNumbersAreReportedOncePerRun)
{
    FormOptions->CheckBoxSeparation->SetChecked(true);
    FormOptions->CheckBoxForm->SetChecked(true);
    SetText(FormOptions->EditFormExclusion, L"rund");
    auto image = Analyse(40, 12, ThreeSquares);
    EXPECT_EQ(MessagesShown(), 1);
    // The form condition fails against the no-number value: nothing is split.
    EXPECT_EQ(image->Records->Items.Count(), 3);
}

struct TSeparationCase
{
    const char* Name;
    bool Exact;
};

class TTouchingCircles : public TAnalysisPipelineTest,
                         public testing::WithParamInterface<TSeparationCase>
{
};

// The centres are 18 apart and the radii add up to 20, so the discs overlap in columns 27 to 29
// and the threshold alone yields one object.
TEST_P(TTouchingCircles, AreSeparatedIntoTwoObjects)
{
    SeparateWith(GetParam().Exact);
    auto image = Analyse(60, 40,
                         [](int x, int y) {
                             return InDisc(x, y, 19, 20, 10) || InDisc(x, y, 37, 20, 10) ? 200 : 0;
                         });
    // Asserted rather than expected, because the lines below read records 0 and 1.
    ASSERT_EQ(image->Records->Items.Count(), 2);
    // Sorted by position, so the test does not depend on the order in which the parts were stored.
    // The tolerance leaves room for where the cut falls through the overlap.
    const float left = std::min(image->Records->Record(0)->X, image->Records->Record(1)->X);
    const float right = std::max(image->Records->Record(0)->X, image->Records->Record(1)->X);
    EXPECT_NEAR(left, 19.0f, 1.5f);
    EXPECT_NEAR(right, 37.0f, 1.5f);
}

INSTANTIATE_TEST_SUITE_P(Pipeline, TTouchingCircles,
                         testing::Values(TSeparationCase{"Exact", true},
                                         TSeparationCase{"Fast", false}),
                         TCaseName());

class TNoisyGrain : public TAnalysisPipelineTest,
                    public testing::WithParamInterface<TSeparationCase>
{
};

// The run hands the separation the working data's values and the final level: a grain whose
// edge has one pixel of noise at the level is one object with either routine.
TEST_P(TNoisyGrain, WithADentOfNoiseStaysOneObject)
{
    SeparateWith(GetParam().Exact);
    // The level comes from the same header as the grain values, so the noise pixel keeps its
    // relation to the threshold.
    SetText(FormOptions->EditThresFixed, IntToStr(NoisyDentGrainLevel));
    constexpr int offset = 4;
    const auto height = static_cast<int>(NoisyDentGrainValues.size());
    const auto width = static_cast<int>(NoisyDentGrainValues[0].size());
    auto image = Analyse(
        width + 2 * offset, height + 2 * offset,
        [&](int x, int y)
        {
            const int gx = x - offset;
            const int gy = y - offset;
            // Pixels outside the table get a flat ground of 130, which frames the grain by four
            // pixels on each side.
            if (gx < 0 || gy < 0 || gx >= width || gy >= height)
                return 130;
            // The conversion to int is needed because both returns of the lambda must have the
            // same type, and 130 is an int.
            return int{NoisyDentGrainValues[static_cast<size_t>(gy)][static_cast<size_t>(gx)]};
        });
    EXPECT_EQ(image->Records->Items.Count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Pipeline, TNoisyGrain,
                         testing::Values(TSeparationCase{"Exact", true},
                                         TSeparationCase{"Fast", false}),
                         TCaseName());

// The counterpart to the touching circles: the same picture with separation off gives one object,
// which shows that the split above comes from the separation step.
TEST_F(TAnalysisPipelineTest, CircleWithoutSeparationStaysOneObject)
{
    auto image = Analyse(60, 40,
                         [](int x, int y) {
                             return InDisc(x, y, 19, 20, 10) || InDisc(x, y, 37, 20, 10) ? 200 : 0;
                         });
    EXPECT_EQ(image->Records->Items.Count(), 1);
}

// The 8 x 8 square has a form factor of 4 pi * 64 / 32^2 = 0.785, and the line is 1 x 16, far
// below 0.5. Rejected shapes get no record at all here, unlike objects that fail the range limits.
TEST_F(TAnalysisPipelineTest, ArtefactPrePassKeepsOnlyObjectsOnTheChosenSideOfTheForm)
{
    // A compact square and a thin line: only the square's form factor lies above 0.5.
    SetText(FormOptions->EditFormExcl, L"0.5");
    SetText(FormOptions->EditRelThresForm, L"1");
    FormOptions->CheckBoxExclFormPre->SetChecked(true);
    auto draw = [](int x, int y)
    { return InSquare(x, y, 3, 3, 8) || (x == 16 && y > 1 && y < 18) ? 200 : 0; };
    auto image = Analyse(20, 20, draw);
    ASSERT_EQ(image->Records->Items.Count(), 1);
    // The square covers columns 3 to 10, whose mean is 6.5. The line at column 16 identifies
    // itself by X in the same way below.
    EXPECT_NEAR(image->Records->Record(0)->X, 6.5f, 1e-4);

    // This box turns the comparison round. SetUp does not touch it, so the first half runs with
    // the form's own default. The second Analyse copies the controls again, which is what lets the
    // change take effect.
    FormOptions->CheckBoxExclFormLower->SetChecked(true);
    image = Analyse(20, 20, draw);
    ASSERT_EQ(image->Records->Items.Count(), 1);
    EXPECT_NEAR(image->Records->Record(0)->X, 16.0f, 1e-4);
}

TEST_F(TAnalysisPipelineTest, CancelAtTheSeparationStepLeavesRecordsUnmeasured)
{
    // Declared before the image so that it outlives it, since the image keeps a plain pointer to
    // it.
    auto view = MakeControl(20, 20);
    // One answer per step prompt: 1 goes on and 2 cancels, so the run stops at the third prompt.
    Boxes.QueueAnswer(1);
    Boxes.QueueAnswer(1);
    Boxes.QueueAnswer(2);
    // AnalyseFile is not used here because StepView and StepWise have to be set between loading
    // and analysing. The options therefore have to be copied by hand.
    FormOptions->OptionsFromControls();
    const String name = WritePicture(
        30, 20,
        [](int x, int y) { return InSquare(x, y, 3, 3, 6) || InSquare(x, y, 15, 6, 8) ? 200 : 0; });
    TAnalysisImage image(Control.get(), 1, name);
    image.StepView = view.get();
    image.StepWise = true;
    image.Analyse();

    ASSERT_EQ(Boxes.Shown().size(), 3u);
    EXPECT_EQ(Boxes.Shown()[2].Text, FormLanguage->LabelStepSeparationObjects->Caption());
    EXPECT_EQ(AnalysisAbortFlag, 1);
    ASSERT_EQ(image.Records->Items.Count(), 2);
    for (int i = 0; i < 2; ++i)
    {
        // The records already exist when the run is cancelled, but -1 in size and original status
        // marks them as not measured. Progress ends at 62, before the step that leads into
        // measuring.
        EXPECT_EQ(image.Records->Record(i)->Size, -1.0);
        EXPECT_EQ(image.Records->Record(i)->OrigStatus, -1);
    }
    EXPECT_EQ(Host.Progress.back(), 62);
}

TEST_F(TAnalysisPipelineTest, AbortBeforeTheRunLeavesEverythingUnset)
{
    FormOptions->OptionsFromControls();
    // Set after SetUp has cleared it and before the run. The first three progress values still
    // come, and the next one of a complete run, 31, does not.
    AnalysisAbortFlag = 1;
    auto image = Analyse(20, 20, [](int x, int y) { return InSquare(x, y, 5, 5, 8) ? 255 : 10; });
    EXPECT_EQ(Host.Progress, (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(image->Records->Items.Count(), 0);
    EXPECT_EQ(Host.Threshold, L"");
}

// ---- several workers: the records, progress and pumping of one ------------------------------

// Pairs of touching discs in a row under light that rises across the picture, with noise: wide
// enough for the picture passes to run in several bands of columns.
int DiscPairsOnUnevenLight(int x, int y)
{
    // A fixed hash of the position gives noise from 0 to 12, so the picture is the same on each
    // run and for each worker count. Unsigned arithmetic keeps the products and the remainder from
    // going negative.
    const int noise = static_cast<int>(
        (static_cast<unsigned>(x) * 7919u ^ static_cast<unsigned>(y) * 104729u) % 13u);
    // Light rises by one grey level per 50 columns, from 30 to 73 over 2200 columns.
    const int ground = 30 + x / 50 + noise;
    // Each strip of 110 columns holds one pair, so 2200 columns give 20. A pair reaches from
    // column 17 to 84 of its strip, so a pixel only needs to be tested against its own pair.
    const int pair = x / 110;
    const double cx = pair * 110 + 35;
    const double cy = 60 + (pair % 3) * 90;
    // The centres are about 33.2 apart and the radii add up to 34, so the discs just overlap. The
    // row cycles through 60, 150 and 240, which keeps the pairs inside a height of 300.
    const bool inside = InDisc(x, y, cx, cy, 18) || InDisc(x, y, cx + 33, cy + 4, 16);
    return std::min(255, inside ? ground + 120 : ground);
}

// Every measure of a record, for comparing two runs.
std::vector<double> MeasuresOf(const TObjectRecord& r)
{
    std::vector<double> measures = {double(r.ID), double(r.Status), double(r.TouchesBorder)};
    for (const auto& measure : TObjectRecord::FloatMeasures)
        measures.push_back(r.*measure.Field);
    for (const auto& measure : TObjectRecord::DoubleMeasures)
        measures.push_back(r.*measure.Field);
    return measures;
}

struct TWorkerCase
{
    const char* Name;
    int Workers;
    bool Exact;
};

// Runs the same picture with different worker counts and records what the user interface would
// notice: progress values and message pumping. The settings switch on background correction, an
// automatic threshold, hole removal and separation, so many stages take part.
class TWorkerCounts : public TAnalysisPipelineTest, public testing::WithParamInterface<TWorkerCase>
{
protected:
    void SetUp() override
    {
        // Comes first because it resets the controls that are changed below.
        TAnalysisPipelineTest::SetUp();
        // The hook captures this fixture, so TearDown has to put the old one back before the
        // fixture goes away.
        previousPump_ = SetMessagePumpHook(
            [this]
            {
                ++Pumps;
                PumpsOffTheMainThread += TThread::IsMainThread() ? 0 : 1;
            });
        SetText(FormOptions->EditMedianBackground, L"10");
        FormOptions->ComboBoxThresholdKind->SetItemIndex(0);
        FormOptions->CheckBoxRemoveHoles->SetChecked(true);
        SeparateWith(GetParam().Exact);
        // A minimum size of 20 gives small specks of noise a failing status. They keep their
        // records and are compared between the runs as well.
        SetRanges(L"20", L"1000000", L"0", L"255", L"0", L"1");
    }
    void TearDown() override
    {
        AnalysisWorkers = 0;
        SetMessagePumpHook(previousPump_);
        TAnalysisPipelineTest::TearDown();
    }

    // The measures of every record, the progress values and the pumps of a run on workers.
    struct TRun
    {
        std::vector<std::vector<double>> Records;
        std::vector<int> Progress;
        int Pumps = 0;
    };
    // Progress and Pumps are reset so that each run is counted by itself. PumpsOffTheMainThread is
    // left to add up, so the one check at the end of the test covers both runs.
    TRun RunOn(int workers, const String& picture)
    {
        AnalysisWorkers = workers;
        Host.Progress.clear();
        Pumps = 0;
        auto image = AnalyseFile(picture);
        TRun run;
        for (int i = 0; i < image->Records->Items.Count(); ++i)
            run.Records.push_back(MeasuresOf(*image->Records->Record(i)));
        run.Progress = Host.Progress;
        run.Pumps = Pumps;
        return run;
    }

    int Pumps = 0;
    int PumpsOffTheMainThread = 0;

private:
    TMessagePumpHook previousPump_;
};

TEST_P(TWorkerCounts, GiveTheRecordsProgressAndPumpsOfOneWorker)
{
    // Written once and loaded by both runs, so a difference can only come from the worker count.
    const String picture = WritePicture(2200, 300, DiscPairsOnUnevenLight);
    const TRun one = RunOn(1, picture);
    // 20 pairs: more records than that means separated pairs went through the workers too.
    ASSERT_GT(one.Records.size(), 20u);
    const TRun several = RunOn(GetParam().Workers, picture);
    ASSERT_EQ(several.Records.size(), one.Records.size());
    // Compared for exact equality, without a tolerance: results must not depend on how the work
    // was divided or in which order parts were finished. The size check before the loop keeps the
    // index valid.
    for (size_t i = 0; i < one.Records.size(); ++i)
        EXPECT_EQ(several.Records[i], one.Records[i]) << "record " << i;
    EXPECT_EQ(several.Progress, one.Progress);
    EXPECT_EQ(several.Pumps, one.Pumps);
    EXPECT_EQ(PumpsOffTheMainThread, 0);
}

INSTANTIATE_TEST_SUITE_P(Pipeline, TWorkerCounts,
                         testing::Values(TWorkerCase{"TwoExact", 2, true},
                                         TWorkerCase{"ThreeFast", 3, false},
                                         TWorkerCase{"EightExact", 8, true}),
                         TCaseName());

// ---- the sample pictures: the count of included objects against the true count -------------

struct TSampleCase
{
    const char* Name;
};

class TSampleTest : public TAnalysisPipelineTest
{
protected:
    static std::string SamplePath(const std::string& name)
    {
        // The macro has to expand to a string literal, because it is joined with the path at
        // compile time.
        return VX_TEST_DATA "/../../resources/samples/" + name;
    }
    // Looks for the line that starts with "count" and a tab, six characters in all, and reads the
    // number after them. A missing file or line gives -1, which the caller rejects with its check
    // for a positive count.
    static int TrueCount(const std::string& name)
    {
        std::ifstream list(SamplePath(name + ".txt"));
        std::string line;
        while (std::getline(list, line))
            if (line.rfind("count\t", 0) == 0)
                return std::stoi(line.substr(6));
        return -1;
    }
};

class TSamplePictures : public TSampleTest, public testing::WithParamInterface<TSampleCase>
{
};

TEST_P(TSamplePictures, CountWithinFivePercentOfTheTrueObjects)
{
    const std::string name = GetParam().Name;
    // Loads the sample's settings over the defaults from SetUp. This has to come before
    // AnalyseFile, which copies the controls into the options.
    ASSERT_TRUE(LoadFormStateFromIni(FormOptions, 1, FromUtf8(SamplePath(name + ".ini"))));
    auto image = AnalyseFile(FromUtf8(SamplePath(name + ".bmp")));
    const int expected = TrueCount(name);
    ASSERT_GT(expected, 0);
    const int found = image->Records->CountIncluded();
    // The bound is not rounded: 100 true objects allow 95 to 105, while 30 allow a difference of
    // 1, since 2 exceeds 1.5.
    EXPECT_LE(std::abs(found - expected), 0.05 * expected) << found << " of " << expected;
    EXPECT_EQ(MessagesShown(), 0);
}

INSTANTIATE_TEST_SUITE_P(Pipeline, TSamplePictures,
                         testing::Values(TSampleCase{"Hafer"}, TSampleCase{"Hirse"},
                                         TSampleCase{"Bakterienkolonien"}, TSampleCase{"Schaum"}),
                         TCaseName());

// With separation switched on, in either kind and with or without the percentile clipping, every
// true object of a sample whose objects do not touch (or touch in clusters that must part) comes
// out as one object of its own: the object holding its centroid holds no other true object's
// and two thirds of its area at least, and no object holds none.
struct TSeparatedSampleCase
{
    const char* Name;
    const char* Sample;
    bool Exact;
    const wchar_t* Percentile;
};

class TSeparatedSamples : public TSampleTest,
                          public testing::WithParamInterface<TSeparatedSampleCase>
{
protected:
    struct TTrueObject
    {
        int X = 0;
        int Y = 0;
        double Area = 0.0;
    };

    // Reads the rows of index, x, y and area separated by tabs. Lines that do not yield all four
    // numbers, such as the count line, are skipped. Centroids are rounded to the nearest pixel so
    // that they can be looked up in a mask.
    static std::vector<TTrueObject> TrueObjects(const std::string& name)
    {
        std::ifstream list(SamplePath(name + ".txt"));
        std::vector<TTrueObject> objects;
        std::string line;
        while (std::getline(list, line))
        {
            int index = 0;
            double x = 0.0;
            double y = 0.0;
            double area = 0.0;
            if (std::sscanf(line.c_str(), "%d\t%lf\t%lf\t%lf", &index, &x, &y, &area) == 4)
                objects.push_back(
                    {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), area});
        }
        return objects;
    }

    // Counts the set mask pixels rather than using the record's size, so the area check does not
    // depend on the measuring code.
    static double Pixels(const TAnalysisData& object)
    {
        int pixels = 0;
        for (int x = 0; x < object.Width; ++x)
            for (int y = 0; y < object.Height; ++y)
                pixels += object.Mask[x][y] != 0 ? 1 : 0;
        return pixels;
    }

    // An object's mask covers just its own rectangle, so picture coordinates are shifted by X0 and
    // Y0. The range is tested first, which keeps the mask from being read outside its bounds.
    static bool Holds(const TAnalysisData& object, int x, int y)
    {
        const int ox = x - object.X0;
        const int oy = y - object.Y0;
        return ox >= 0 && oy >= 0 && ox < object.Width && oy < object.Height &&
               object.Mask[ox][oy] != 0;
    }
};

TEST_P(TSeparatedSamples, GiveEveryTrueObjectOneToOne)
{
    const TSeparatedSampleCase& sample = GetParam();
    ASSERT_TRUE(LoadFormStateFromIni(FormOptions, 1,
                                     FromUtf8(SamplePath(std::string(sample.Sample) + ".ini"))));
    // Set after loading the sample's settings, which could otherwise overwrite the separation kind
    // and percentile under test.
    SeparateWith(sample.Exact);
    SetText(FormOptions->EditWaterShedPercentile, sample.Percentile);
    auto image = AnalyseFile(FromUtf8(SamplePath(std::string(sample.Sample) + ".bmp")));
    const std::vector<TTrueObject> truth = TrueObjects(sample.Sample);
    ASSERT_FALSE(truth.empty());
    std::vector<bool> held(truth.size(), false);
    int included = 0;
    for (int i = 0; i < image->Records->Items.Count(); ++i)
    {
        const TObjectRecord& record = *image->Records->Record(i);
        // Objects excluded by the sample's own limits are passed over, so specks and edge objects
        // do not have to match a true object.
        if (!record.IsIncluded())
            continue;
        ++included;
        const TAnalysisData& object = *record.Data;
        std::vector<size_t> inside;
        for (size_t t = 0; t < truth.size(); ++t)
            if (Holds(object, truth[t].X, truth[t].Y))
                inside.push_back(t);
        // Placed before the checks so that a failure in this pass names the object's position.
        SCOPED_TRACE(testing::Message() << "object at " << object.X0 << ", " << object.Y0);
        // Zero means the object matches nothing real, and two or more mean that touching objects
        // were not parted. It is asserted because the next lines use inside[0].
        ASSERT_EQ(inside.size(), 1u);
        held[inside[0]] = true;
        // The centroid alone would accept a small fragment around it. A true area of 90 needs at
        // least 60 pixels here.
        EXPECT_GE(Pixels(object), truth[inside[0]].Area * 2 / 3);
    }
    // Together the two counts make the match one to one: as many included objects as true ones,
    // and each true one held. Two objects holding the same centroid would leave another true
    // object unheld.
    EXPECT_EQ(included, static_cast<int>(truth.size()));
    EXPECT_EQ(std::count(held.begin(), held.end(), true), static_cast<long>(truth.size()));
}

// Runs the four samples with both routines, each with a percentile of 1, which clips nothing, and
// with 0.97.
INSTANTIATE_TEST_SUITE_P(
    Pipeline, TSeparatedSamples,
    testing::Values(
        TSeparatedSampleCase{"ColoniesExact", "Bakterienkolonien", true, L"1"},
        TSeparatedSampleCase{"ColoniesExactClipped", "Bakterienkolonien", true, L"0.97"},
        TSeparatedSampleCase{"ColoniesFast", "Bakterienkolonien", false, L"1"},
        TSeparatedSampleCase{"ColoniesFastClipped", "Bakterienkolonien", false, L"0.97"},
        TSeparatedSampleCase{"MilletExact", "Hirse", true, L"1"},
        TSeparatedSampleCase{"MilletExactClipped", "Hirse", true, L"0.97"},
        TSeparatedSampleCase{"MilletFast", "Hirse", false, L"1"},
        TSeparatedSampleCase{"MilletFastClipped", "Hirse", false, L"0.97"},
        TSeparatedSampleCase{"FoamExact", "Schaum", true, L"1"},
        TSeparatedSampleCase{"FoamExactClipped", "Schaum", true, L"0.97"},
        TSeparatedSampleCase{"FoamFast", "Schaum", false, L"1"},
        TSeparatedSampleCase{"FoamFastClipped", "Schaum", false, L"0.97"},
        TSeparatedSampleCase{"OatsExact", "Hafer", true, L"1"},
        TSeparatedSampleCase{"OatsExactClipped", "Hafer", true, L"0.97"},
        TSeparatedSampleCase{"OatsFast", "Hafer", false, L"1"},
        TSeparatedSampleCase{"OatsFastClipped", "Hafer", false, L"0.97"}),
    TCaseName());

} // namespace

/*
 * Checks how the options form turns the contents of its controls into typed option values. The
 * usual path is: set the text or state of a control, call OptionsFromControls, then compare what
 * the accessors return. Number texts are also checked directly through the static ParseFloat,
 * whose failure marker, NotANumber, is an ordinary number. The fixture swaps in a recording
 * message box service, so a test can tell a text that was refused with a message from one that was
 * refused silently or never read. The last tests cover the status callback and the colours kept
 * beside their panels.
 */
#include "options/FormOptions.h"
#include "platform/core/Services.h"
#include "support/Language.h"
#include "tests/options/OptionsFixture.h"

#include <cfloat>
#include <climits>
#include <gtest/gtest.h>

namespace
{

// The options form with the language form beside it, messages recorded instead of shown.
class OptionsStore : public ::testing::Test
{
protected:
    // TestApplication comes first because both forms take Application as their owner. The
    // recording service goes in last, so a message shown while the forms are built is not counted
    // by the tests.
    OptionsStore()
    {
        TestApplication();
        FormLanguage = new TFormLanguage(Application);
        form = new TFormOptions(Application);
        previous = SetMessageBoxService(&boxes);
    }
    // The body runs before the members are destroyed, so the earlier service is back in place
    // before boxes goes away. Without that step the global service would point at a dead object.
    // FormLanguage is a global too and is cleared for the same reason.
    ~OptionsStore() override
    {
        SetMessageBoxService(previous);
        delete form;
        delete FormLanguage;
        FormLanguage = nullptr;
    }

    // Counts over the whole life of the fixture, not since the last call, so tests with several
    // steps compare running totals. The text must match exactly; other messages are not counted.
    int NoFloatMessages() const
    {
        int count = 0;
        for (const TShownMessage& shown : boxes.Shown())
            count += shown.Text == L"Keine gültige Gleitkommazahl" ? 1 : 0;
        return count;
    }

    // A test picture stand-in: the store only keeps the pointer, it never looks inside.
    void SetTestPicture(int width, int height)
    {
        // The cast is sound only while nobody dereferences the pointer: the bytes hold no
        // TAnalysisImage.
        auto* standIn = reinterpret_cast<TAnalysisImage*>(&pictureStandIn);
        // The empty deleter is needed because the bytes are a member of the fixture; the default
        // one would call delete on memory that never came from new.
        form->SetTestImage(std::shared_ptr<TAnalysisImage>(standIn, [](TAnalysisImage*) {}),
                           TPoint(width, height));
    }

    TScriptedMessageBoxService boxes;
    IMessageBoxService* previous = nullptr;
    TFormOptions* form = nullptr;
    alignas(16) unsigned char pictureStandIn[16] = {};
};

// ---- ParseFloat ---------------------------------------------------------------------------

struct TParseCase
{
    const wchar_t* Text;
    double Expected; // TFormOptions::NotANumber for a failure
};

class ParseFloatCases : public OptionsStore, public ::testing::WithParamInterface<TParseCase>
{
};

TEST_P(ParseFloatCases, GivesTheNumberOrOneMessage)
{
    const TParseCase& c = GetParam();
    // The plain comparison works because NotANumber is an ordinary value. An IEEE NaN is unequal
    // even to itself, so this would never be true for one.
    const bool fails = c.Expected == TFormOptions::NotANumber;

    // The silent call goes first because the message count only grows: it must still be 0 here,
    // and the second call alone may raise it to 1.
    EXPECT_DOUBLE_EQ(TFormOptions::ParseFloat(c.Text, false), c.Expected);
    EXPECT_EQ(NoFloatMessages(), 0);
    EXPECT_DOUBLE_EQ(TFormOptions::ParseFloat(c.Text, true), c.Expected);
    EXPECT_EQ(NoFloatMessages(), fails ? 1 : 0);
}

// Comma and point both serve as the decimal separator and spaces around the number are dropped,
// but there is no thousands separator: "1,000.5" has two separators and fails like "1.2.3". The
// words nan and INF and the hexadecimal 0x1F are refused, though the C library's strtod would
// accept them. A lone minus sign is a failure, not zero.
INSTANTIATE_TEST_SUITE_P(Texts, ParseFloatCases,
                         ::testing::Values(TParseCase{L" 2,5 ", 2.5}, TParseCase{L"2.5", 2.5},
                                           TParseCase{L"2,5", 2.5}, TParseCase{L"-3", -3.0},
                                           TParseCase{L"+0.25", 0.25}, TParseCase{L"1.5E3", 1500.0},
                                           TParseCase{L"1,5e-3", 0.0015}, TParseCase{L"128", 128.0},
                                           TParseCase{L"-", TFormOptions::NotANumber},
                                           TParseCase{L"  -  ", TFormOptions::NotANumber},
                                           TParseCase{L"", TFormOptions::NotANumber},
                                           TParseCase{L"   ", TFormOptions::NotANumber},
                                           TParseCase{L"abc", TFormOptions::NotANumber},
                                           TParseCase{L"1,000.5", TFormOptions::NotANumber},
                                           TParseCase{L"1.2.3", TFormOptions::NotANumber},
                                           TParseCase{L"2,5x", TFormOptions::NotANumber},
                                           TParseCase{L"nan", TFormOptions::NotANumber},
                                           TParseCase{L"INF", TFormOptions::NotANumber},
                                           TParseCase{L"0x1F", TFormOptions::NotANumber}));

TEST_F(OptionsStore, ParseFloatIgnoresAndKeepsTheLocaleSeparator)
{
    // FormatSettings is shared by the whole program, so the copy is put back after the loop. The
    // checks in between are EXPECT, which do not leave the test, so a failing one still reaches
    // the restore.
    const TFormatSettings saved = FormatSettings;
    for (wchar_t separator : {L',', L'.'})
    {
        FormatSettings.DecimalSeparator = separator;
        EXPECT_DOUBLE_EQ(TFormOptions::ParseFloat(L"1.5", true), 1.5);
        EXPECT_DOUBLE_EQ(TFormOptions::ParseFloat(L"1,5", true), 1.5);
        EXPECT_EQ(FormatSettings.DecimalSeparator, separator);
    }
    FormatSettings = saved;
    EXPECT_EQ(NoFloatMessages(), 0);
}

// ---- OptionsFromControls ------------------------------------------------------------------

struct TRadiusCase
{
    const wchar_t* Diameter;
    int Radius;
};

class FilterRadiusCases : public OptionsStore, public ::testing::WithParamInterface<TRadiusCase>
{
};

// Both filter edits get the same text, so one table holds the two radii to the same rule.
TEST_P(FilterRadiusCases, AreHalfTheDiameterTruncated)
{
    form->EditMedianBackground->SetText(GetParam().Diameter);
    form->EditMeanFilter->SetText(GetParam().Diameter);
    form->OptionsFromControls();
    EXPECT_EQ(form->MedianBackgroundRadius(), GetParam().Radius);
    EXPECT_EQ(form->MeanFilterRadius(), GetParam().Radius);
}

// Truncation goes towards zero: 5 gives 2.5 and then 2, and -3 gives -1.5 and then -1, where
// rounding down would give -2. A diameter of 1 ends at radius 0, just as 0 does. Unreadable text
// gives INT_MIN, which keeps it apart from both.
INSTANTIATE_TEST_SUITE_P(Diameters, FilterRadiusCases,
                         ::testing::Values(TRadiusCase{L"5", 2}, TRadiusCase{L"1", 0},
                                           TRadiusCase{L"0", 0}, TRadiusCase{L"7,9", 3},
                                           TRadiusCase{L"-3", -1}, TRadiusCase{L"abc", INT_MIN}));

// The picture is set only to show that the edits win over it. Unlike the filter radii, this radius
// keeps its fraction: a diameter of 51 gives 25.5.
TEST_F(OptionsStore, CircleComesFromTheEditsWhenActive)
{
    form->CheckBoxActivateCircle->SetChecked(true);
    form->EditExclX->SetText(L"120,5");
    form->EditExclY->SetText(L"80");
    form->EditExclDiam->SetText(L"51");
    SetTestPicture(640, 480);
    form->OptionsFromControls();
    EXPECT_FLOAT_EQ(form->CircleX(), 120.5f);
    EXPECT_FLOAT_EQ(form->CircleY(), 80.0f);
    EXPECT_FLOAT_EQ(form->CircleRadius(), 25.5f);
}

// Expects the centre at half the picture size and a radius of twice the sum of width and height: 2
// * (640 + 480) = 2240. That is far more than the 400 from the centre to a corner, so no pixel
// falls outside.
TEST_F(OptionsStore, InactiveCircleCoversTheTestPicture)
{
    SetTestPicture(640, 480);
    form->OptionsFromControls();
    EXPECT_FLOAT_EQ(form->CircleX(), 320.0f);
    EXPECT_FLOAT_EQ(form->CircleY(), 240.0f);
    EXPECT_FLOAT_EQ(form->CircleRadius(), 2240.0f);

    // 5 / 2 gives 2 and 3 / 2 gives 1, while the radius is 2 * (5 + 3) = 16.
    SetTestPicture(5, 3); // odd sizes: integer halves
    form->OptionsFromControls();
    EXPECT_FLOAT_EQ(form->CircleX(), 2.0f);
    EXPECT_FLOAT_EQ(form->CircleY(), 1.0f);
    EXPECT_FLOAT_EQ(form->CircleRadius(), 16.0f);
}

TEST_F(OptionsStore, InactiveCircleWithoutTestPictureKeepsTheCentre)
{
    form->CheckBoxActivateCircle->SetChecked(true);
    form->OptionsFromControls(); // centre 100, 100 from the design values
    form->CheckBoxActivateCircle->SetChecked(false);
    // The 7 must not show up in CircleX: with the circle inactive the edit is ignored and the
    // centre of the previous call stays.
    form->EditExclX->SetText(L"7");
    form->OptionsFromControls();
    EXPECT_FLOAT_EQ(form->CircleX(), 100.0f);
    EXPECT_FLOAT_EQ(form->CircleY(), 100.0f);
    EXPECT_FLOAT_EQ(form->CircleRadius(), 99999.0f);

    SetTestPicture(640, 480);
    // A size without a picture counts as no picture: the radius must be 99999 again, not the 2240
    // that 640 x 480 would give.
    form->SetTestImage(nullptr, TPoint(640, 480));
    form->OptionsFromControls();
    EXPECT_EQ(form->TestImage(), nullptr);
    EXPECT_FLOAT_EQ(form->CircleRadius(), 99999.0f);
}

TEST_F(OptionsStore, MarginsAreOneUnlessTheBorderIsActive)
{
    form->EditExclLeft->SetText(L"5");
    form->EditExclRight->SetText(L"6");
    form->EditExclUp->SetText(L"7,9");
    // Unreadable on purpose: if the edit were read while the border is inactive, a message would
    // give it away.
    form->EditExclDown->SetText(L"abc");
    form->OptionsFromControls();
    EXPECT_EQ(form->ExclLeft(), 1);
    EXPECT_EQ(form->ExclRight(), 1);
    EXPECT_EQ(form->ExclUp(), 1);
    EXPECT_EQ(form->ExclDown(), 1);
    EXPECT_EQ(NoFloatMessages(), 0) << "the margin edits are not read while inactive";

    // The same texts now count: "7,9" is cut to 7, and "abc" gives INT_MIN with the one message.
    form->CheckBoxActivateBorder->SetChecked(true);
    form->OptionsFromControls();
    EXPECT_EQ(form->ExclLeft(), 5);
    EXPECT_EQ(form->ExclRight(), 6);
    EXPECT_EQ(form->ExclUp(), 7);
    EXPECT_EQ(form->ExclDown(), INT_MIN);
    EXPECT_EQ(NoFloatMessages(), 1);
}

// The item index is stored unchanged, including the -1 that stands for no selection.
TEST_F(OptionsStore, ColourChannelIsTheSelectedItem)
{
    form->OptionsFromControls();
    EXPECT_EQ(form->ColorChannel(), -1) << "no item selected";
    form->RadioGroupColor->SetItemIndex(2);
    form->OptionsFromControls();
    EXPECT_EQ(form->ColorChannel(), 2);
    EXPECT_EQ(NoFloatMessages(), 0);
}

// Apart from the two file names the controls keep their design values, so a changed default in the
// form shows up here. An empty scale is a normal state: it gives -1 and no message.
TEST_F(OptionsStore, NumbersTextsAndScaleFromTheDesignDefaults)
{
    form->EditResultFile->SetText(L"/tmp/r.txt");
    form->EditResultFileDetail->SetText(L"/tmp/d.txt");
    form->OptionsFromControls();
    EXPECT_EQ(form->MinSize(), 0);
    EXPECT_EQ(form->MaxSize(), 10000);
    EXPECT_FLOAT_EQ(form->MinBright(), 0.0f);
    EXPECT_FLOAT_EQ(form->MaxBright(), 255.0f);
    EXPECT_FLOAT_EQ(form->MinFormFactor(), 0.0f);
    EXPECT_FLOAT_EQ(form->MaxFormFactor(), 1.0f);
    EXPECT_FLOAT_EQ(form->WaterShedPercentile(), 1.0f);
    EXPECT_FLOAT_EQ(form->RelThresCol(), 1.0f);
    EXPECT_FLOAT_EQ(form->RelThresForm(), 0.8f);
    EXPECT_FLOAT_EQ(form->FormExcl(), 1.0f);
    EXPECT_EQ(form->ResultFile(), L"/tmp/r.txt");
    EXPECT_EQ(form->ResultFileDetail(), L"/tmp/d.txt");
    EXPECT_DOUBLE_EQ(form->Scale(), -1.0) << "an empty scale";
    EXPECT_EQ(NoFloatMessages(), 0);
}

// The marker depends on the target type: "viel" becomes INT_MIN in an int, "-" becomes -1e10 in a
// float, and an unreadable scale becomes -1. The two messages belong to "viel" and "-"; 1e300 is a
// valid number that is merely too large for a float, so it is clamped without one.
TEST_F(OptionsStore, TextsThatAreNoNumbersGiveTheMarkerValues)
{
    form->EditMaxSize->SetText(L"viel");
    form->EditMinBright->SetText(L"-");
    form->EditMaxFormFaktor->SetText(L"1e300"); // beyond float: saturates, never undefined
    form->EditMeasure->SetText(L"x");
    form->OptionsFromControls();
    EXPECT_EQ(form->MaxSize(), INT_MIN);
    EXPECT_FLOAT_EQ(form->MinBright(), -1e10f);
    EXPECT_EQ(form->MaxFormFactor(), FLT_MAX);
    EXPECT_DOUBLE_EQ(form->Scale(), -1.0);
    EXPECT_EQ(NoFloatMessages(), 2) << "the scale is read without a message";
}

TEST_F(OptionsStore, ScaleTakesEitherSeparatorWithoutMessage)
{
    form->EditMeasure->SetText(L"2,5");
    form->OptionsFromControls();
    EXPECT_DOUBLE_EQ(form->Scale(), 2.5);
    form->EditMeasure->SetText(L"12.25");
    form->OptionsFromControls();
    EXPECT_DOUBLE_EQ(form->Scale(), 12.25);
    EXPECT_EQ(NoFloatMessages(), 0);
}

// ---- Status, colours ----------------------------------------------------------------------

TEST_F(OptionsStore, StatusSettersRefreshTheOptionsDisplay)
{
    // Two setters are called once each, so a total of 2 means that both of them fire the callback.
    int refreshed = 0;
    form->OnOptionsStatusChanged = [&] { ++refreshed; };
    form->SetOptionsModified(true);
    EXPECT_TRUE(form->OptionsModified());
    form->SetCurrentOptionsFile(L"/home/u/a.ini");
    EXPECT_EQ(form->CurrentOptionsFile(), L"/home/u/a.ini");
    EXPECT_EQ(refreshed, 2);
}

TEST_F(OptionsStore, SwatchesShowTheStartColours)
{
    EXPECT_EQ(form->ColorAutoIncl(), 0x00FF00u);
    EXPECT_EQ(form->ColorManualIncl(), 0x008000u);
    EXPECT_EQ(form->ColorManualExcl(), 0x00FFFFu);
    // The names do not pair up: ColorAutoExcl follows ColorBoxExclusion, while ColorExcl follows
    // ColorBoxInclusion. Go by these two lines when changing either box.
    EXPECT_EQ(form->ColorAutoExcl(), form->ColorBoxExclusion->Selected());
    EXPECT_EQ(form->ColorExcl(), form->ColorBoxInclusion->Selected());
    EXPECT_EQ(form->ColorShape(), 0x008000u);
    EXPECT_EQ(form->PanelButtonColorIncl->Color(), form->ColorAutoIncl());
    EXPECT_EQ(form->PanelButtonColorManualIncl->Color(), form->ColorManualIncl());
    EXPECT_EQ(form->PanelButtonColorManualExcl->Color(), form->ColorManualExcl());
    EXPECT_EQ(form->PanelButtonColorExclAna->Color(), form->ColorAutoExcl());
    EXPECT_EQ(form->PanelButtonColorShape->Color(), form->ColorShape());
}

TEST_F(OptionsStore, ColourHelpersSetPanelAndVariableTogether)
{
    // Starts with a colour that neither helper call uses, so a helper that left the variable alone
    // would be noticed.
    TColor variable = clBlack;
    TFormOptions::SetColorPanel(form->PanelButtonColorShape, variable, clFuchsia);
    EXPECT_EQ(variable, clFuchsia);
    EXPECT_EQ(form->PanelButtonColorShape->Color(), clFuchsia);

    form->ColorBoxTest->SetSelected(clTeal);
    // The helper hands the colour back twice, as its result and through the reference.
    EXPECT_EQ(TFormOptions::GetColorBoxColor(form->ColorBoxTest, variable), clTeal);
    EXPECT_EQ(variable, clTeal);
}

} // namespace

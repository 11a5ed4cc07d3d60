// The scale window and its length dialog driven by injected mouse events: picture points under
// the zoom, the measured scale handed to the options, the rubber line that leaves the picture
// as it was, and the length dialog's check.

#include "app/FormMeasure.h"
#include "app/MeasureDlg.h"
#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"
#include "tests/app/AppFixture.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
class Measure : public AppFixture
{
protected:
    // A picture of random pixels in the main window's left view.
    void SetUp() override { SetLeftPicture(400, 300); }

    static void SetLeftPicture(int width, int height)
    {
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(width, height);
        std::mt19937 random(7);
        for (int y = 0; y < height; ++y)
        {
            uint8_t* row = static_cast<uint8_t*>(bitmap.ScanLine(y));
            for (int x = 0; x < 3 * width; ++x)
                row[x] = static_cast<uint8_t>(random());
        }
        FormMain->Image1->Picture()->Assign(std::move(bitmap));
    }

    static std::vector<TColor> ShownPixels()
    {
        TBitmap* bitmap = FormMeasure->ImageMess->Picture()->Bitmap();
        std::vector<TColor> pixels;
        for (int y = 0; y < bitmap->Height(); ++y)
            for (int x = 0; x < bitmap->Width(); ++x)
                pixels.push_back(bitmap->Canvas()->Pixels(x, y));
        return pixels;
    }

    static void SetZoom(const String& text)
    {
        FormMeasure->ComboBoxZoom->SetText(text);
        FormMeasure->ComboBoxZoomChange(nullptr);
    }

    // A left-button drag over control points of the picture.
    static void Drag(TPoint from, TPoint over, TPoint to)
    {
        TImage* image = FormMeasure->ImageMess;
        image->MouseDown(mbLeft, ssLeft, from.x, from.y);
        image->MouseMove(ssLeft, over.x, over.y);
        image->MouseUp(mbLeft, 0, to.x, to.y);
    }

    // The options' scale measurement: the window loads its picture on its timer, runs the
    // steps and closes with result; the length dialog answers with the length and unit index.
    void MeasureFromOptions(const std::function<void()>& steps, TModalResult result)
    {
        forms.QueueModal(
            [=, this](TCustomForm* form)
            {
                ASSERT_TRUE(timers.Fire(FormMeasure->Timer1));
                steps();
                form->SetModalResult(result);
            });
        FormOptions->ButtonMeasure->Click();
    }
    void QueueLength(const String& length, int unit, TModalResult result = mrOk)
    {
        forms.QueueModal(
            [=](TCustomForm* form)
            {
                MeasureDlgForm->EditLaenge->SetText(length);
                MeasureDlgForm->ComboBoxMeasureUnit->SetItemIndex(unit);
                form->SetModalResult(result);
            });
    }

    static String Fixed2(double value) { return FormatFloat(L"0.00", value); }
};

TEST_F(Measure, ALineOf150PixelsAndTenMillimetresGivesFifteenPixelsPerMillimetre)
{
    FormOptions->EditMeasure->SetText(L"1");
    FormOptions->ComboBoxMeasureUnit->SetItemIndex(0);
    std::vector<TColor> before;
    MeasureFromOptions(
        [&]
        {
            EXPECT_EQ(FormMeasure->EditMeasure->Text(), L"1");
            EXPECT_EQ(FormMeasure->ComboBoxMeasureUnit->ItemIndex(), 0);
            before = ShownPixels();
            SetZoom(L"200%");
            EXPECT_EQ(FormMeasure->StatusBar1->Panels()->Items(0)->Text(), L"Zoom: 200%");
            QueueLength(L"10", 2);
            Drag(TPoint(20, 10), TPoint(200, 40), TPoint(320, 10));
            EXPECT_EQ(MeasureDlgForm->LabelPixel->Caption(), Fixed2(150));
            EXPECT_EQ(FormMeasure->EditMeasure->Text(), Fixed2(15));
            // The rubber line went to (100, 20); erasing it there restores every pixel.
            EXPECT_EQ(ShownPixels(), before);
        },
        mrOk);
    EXPECT_EQ(FormOptions->EditMeasure->Text(), Fixed2(15));
    EXPECT_EQ(FormOptions->ComboBoxMeasureUnit->Text(), L"Pixel/mm");
    EXPECT_FALSE(before.empty());
}

TEST_F(Measure, CancellingTheWindowAfterAMeasurementKeepsTheOptionsScale)
{
    FormOptions->EditMeasure->SetText(L"3,5");
    FormOptions->ComboBoxMeasureUnit->SetItemIndex(4);
    MeasureFromOptions(
        [&]
        {
            QueueLength(L"10", 2);
            Drag(TPoint(0, 0), TPoint(50, 0), TPoint(150, 0));
            EXPECT_EQ(FormMeasure->EditMeasure->Text(), Fixed2(15));
        },
        mrCancel);
    EXPECT_EQ(FormOptions->EditMeasure->Text(), L"3,5");
    EXPECT_EQ(FormOptions->ComboBoxMeasureUnit->ItemIndex(), 4);
}

TEST_F(Measure, AClickWithoutDragShowsZeroAndItsOkChangesNothing)
{
    FormOptions->EditMeasure->SetText(L"7");
    MeasureFromOptions(
        [&]
        {
            QueueLength(L"10", 3);
            Drag(TPoint(30, 30), TPoint(30, 30), TPoint(30, 30));
            EXPECT_EQ(MeasureDlgForm->LabelPixel->Caption(), Fixed2(0));
            EXPECT_EQ(FormMeasure->EditMeasure->Text(), L"7");
            EXPECT_EQ(FormMeasure->ComboBoxMeasureUnit->ItemIndex(), 2);
        },
        mrOk);
    EXPECT_EQ(FormOptions->EditMeasure->Text(), L"7");
}

TEST_F(Measure, OnlyAPressOnThePictureMeasuresAndTheLineIsErasedWhereItWasDrawn)
{
    MeasureFromOptions(
        [&]
        {
            const std::vector<TColor> before = ShownPixels();
            TImage* image = FormMeasure->ImageMess;
            // A release without a press opens no dialog.
            image->MouseUp(mbLeft, 0, 100, 100);
            EXPECT_EQ(forms.ShownModal().back(), L"FormMeasure");
            // A drag whose release lies elsewhere than the last rubber line.
            QueueLength(L"1", 2, mrCancel);
            image->MouseDown(mbLeft, ssLeft, 10, 10);
            image->MouseMove(ssLeft, 200, 150);
            EXPECT_NE(ShownPixels(), before);
            image->MouseMove(ssLeft, 300, 20);
            image->MouseUp(mbLeft, 0, 120, 280);
            EXPECT_EQ(forms.ShownModal().back(), L"MeasureDlgForm");
            EXPECT_EQ(ShownPixels(), before);
        },
        mrCancel);
}

TEST_F(Measure, ZoomSizesThePictureAndReadsAnyTextAsWholePercent)
{
    SetLeftPicture(1023, 768);
    MeasureFromOptions(
        [&]
        {
            struct TZoom
            {
                const wchar_t* text;
                int width;
                int height;
            };
            for (const TZoom& zoom : {TZoom{L"10%", 102, 76}, TZoom{L"50", 511, 384},
                                      TZoom{L"1,5%", 1023, 768}, TZoom{L"0%", 1023, 768}})
            {
                SetZoom(zoom.text);
                EXPECT_EQ(FormMeasure->ImageMess->Width(), zoom.width) << zoom.text;
                EXPECT_EQ(FormMeasure->ImageMess->Height(), zoom.height) << zoom.text;
            }
            SetZoom(L"10%");
            EXPECT_EQ(FormMeasure->StatusBar1->Panels()->Items(0)->Text(), L"Zoom: 10%");
        },
        mrCancel);
    EXPECT_EQ(FormMeasure->ImageMess->Picture()->Width(), 0);
}

struct TLengthCase
{
    const char* name;
    const wchar_t* text;
    int messages; // NoFloat messages before the dialog gives up
    bool closes;
};

class LengthTable : public Measure, public ::testing::WithParamInterface<TLengthCase>
{
};

TEST_P(LengthTable, OkClosesTheLengthDialogOnlyForAPositiveNumber)
{
    const TLengthCase c = GetParam();
    QueueLength(c.text, 2);
    // A refused OK leaves the dialog open; the next step cancels it.
    forms.QueueModalResult(mrCancel);
    EXPECT_EQ(MeasureDlgForm->ShowModal(), c.closes ? mrOk : mrCancel);
    EXPECT_EQ(static_cast<int>(boxes.Shown().size()), c.messages);
    EXPECT_EQ(forms.PendingModal(), c.closes ? 1 : 0);
    forms.Clear(); // the cancel step a dialog closed at once leaves
}

INSTANTIATE_TEST_SUITE_P(Lengths, LengthTable,
                         ::testing::Values(TLengthCase{"positive", L"2,5", 0, true},
                                           TLengthCase{"zero", L"0", 1, false},
                                           TLengthCase{"negative", L"-3", 1, false},
                                           TLengthCase{"noNumber", L"abc", 2, false}),
                         [](const auto& tested) { return std::string(tested.param.name); });
} // namespace

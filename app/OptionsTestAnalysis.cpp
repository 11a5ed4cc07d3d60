// The options dialog's test analysis: the two test pictures, the region preview, the test run
// on the right preview with its region check, step display, statistics and marks, the stop
// button and the values of the object under the mouse.
//
// The pipeline pumps messages, so Stop (state 1 at once), OK and Cancel are handled while it is
// on the stack. The store's "analysis active" flag stays set until the pipeline has returned:
// the dialog does not close and no second test starts on the pictures the first one uses.

#include "app/OptionsTestAnalysis.h"

#include "analysis/AnalysisHost.h"
#include "analysis/AnalysisImage.h"
#include "app/BusyCursor.h"
#include "app/FormMain.h"
#include "options/FormOptions.h"
#include "platform/core/Numerics.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "support/KvUtil_Ini.h"
#include "support/Language.h"

#include <algorithm>
#include <cstdint>

TOptionsTestAnalysis* OptionsTestAnalysis = nullptr;

namespace
{

// Sets the store's flag for the scope of the pipeline, also when it leaves by an exception.
class TActiveTest
{
public:
    explicit TActiveTest(TFormOptions& form) : form_(form) { form_.SetTestAnalysisActive(true); }
    ~TActiveTest() { form_.SetTestAnalysisActive(false); }
    TActiveTest(const TActiveTest&) = delete;
    TActiveTest& operator=(const TActiveTest&) = delete;

private:
    TFormOptions& form_;
};

String LanguageText(const String& key, const String& section)
{
    const String file = FormMain ? FormMain->LanguageFilePath : String();
    return IniReadString(key, section, file, L"");
}

// Fixed notation with the given decimals, precision 5 as the result texts have.
String Fixed(double value, int decimals)
{
    return FloatToStrF(value, ffFixed, 5, decimals);
}

// The margin that is left when an area of the given start and length lies in extent pixels.
int RemainingMargin(int extent, int start, int length)
{
    return TruncToInt(static_cast<double>(extent) - (static_cast<double>(start) + length));
}

using TStatsOperation = bool (TObjectRecordList::*)(double&, double&, double&) const;

} // namespace

TOptionsTestAnalysis::TOptionsTestAnalysis(TFormOptions* form) : TComponent(form), form_(*form)
{
    SetName(L"OptionsTestAnalysis");
    OptionsTestAnalysis = this;
    auto handler = [this](void (TOptionsTestAnalysis::*method)(TObject*)) -> TNotifyEvent
    { return [this, method](TObject* Sender) { (this->*method)(Sender); }; };
    form_.ButtonTestStart->OnClick = handler(&TOptionsTestAnalysis::ButtonTestStartClick);
    form_.ButtonTestStop->OnClick = handler(&TOptionsTestAnalysis::ButtonTestStopClick);
    for (TCheckBox* box :
         {form_.CheckBoxActivateCircle, form_.CheckBoxActivateBorder, form_.CheckBoxActivateTest})
        box->OnClick = handler(&TOptionsTestAnalysis::CheckBoxActivateRegionClick);
    form_.RadioGroupColor->OnClick = handler(&TOptionsTestAnalysis::ComboBoxColorChange);
    form_.CheckBoxAbsoluteValueDifference->OnClick =
        handler(&TOptionsTestAnalysis::ComboBoxColorChange);
    form_.ImageOptSmall->OnMouseMove = [this](TObject* Sender, TShiftState Shift, int X, int Y)
    { ImageOptSmallMouseMove(Sender, Shift, X, Y); };
    form_.Host.LoadTestImages = [this] { return LoadTestImages(); };
    form_.Host.LoadTestImage = [this] { return LoadTestImage(); };
    form_.Host.PrepareTestRegion = [this] { return PrepareTestRegion(); };
}

// The form frees this with its other components, after its own members are gone: nothing of
// the form is touched here.
TOptionsTestAnalysis::~TOptionsTestAnalysis()
{
    if (OptionsTestAnalysis == this)
        OptionsTestAnalysis = nullptr;
}

bool TOptionsTestAnalysis::WorkingCopyValid() const
{
    return form_.IsValidOptionsFile(form_.WorkingOptionsFile());
}

// ---- Test pictures and the region preview -------------------------------------------------

bool TOptionsTestAnalysis::LoadTestImage()
{
    TBusyCursor busy;
    form_.SetTestImage(nullptr, TPoint());
    const String& path = form_.ImagePath();
    if (path.empty())
        return false;
    auto image = std::make_shared<TAnalysisImage>(form_.ImageOpt, 1, path);
    if (image->LoadFailed)
        return false;
    const int width = image->RegionData->Width;
    const int height = image->RegionData->Height;
    form_.SetTestImage(std::move(image), TPoint(width, height));
    form_.ShowImageFileInfo(path);
    form_.StatusBar1->Panels()->Items(3)->SetText(IntToStr(width) + L" x " + IntToStr(height));
    return true;
}

bool TOptionsTestAnalysis::LoadSmallTestImage()
{
    TBusyCursor busy;
    form_.SetTestImageSmall(nullptr);
    auto image = std::make_shared<TAnalysisImage>(form_.ImageOptSmall, 1, form_.ImagePath());
    const bool loaded = !image->LoadFailed;
    form_.SetTestImageSmall(loaded ? std::move(image) : nullptr);
    form_.SetTestState(loaded ? 1 : 0);
    form_.UpdateTestControls();
    return loaded;
}

bool TOptionsTestAnalysis::LoadTestImages()
{
    TBusyCursor busy;
    const bool loaded = LoadTestImage() && LoadSmallTestImage();
    form_.SetTestState(loaded ? 1 : 0);
    form_.UpdateTestControls();
    return loaded;
}

bool TOptionsTestAnalysis::PrepareTestRegion()
{
    TBusyCursor busy;
    if (!WorkingCopyValid())
        return false;
    form_.OptionsFromControls();
    if (!LoadTestImage())
        return false;
    if (form_.ClampRegionsToImage(form_.ImageOpt))
        form_.OptionsFromControls();
    TAnalysisImage* image = form_.TestImage();
    image->RegionData->ApplyAnalysisRegion();
    image->DrawContour(image->RegionData.get(), form_.ColorBoxInclusion->Selected(), image, false);
    return true;
}

void TOptionsTestAnalysis::CheckBoxActivateRegionClick(TObject* /*Sender*/)
{
    if (!WorkingCopyValid())
        return;
    form_.FormResize(&form_);
    if (PrepareTestRegion())
        form_.DrawTestRegions();
}

void TOptionsTestAnalysis::ComboBoxColorChange(TObject* /*Sender*/)
{
    TBusyCursor busy;
    if (WorkingCopyValid())
        PrepareTestRegion();
}

// ---- The test analysis --------------------------------------------------------------------

void TOptionsTestAnalysis::ButtonTestStartClick(TObject* /*Sender*/)
{
    // A stopped test still on the stack must see its abort flag.
    if (form_.TestAnalysisActive())
        return;
    AnalysisAbortFlag = 0;
    RunTestAnalysis();
}

void TOptionsTestAnalysis::ButtonTestStopClick(TObject* /*Sender*/)
{
    AnalysisAbortFlag = 1;
    form_.SetTestState(1);
    form_.UpdateTestControls();
    ShowMessage(LanguageText(L"FormLanguage.UserAbort", L"FormLanguage"));
}

void TOptionsTestAnalysis::RunTestAnalysis()
{
    // Stop leaves the first test on the stack: a second one would rebuild its pictures.
    if (form_.TestAnalysisActive())
        return;
    Screen->SetCursor(crHourGlass);
    if (WorkingCopyValid() && PrepareTestRegion() && LoadSmallTestImage())
    {
        form_.SetTestState(2);
        form_.UpdateTestControls();
        for (TStaticText* text : {form_.StaticTextResSize, form_.StaticTextResBright,
                                  form_.StaticTextResForm, form_.StaticTextResConv,
                                  form_.StaticTextResSizeSingle, form_.StaticTextResBrightSingle,
                                  form_.StaticTextResFormSingle, form_.StaticTextResConvSingle})
            text->SetCaption(L"");
        if (SetTestArea())
            AnalyseTestArea();
        else if (FormLanguage)
            FormLanguage->ShowLanguageMessage(FormLanguage->LabelSmallImageOptionAna);
        form_.SetTestState(3);
        form_.UpdateTestControls();
    }
    FinishTest();
}

bool TOptionsTestAnalysis::SetTestArea()
{
    const TBitmap* bitmap = form_.ImageOptSmall->Picture()->Bitmap();
    const int W = bitmap->Width();
    const int H = bitmap->Height();
    auto number = [](const TEdit* edit) { return TFormOptions::ParseFloat(edit->Text(), false); };
    int left = 0;
    int up = 0;
    double width = 0.0;
    double height = 0.0;
    if (form_.CheckBoxActivateTest->Checked())
    {
        form_.SetInclusionCircle(0.0f, 0.0f, 999999.0f);
        left = TruncToInt(number(form_.EditSmallExclLeft));
        up = TruncToInt(number(form_.EditSmallExclUp));
        width = number(form_.EditSmallWidth);
        height = number(form_.EditSmallHeight);
    }
    else
    {
        left = TruncToInt(number(form_.EditExclLeft));
        up = TruncToInt(number(form_.EditExclUp));
        width = W - number(form_.EditExclRight) - number(form_.EditExclLeft);
        height = H - number(form_.EditExclDown) - number(form_.EditExclUp);
    }
    const int w = TruncToInt(width);
    const int h = TruncToInt(height);
    form_.SetExclusionMargins(left, up, RemainingMargin(W, left, w), RemainingMargin(H, up, h));
    return int64_t(left) + w <= W && h > 0 && int64_t(up) + h <= H && up >= 0 && w > 0 && left >= 0;
}

void TOptionsTestAnalysis::AnalyseTestArea()
{
    TActiveTest active(form_);
    TAnalysisImage& image = *form_.TestImageSmall();
    form_.DrawTestRegions();
    image.WorkData->ApplyAnalysisRegion();
    image.StepWise = false;
    image.StepView = form_.ImageOptSmall;
    image.ShowStep(L"");
    form_.FormResize(&form_);
    image.StepWise = form_.CheckBoxStepWise->Checked();
    Screen->SetCursor(crHourGlass);
    image.Analyse();
    if (!AnalysisAbortFlag)
        MarkTestResults();
}

void TOptionsTestAnalysis::MarkTestResults()
{
    ShowTestResults();
    TAnalysisImage& image = *form_.TestImageSmall();
    // The contour after the picture: painted before it, the picture would cover it.
    image.ShowData(image.RegionData.get(), true);
    image.DrawContour(image.RegionData.get(), form_.ColorBoxInclusion->Selected(), &image, false);
    image.DrawObjectMarks(&image);

    TCanvas* canvas = form_.ImageOptSmall->Canvas();
    const int W = canvas->Bitmap().Width();
    const int H = canvas->Bitmap().Height();
    canvas->Pen.Width = 1;
    canvas->Pen.Mode = pmCopy;
    canvas->Pen.Color = form_.ColorBoxTest->Selected();
    const TPoint frame[] = {TPoint(0, 0), TPoint(W - 1, 0), TPoint(W - 1, H - 1), TPoint(0, H - 1),
                            TPoint(0, 0)};
    canvas->Polyline(frame);
    form_.ImageOptSmall->Repaint();
}

void TOptionsTestAnalysis::FinishTest()
{
    const String threshold = AnalysisHost ? AnalysisHost->ThresholdInfo() : String();
    form_.Label9->SetCaption(LanguageText(L"FormOptions.Label9.Caption", L"FormOptions") +
                             threshold);
    Screen->SetCursor(crDefault);
    form_.FormResize(&form_);
    if (AnalysisHost)
        AnalysisHost->SetProgress(0);
}

void TOptionsTestAnalysis::ShowTestResults()
{
    const TAnalysisImage* image = form_.TestImageSmall();
    if (!image)
        return;
    const std::pair<TStatsOperation, TStaticText*> rows[] = {
        {&TObjectRecordList::StatsSize, form_.StaticTextResSize},
        {&TObjectRecordList::StatsBrightness, form_.StaticTextResBright},
        {&TObjectRecordList::StatsFormFactor, form_.StaticTextResForm},
        {&TObjectRecordList::StatsConvexityRatio, form_.StaticTextResConv}};
    for (const auto& [stats, text] : rows)
    {
        double mean = 0.0;
        double sd = 0.0;
        double median = 0.0;
        if ((image->Records.get()->*stats)(mean, sd, median))
            text->SetCaption(Fixed(mean, 2) + L" ± " + Fixed(sd, 2));
    }
}

// ---- Values under the mouse ---------------------------------------------------------------

void TOptionsTestAnalysis::ImageOptSmallMouseMove(TObject* /*Sender*/, TShiftState /*Shift*/, int X,
                                                  int Y)
{
    if (form_.TestState() != 3 || AnalysisAbortFlag)
        return;
    TStaticText* const texts[] = {form_.StaticTextResSizeSingle, form_.StaticTextResBrightSingle,
                                  form_.StaticTextResFormSingle, form_.StaticTextResConvSingle};
    for (TStaticText* text : texts)
        text->SetCaption(L"-");
    const TAnalysisImage* image = form_.TestImageSmall();
    const TImage* control = form_.ImageOptSmall;
    const int pw = control->Picture()->Width();
    const int ph = control->Picture()->Height();
    const int cw = control->Width();
    const int ch = control->Height();
    if (!image || pw <= 0 || ph <= 0 || cw <= 0 || ch <= 0)
        return;
    // The control shows the picture shrunk or grown by 1 / s and centred.
    const double s = std::max(static_cast<double>(pw) / cw, static_cast<double>(ph) / ch);
    const int px = TruncToInt((X - (cw - pw / s) / 2) * s + 0.5);
    const int py = TruncToInt((Y - (ch - ph / s) / 2) * s + 0.5);
    if (px < 0 || px >= pw || py < 0 || py >= ph)
        return;
    const TObjectRecord* record = image->FindObjectAt(px, py);
    if (!record)
        return;
    texts[0]->SetCaption(Fixed(record->Size, 1));
    texts[1]->SetCaption(Fixed(record->Brightness, 2));
    texts[2]->SetCaption(Fixed(record->FormFactor, 2));
    texts[3]->SetCaption(Fixed(record->ConvexityRatio, 2));
}

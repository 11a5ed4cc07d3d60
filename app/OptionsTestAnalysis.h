#pragma once
// The options dialog's test analysis and its previews. The left preview shows the picture as
// the analysis reads it with the contour of the analysis region; on the right one the whole
// pipeline runs, restricted to the test area (or to the exclusion margins), optionally step by
// step, followed by the statistics of the objects found and the values of the object under the
// mouse. The options store lies below the analysis, so this part lives here and is wired into
// the dialog's buttons and hooks at start-up; it belongs to the options form and goes with it.

#include "platform/ui/Component.h"
#include "platform/ui/Control.h"

class TFormOptions;

class TOptionsTestAnalysis : public TComponent
{
    VX_CLASS(TOptionsTestAnalysis, TComponent)

public:
    // Binds the dialog's test buttons, region switches, colour channel inputs, the right
    // preview's mouse and the store's picture hooks.
    explicit TOptionsTestAnalysis(TFormOptions* form);
    ~TOptionsTestAnalysis() override;

    // Rebuild the left (with the status panels) and the right test picture from the options'
    // picture path; false without a path or when the picture cannot be loaded.
    bool LoadTestImage();
    bool LoadSmallTestImage();
    bool LoadTestImages();
    // The left preview rebuilt with the analysis region's contour; true when it was drawn.
    bool PrepareTestRegion();
    void RunTestAnalysis();
    // Mean ± deviation of size, brightness, form factor and convexity over the counted objects.
    void ShowTestResults();

    void ButtonTestStartClick(TObject* Sender);
    void ButtonTestStopClick(TObject* Sender);
    void ImageOptSmallMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    // The three region switches.
    void CheckBoxActivateRegionClick(TObject* Sender);
    void ComboBoxColorChange(TObject* Sender);

private:
    bool WorkingCopyValid() const;
    // The test's analysis region into the options' fields; true when it lies in the picture.
    bool SetTestArea();
    // With a valid area: the masked picture, the analysis, its statistics and marks.
    void AnalyseTestArea();
    void MarkTestResults();
    // The threshold text, the cursor, the layout and the progress bar after every test.
    void FinishTest();

    TFormOptions& form_;
};

// The one test analysis of the options form while the form exists; the region dialog rebuilds
// the left preview through it.
extern TOptionsTestAnalysis* OptionsTestAnalysis;

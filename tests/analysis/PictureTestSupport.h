#pragma once
// What the picture holder tests share: the language form the holder reports through, a
// recording message service, image controls and pixel helpers.

#include "analysis/AnalysisHost.h"
#include "platform/core/Services.h"
#include "platform/core/String.h"
#include "platform/graphics/Graphics.h"
#include "platform/ui/ExtControls.h"
#include "support/Language.h"
#include "tests/testing/ScriptedServices.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// The background colour the picture tests give the options: RGB(20, 80, 140).
inline constexpr TColor Background = 0x8C5014;

inline TColor Grey(int v)
{
    return TColor(v | (v << 8) | (v << 16));
}

// Records what the analysis reports to the main window.
class TRecordingHost : public IAnalysisHost
{
public:
    void SetProgress(int value) override { Progress.push_back(value); }
    TProgressBar* ProgressBar() override { return nullptr; }
    void SetThresholdInfo(const String& text) override { Threshold = text; }
    String ThresholdInfo() const override { return Threshold; }
    void ShowStatusText(const String& text) override { Texts.push_back(text); }

    std::vector<int> Progress;
    String Threshold;
    std::vector<String> Texts;
};

inline String PictureData(const std::string& name)
{
    return FromUtf8(VX_TEST_DATA "/analysis/" + name);
}

// Installs a recording message service and makes sure the language form exists.
class TPictureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!FormLanguage)
            FormLanguage = new TFormLanguage(nullptr);
    }

    // An image control of the given size, not shown anywhere.
    std::unique_ptr<TImage> MakeControl(int width, int height)
    {
        auto control = std::make_unique<TImage>(nullptr);
        control->SetBounds(0, 0, width, height);
        return control;
    }

    // The owner's bitmap at (x, y) as 0x00BBGGRR.
    static TColor PixelOf(TImage& control, int x, int y)
    {
        return control.Picture()->Bitmap()->PixelColor(x, y);
    }

    TCheckedMessageBoxes Boxes;
};

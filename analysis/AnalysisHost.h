#pragma once
// What the analysis calls on the main window. The window sits above the analysis, so the
// analysis reaches it through this interface; TFormMain implements it and registers itself.

#include "platform/core/String.h"

class TProgressBar;

class IAnalysisHost
{
public:
    virtual ~IAnalysisHost() = default;
    // Position of the main window's progress bar, 0 to 100.
    virtual void SetProgress(int value) = 0;
    // The progress bar handed to the long filters; may be null.
    virtual TProgressBar* ProgressBar() = 0;
    // The threshold text shown by the detail window and the test analysis.
    virtual void SetThresholdInfo(const String& text) = 0;
    virtual String ThresholdInfo() const = 0;
    // The image library's status hook.
    virtual void ShowStatusText(const String& text) = 0;
};

// The main window while it exists, else null; the analysis checks before calling.
inline IAnalysisHost* AnalysisHost = nullptr;

// Set by the Abort and Close actions (and a Cancel in the step display) while the analysis
// pumps messages; tested by the analysis at its fixed points. UI thread only.
inline unsigned char AnalysisAbortFlag = 0;

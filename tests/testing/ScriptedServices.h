#pragma once
// Scripted services that fail the running test when it ends with answers queued that nothing
// took: a modal step whose window never opened, a button answer for a box never shown, or a
// file name, Cancel or colour for a dialog never opened, checks nothing, and the assertions
// inside such a step never run. A test that leaves an answer on purpose takes it back with
// Clear once it has checked that.

#include "platform/core/Services.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/UIServices.h"

#include <gtest/gtest.h>
#include <vector>

class TCheckedFormService : public TScriptedFormService
{
public:
    ~TCheckedFormService() override
    {
        EXPECT_EQ(PendingModal(), 0) << "modal steps were queued that no modal window ran";
    }
};

class TCheckedMessageBoxes : public TInstalledScriptedMessageBoxes
{
public:
    ~TCheckedMessageBoxes() override
    {
        EXPECT_EQ(PendingAnswers(), 0) << "answers were queued for message boxes never shown";
    }
};

// Also keeps the name each file dialog opened with, so a test sees what the user was offered.
class TCheckedDialogService : public TScriptedDialogService
{
public:
    ~TCheckedDialogService() override
    {
        EXPECT_EQ(PendingAnswers(), 0) << "answers were queued for dialogs never opened";
    }
    bool ExecuteOpen(TOpenDialog& dialog) override
    {
        offered_.push_back(dialog.FileName());
        return TScriptedDialogService::ExecuteOpen(dialog);
    }
    bool ExecuteSave(TOpenDialog& dialog) override
    {
        offered_.push_back(dialog.FileName());
        return TScriptedDialogService::ExecuteSave(dialog);
    }
    const std::vector<String>& Offered() const { return offered_; }

private:
    std::vector<String> offered_;
};

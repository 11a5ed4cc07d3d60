#pragma once
// Scripted services that fail the running test when it ends with answers queued that nothing
// took: a modal step whose window never opened, or a button answer for a box never shown,
// checks nothing, and the assertions inside such a step never run. A test that leaves an
// answer on purpose takes it back with Clear once it has checked that.

#include "platform/core/Services.h"
#include "platform/ui/UIServices.h"

#include <gtest/gtest.h>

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

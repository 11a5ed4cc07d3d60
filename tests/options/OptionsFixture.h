#pragma once
// The options form (also as the global FormOptions) with the language form beside it and every
// message recorded instead of shown; numbers are written with a point, whatever the locale.

#include "options/FormOptions.h"
#include "platform/core/Services.h"
#include "support/Language.h"
#include "tests/testing/DecimalSeparator.h"
#include "tests/testing/ScriptedServices.h"

#include <gtest/gtest.h>
#include <vector>

// The process's application object, made on first use.
inline TApplication& TestApplication()
{
    if (!Application)
        Application = new TApplication(nullptr);
    return *Application;
}

class OptionsFixture : public ::testing::Test
{
protected:
    OptionsFixture()
    {
        TestApplication();
        FormLanguage = new TFormLanguage(Application);
        form = new TFormOptions(Application);
        FormOptions = form;
    }
    ~OptionsFixture() override
    {
        FormOptions = nullptr;
        delete form;
        delete FormLanguage;
        FormLanguage = nullptr;
    }

    // The texts shown so far, in order; Clear forgets them.
    std::vector<String> Messages() const
    {
        std::vector<String> texts;
        for (const TShownMessage& shown : boxes.Shown())
            texts.push_back(shown.Text);
        return texts;
    }
    static String Text(TLabel* TFormLanguage::*label, const String& argument = L"")
    {
        TMessageArgs args;
        args[0] = argument;
        return FormatLanguageText((FormLanguage->*label)->Caption(), args);
    }

    // Visible as the shown dialog is, without the opening's side effects.
    void ShowWithoutOpening()
    {
        const TNotifyEvent onShow = form->OnShow;
        form->OnShow = nullptr;
        form->SetVisible(true);
        form->OnShow = onShow;
    }

    // In force before the constructor makes the form, which shows its design numbers with it.
    TDecimalSeparatorScope pointSeparator{L'.'};
    TCheckedMessageBoxes boxes;
    TFormOptions* form = nullptr;
};

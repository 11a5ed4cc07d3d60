// Qt's own texts (message box buttons, file dialogs) in the language the program asks for.

#include "platform/core/Services.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/UIServices.h"
#include "tests/platform/qt/QtTestEnvironment.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace
{

// Asks for a language and goes back to Qt's English afterwards, whatever the test did.
class PlatformLanguage : public ::testing::Test
{
protected:
    void TearDown() override { PlatformLanguageService().SetLanguage(L"EN"); }

    // The captions of the Yes, No and Cancel buttons of a question box.
    static QStringList QuestionButtons()
    {
        QStringList captions;
        // The answer is prepared before the box opens, because ShowMessageBox returns only once
        // the box is closed.
        AnswerModal<QMessageBox>(
            [&](QMessageBox* box)
            {
                for (auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
                    captions << box->button(button)->text();
                // This click ends the modal box and yields the IDCANCEL expected below.
                box->button(QMessageBox::Cancel)->click();
            });
        EXPECT_EQ(ShowMessageBox(L"Möchten Sie die Optionen speichern?", L"Vendrix",
                                 MB_YESNOCANCEL | MB_ICONQUESTION),
                  IDCANCEL);
        // The handler has filled the list by now. Had it not run, the list would be empty and the
        // callers' comparisons would fail.
        return captions;
    }
};

TEST_F(PlatformLanguage, GermanButtonsAndBackToEnglish)
{
    EXPECT_EQ(QuestionButtons(), QStringList({"&Yes", "&No", "Cancel"}));
    ASSERT_TRUE(PlatformLanguageService().SetLanguage(L"DE"));
    EXPECT_EQ(QuestionButtons(), QStringList({"&Ja", "&Nein", "Abbrechen"}));
    EXPECT_TRUE(PlatformLanguageService().SetLanguage(L"EN"));
    EXPECT_EQ(QuestionButtons(), QStringList({"&Yes", "&No", "Cancel"}));
}

TEST_F(PlatformLanguage, AnUnknownLanguageLeavesQtsEnglish)
{
    // German is set first, so the English captions at the end show that a refused language drops
    // the earlier one instead of keeping it. The lower-case code is accepted too.
    ASSERT_TRUE(PlatformLanguageService().SetLanguage(L"de"));
    EXPECT_FALSE(PlatformLanguageService().SetLanguage(L"xx"));
    EXPECT_FALSE(PlatformLanguageService().SetLanguage(L""));
    EXPECT_EQ(QuestionButtons(), QStringList({"&Yes", "&No", "Cancel"}));
}

TEST_F(PlatformLanguage, TheFileDialogSpeaksGerman)
{
    ASSERT_TRUE(PlatformLanguageService().SetLanguage(L"DE"));
    TSaveDialog dialog(nullptr);
    dialog.SetTitle(L"Einstellungen speichern");
    QStringList captions;
    AnswerModal<QFileDialog>(
        [&](QFileDialog* box)
        {
            // Without a button box the list stays empty, and the comparison at the end reports it.
            if (auto* buttons = box->findChild<QDialogButtonBox*>())
                for (QAbstractButton* button : buttons->buttons())
                    captions << button->text();
            // Rejecting closes the dialog without a choice, which is why Execute returns false.
            box->reject();
        });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(captions, QStringList({"S&peichern", "Abbrechen"}));
}

} // namespace

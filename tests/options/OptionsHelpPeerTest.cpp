// The help memos of the options pages as the shipped language file fills them: every visible
// page gets help that names each label the page shows, and the help fits its memo without
// scrolling at the dialog's designed size.

#include "options/FormOptions.h"
#include "platform/qt/QtControlPeer.h"
#include "support/Language.h"
#include "tests/testing/ShownForm.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <cwctype>
#include <gtest/gtest.h>
#include <vector>

namespace
{

const String ShippedLanguageFile = FromUtf8(VX_PROGRAM_FOLDER) + L"/VxLang.ini";

// The read-only memo that stands directly on the page.
TMemo* HelpMemoOf(const TTabSheet* page)
{
    for (int i = 0; i < page->ControlCount(); ++i)
        if (auto* memo = dynamic_cast<TMemo*>(page->Controls(i)); memo && memo->ReadOnly())
            return memo;
    return nullptr;
}

std::vector<TTabSheet*> VisiblePages(const TFormOptions& form)
{
    std::vector<TTabSheet*> pages;
    for (int i = 0; i < form.PageControl1->PageCount(); ++i)
        if (form.PageControl1->Pages(i)->TabVisible())
            pages.push_back(form.PageControl1->Pages(i));
    return pages;
}

// A caption as the help quotes it: without surrounding blanks and a trailing colon; texts
// without a letter ("...") name nothing.
String LabelText(const String& caption)
{
    String text = Trim(caption);
    if (!text.empty() && text.back() == L':')
        text = Trim(text.substr(0, text.size() - 1));
    for (wchar_t ch : text)
        if (std::iswalpha(static_cast<wint_t>(ch)))
            return text;
    return String();
}

// What the user reads beside the inputs: labels, check boxes, radio buttons and buttons, a
// radio group's caption and items. Group captions are headings, not labels; hidden controls
// show nothing.
void CollectLabels(const TWinControl& parent, const TControl* skip, std::vector<String>& labels)
{
    for (int i = 0; i < parent.ControlCount(); ++i)
    {
        const TControl* control = parent.Controls(i);
        if (control == skip || !control->Visible())
            continue;
        std::vector<String> texts;
        if (const auto* group = dynamic_cast<const TCustomRadioGroup*>(control))
        {
            texts.push_back(group->Caption());
            for (int item = 0; item < group->Items()->Count(); ++item)
                texts.push_back(group->Items()->Strings(item));
        }
        else if (dynamic_cast<const TCustomLabel*>(control) ||
                 dynamic_cast<const TButtonControl*>(control) ||
                 dynamic_cast<const TSpeedButton*>(control))
        {
            texts.push_back(control->Caption());
        }
        for (const String& text : texts)
            if (!LabelText(text).empty())
                labels.push_back(LabelText(text));
        if (const auto* inner = dynamic_cast<const TWinControl*>(control))
            CollectLabels(*inner, skip, labels);
    }
}

class OptionsHelp : public ShownForm<TFormOptions>
{
protected:
    void SetUp() override
    {
        ShownForm<TFormOptions>::SetUp();
        TFormLanguage language(nullptr);
        ASSERT_TRUE(language.ApplyLanguageFileToForm(ShippedLanguageFile, form));
    }
};

TEST_F(OptionsHelp, EveryPageHelpNamesEveryLabelOfItsPage)
{
    const std::vector<TTabSheet*> pages = VisiblePages(*form);
    ASSERT_EQ(pages.size(), 12u);
    for (const TTabSheet* page : pages)
    {
        SCOPED_TRACE(ToUtf8(page->Name()));
        const TMemo* memo = HelpMemoOf(page);
        ASSERT_NE(memo, nullptr);
        ASSERT_GT(memo->Lines()->Count(), 0);
        const String help = memo->Lines()->Text();
        EXPECT_FALSE(Trim(help).empty());
        std::vector<String> labels;
        CollectLabels(*page, memo, labels);
        EXPECT_FALSE(labels.empty());
        for (const String& label : labels)
            EXPECT_NE(help.find(label), String::npos) << "help does not name " << ToUtf8(label);
    }
}

TEST_F(OptionsHelp, EveryPageHelpFitsItsMemoAtTheDesignedSize)
{
    form->SetClientWidth(1000);
    form->SetClientHeight(680);
    for (TTabSheet* page : VisiblePages(*form))
    {
        SCOPED_TRACE(ToUtf8(page->Name()));
        form->PageControl1->SetActivePage(page);
        QApplication::processEvents();
        auto* memo = qobject_cast<QPlainTextEdit*>(WidgetOf(HelpMemoOf(page)));
        ASSERT_NE(memo, nullptr);
        ASSERT_GT(memo->toPlainText().size(), 0);
        // Seen whole: the memo ends inside its page, and its text needs no scrolling.
        const QWidget* sheet = WidgetOf(page);
        EXPECT_LE(memo->mapTo(sheet, QPoint(0, memo->height())).y(), sheet->height());
        EXPECT_EQ(memo->verticalScrollBar()->maximum(), 0)
            << memo->document()->lineCount() << " lines in " << memo->viewport()->height() << " px";
    }
}

} // namespace

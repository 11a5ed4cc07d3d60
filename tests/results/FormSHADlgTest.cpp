#include "results/FormSHADlg.h"

#include "platform/ui/UIServices.h"
#include "tests/testing/ScriptedServices.h"

#include <gtest/gtest.h>

namespace
{

// The digests can be selected and copied but not changed, the tab order runs picture,
// options, OK, result as the dialog always had it, and OK ends the modal run.
TEST(FormSHADlg, ReadOnlyDigestsAndOkEndsTheDialog)
{
    TCheckedFormService service;
    IFormService* previous = SetFormService(&service);
    TFormSHADlg dialog(nullptr);
    const struct
    {
        TEdit* edit;
        TLabel* label;
        const wchar_t* caption;
        int tabOrder;
    } rows[] = {
        {dialog.EditSHAFile, dialog.LabelSHAFile, L"SHA-Wert Bild", 0},
        {dialog.EditSHAOptions, dialog.LabelSHAOptions, L"SHA-Wert Optionen", 1},
        {dialog.EditSHAResult, dialog.LabelSHAResult, L"SHA-Wert Ergebnis", 3},
    };
    for (const auto& row : rows)
    {
        EXPECT_TRUE(row.edit->ReadOnly()) << row.edit->Name();
        EXPECT_EQ(row.edit->TabOrder(), row.tabOrder) << row.edit->Name();
        EXPECT_EQ(row.label->Caption(), row.caption);
        EXPECT_LT(row.label->Top(), row.edit->Top());
    }
    EXPECT_EQ(dialog.BitBtnOk->TabOrder(), 2);
    EXPECT_EQ(dialog.ActiveControl(), dialog.BitBtnOk);
    EXPECT_EQ(dialog.Caption(), L"SHA-Werte");

    dialog.EditSHAResult->SetText(L"abc123");
    service.QueueModal([&](TCustomForm*) { dialog.BitBtnOk->Click(); });
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_EQ(dialog.EditSHAResult->Text(), L"abc123");
    SetFormService(previous);
}

} // namespace

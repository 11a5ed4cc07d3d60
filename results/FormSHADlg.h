#pragma once
// The digest dialog "SHA-Werte": the three digests of the last analysis (picture file, options,
// result values) in read-only edits, so the user can select and copy them but not change them.
// The main window fills the edits from its result store and shows the dialog modally.

#include "platform/ui/ExtControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdControls.h"

class TFormSHADlg : public TForm
{
    VX_CLASS(TFormSHADlg, TForm)
public:
    explicit TFormSHADlg(TComponent* AOwner);
    ~TFormSHADlg() override;

    TEdit* EditSHAFile = nullptr;
    TEdit* EditSHAOptions = nullptr;
    TLabel* LabelSHAFile = nullptr;
    TLabel* LabelSHAOptions = nullptr;
    TBitBtn* BitBtnOk = nullptr;
    TLabel* LabelSHAResult = nullptr;
    TEdit* EditSHAResult = nullptr;
};

// The program's one instance, created at start-up.
extern TFormSHADlg* FormSHADlg;

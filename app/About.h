#pragma once
// The about box: the product name, the maker, a link to the maker's web address, the program's
// version and one line of notices.

#include "platform/ui/ExtControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdControls.h"

class TAboutBox : public TForm
{
    VX_CLASS(TAboutBox, TForm)

public:
    explicit TAboutBox(TComponent* AOwner);

    void FormShow(TObject* Sender);
    void FormResize(TObject* Sender);
    // Opens the maker's web address (only an http or https address is ever opened).
    void Label2Click(TObject* Sender);

    TPanel* PanelMain = nullptr;
    TLabel* ProductName = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* LabelBuild = nullptr;
    TPanel* PanelImage = nullptr;
    TImage* ProgramIcon = nullptr;
    TMemo* MemoNotices = nullptr;
    TBitBtn* BitBtnOk = nullptr;
};

extern TAboutBox* AboutBox;

// Opens the web address in the desktop's browser; says so when none could open it, now or once
// the opener has given up.
void OpenWebAddress(const String& address);

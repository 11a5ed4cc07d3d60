#pragma once
// The length dialog of the scale measurement: it shows the measured line's length in pixels
// and asks for its real length and unit. OK is accepted only for a positive number.

#include "platform/ui/ExtControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdControls.h"

class TMeasureDlgForm : public TForm
{
    VX_CLASS(TMeasureDlgForm, TForm)

public:
    explicit TMeasureDlgForm(TComponent* AOwner);

    // The length edit takes the focus while it still holds "0".
    void FormShow(TObject* Sender);
    // On OK: closing only with a positive length, else NoFloat and the focus on the edit.
    void FormCloseQuery(TObject* Sender, bool& CanClose);

    TGroupBox* GroupBoxLaenge = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* LabelPixel = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label1 = nullptr;
    TEdit* EditLaenge = nullptr;
    TComboBox* ComboBoxMeasureUnit = nullptr;
    TBitBtn* BitBtn1 = nullptr;
    TBitBtn* BitBtn2 = nullptr;
};

extern TMeasureDlgForm* MeasureDlgForm;

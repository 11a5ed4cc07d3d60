/*
 * Gives tests direct, typed access to each component through public pointers, so they need no
 * lookup by name. The constructor fills all of these pointers. The form owns the components and
 * frees them, so the pointers are valid only as long as the form lives and must not be kept beyond
 * it.
 */
#pragma once
// A test form with one component of every kind the component model offers, described the way
// the program's forms are. The peer tests, the form viewer tool and the language-file and
// form-state tests build on it.

#include "platform/ui/Actions.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdControls.h"
#include "platform/ui/Timers.h"

class TAllControlsForm : public TForm
{
    // Names this class and its direct base for the component model. Both names have to follow the
    // class declaration above if either changes.
    VX_CLASS(TAllControlsForm, TForm)

public:
    // A null owner is allowed, and then whoever creates the form is responsible for its lifetime.
    // With an owner, the form is freed along with it.
    explicit TAllControlsForm(TComponent* AOwner);

    // Each member bears the same name that the constructor gives to the component. Tests look
    // components up by that text, so rename both together. Null is only the state before the
    // constructor body has run.
    TImageList* ImageList1 = nullptr;
    TActionList* ActionList1 = nullptr;
    TAction* ActionOpen = nullptr;
    TAction* ActionToggle = nullptr;
    TMainMenu* MainMenu1 = nullptr;
    TMenuItem* MFile = nullptr;
    TMenuItem* MOpen = nullptr;
    TMenuItem* MToggle = nullptr;
    TMenuItem* MOptions = nullptr;
    TMenuItem* MOptionA = nullptr;
    TMenuItem* MOptionB = nullptr;
    TPopupMenu* PopupMenu1 = nullptr;
    TMenuItem* PCopy = nullptr;
    TTimer* Timer1 = nullptr;
    TOpenDialog* OpenDialog1 = nullptr;
    TSaveDialog* SaveDialog1 = nullptr;
    TSavePictureDialog* SavePictureDialog1 = nullptr;
    TColorDialog* ColorDialog1 = nullptr;

    // Bars and pages lie directly on the form, except for the progress bar, which sits inside the
    // status bar.
    TToolBar* ToolBar1 = nullptr;
    TToolButton* ToolButtonOpen = nullptr;
    TToolButton* ToolButtonToggle = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    TProgressBar* ProgressBar1 = nullptr;
    TPageControl* PageControl1 = nullptr;
    TTabSheet* TabSheetStandard = nullptr;
    TTabSheet* TabSheetExtended = nullptr;
    TTabSheet* TabSheetGrids = nullptr;

    // Page "Standard".
    TLabel* Label1 = nullptr;
    TStaticText* StaticText1 = nullptr;
    TEdit* Edit1 = nullptr;
    TLabeledEdit* LabeledEdit1 = nullptr;
    TMaskEdit* MaskEdit1 = nullptr;
    TMemo* Memo1 = nullptr;
    TCheckBox* CheckBox1 = nullptr;
    TGroupBox* GroupBox1 = nullptr;
    TRadioButton* RadioButton1 = nullptr;
    TRadioButton* RadioButton2 = nullptr;
    TRadioGroup* RadioGroup1 = nullptr;
    TComboBox* ComboBox1 = nullptr;
    TColorBox* ColorBox1 = nullptr;
    TDriveComboBox* DriveComboBox1 = nullptr;
    TListBox* ListBox1 = nullptr;
    TCheckListBox* CheckListBox1 = nullptr;
    TButton* Button1 = nullptr;
    TBitBtn* BitBtnOk = nullptr;
    TSpeedButton* SpeedButton1 = nullptr;
    TScrollBar* ScrollBar1 = nullptr;
    TTrackBar* TrackBar1 = nullptr;

    // Page "Extended".
    TPanel* PanelLeft = nullptr;
    TImage* Image1 = nullptr;
    TSplitter* Splitter1 = nullptr;
    TPanel* PanelRight = nullptr;
    TPaintBox* PaintBox1 = nullptr;
    TBevel* Bevel1 = nullptr;
    TScrollBox* ScrollBox1 = nullptr;
    TLabel* LabelInScrollBox = nullptr;

    // Page "Grids".
    TDrawGrid* DrawGrid1 = nullptr;
    TStringGrid* StringGrid1 = nullptr;
    TValueListEditor* ValueListEditor1 = nullptr;
};

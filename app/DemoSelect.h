#pragma once
// The picture chooser: four built-in sample pictures, each with the complete options that suit
// it. A click on a sample writes the picture and its options to new files in the private
// temporary folder, makes that picture the current one, loads its options and shows it in the
// main window; the chooser then closes with OK. Closing it otherwise answers Cancel.

#include "platform/ui/CommonControls.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdControls.h"

#include <array>

class TFormDemoSelect : public TForm
{
    VX_CLASS(TFormDemoSelect, TForm)

public:
    explicit TFormDemoSelect(TComponent* AOwner);

    // The click handler of all four pictures; the sender tells which sample was clicked.
    void ImageClick(TObject* Sender);
    // Places the four cells of the 2 x 2 grid, each half the width and height.
    void GridPanelDemoResize(TObject* Sender);
    // Keeps a picture's aspect inside a parent control (nothing calls it: the pictures scale
    // themselves proportionally).
    static void FitImage(TImage* image, const TControl* parent, int margin);

    TPanel* PanelTop = nullptr;
    TPanel* GridPanelDemo = nullptr;
    std::array<TPanel*, 4> PanelImage{};
    std::array<TPanel*, 4> PanelTitle{};
    std::array<TPanel*, 4> PanelPicture{};
    std::array<TImage*, 4> Image{};
    std::array<TMemo*, 4> Memo{};
    TStatusBar* StatusBar1 = nullptr;

private:
    void BuildSample(int k);
};

extern TFormDemoSelect* FormDemoSelect;

// The picture chooser's form and its click: the sample's picture and options go to new files
// in the private temporary folder (created exclusively there), then the main window loads
// them.

#include "app/DemoSelect.h"

#include "app/FormMain.h"
#include "app/PictureFit.h"
#include "options/FormOptions.h"
#include "platform/core/Classes.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Folders.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TextCodec.h"
#include "platform/graphics/Graphics.h"
#include "platform/ui/FormBuilder.h"
#include "resources/EmbeddedFiles.h"
#include "support/KvUtil_Files.h"

#include <string_view>

TFormDemoSelect* FormDemoSelect = nullptr;

namespace
{
// Each title is both the caption and the base name of the embedded .bmp and .ini, so a changed
// title needs matching resources. The index also fixes the sample's place in the grid.
constexpr const wchar_t* kTitles[] = {L"Hafer", L"Hirse", L"Bakterienkolonien", L"Schaum"};
constexpr TColor kTitleColor = 0xE18559;

// A new file of the private temporary folder holding the bytes. The name is reserved by an
// exclusive creation and the bytes go into a file created exclusively again (never through a
// link); a scratch file needs no flush to the disk.
String WriteTempFile(const wchar_t* extension, std::string_view bytes)
{
    const String name = GetUniqueTempFileName(L"VxDemo", extension);
    // The tests run in this order: an empty name is never passed to DeleteFile, and the write is
    // tried only once the reserved file is gone, since an exclusive creation fails on an existing
    // name.
    if (name.empty() || !DeleteFile(name) || !WriteNewFile(name, bytes))
        throw EFCreateError(L"Cannot write the sample's file in the temporary folder: " + name);
    return name;
}
} // namespace

TFormDemoSelect::TFormDemoSelect(TComponent* AOwner) : TForm(AOwner)
{
    SetName(L"FormDemoSelect");
    ApplySettings(this, {{L"Caption", L"Demobild auswählen"},
                         {L"ClientWidth", 801},
                         {L"ClientHeight", 600},
                         {L"Position", poMainFormCenter}});
    TFont font;
    font.Name = L"Tahoma";
    SetFont(&font);
    StatusBar1 = Build<TStatusBar>(this, this, L"StatusBar1", {{L"Align", alBottom}});
    // The double blank is the resource's text.
    PanelTop = Build<TPanel>(this, this, L"PanelTop",
                             {{L"Align", alTop},
                              {L"Height", 41},
                              {L"Caption", L"Bitte Bild für Vendrix-Demo-Analyse  auswählen!"}});
    GridPanelDemo = Build<TPanel>(this, this, L"GridPanelDemo", {{L"BevelOuter", bvNone}});
    // The grid panel must exist before this loop, as BuildSample uses it as the parent of each
    // sample's panel.
    for (int k = 0; k < 4; ++k)
        BuildSample(k);
    // Attached only after the four samples are built, because the handler dereferences every
    // PanelImage entry. The direct call below lays them out even if the alignment raises no
    // resize.
    GridPanelDemo->OnResize = [this](TObject* sender) { GridPanelDemoResize(sender); };
    GridPanelDemo->SetAlign(alClient);
    GridPanelDemoResize(GridPanelDemo);
}

// Nests a title strip and a picture area in one panel, and keeps the options as text in a memo for
// ImageClick. Control names count from 1, the arrays from 0: k = 0 gives PanelImage1, Panel1a,
// Panel1b, Image1 and Memo1.
void TFormDemoSelect::BuildSample(int k)
{
    const String number = IntToStr(k + 1);
    PanelImage[k] =
        Build<TPanel>(this, GridPanelDemo, L"PanelImage" + number, {{L"BevelOuter", bvNone}});
    PanelTitle[k] = Build<TPanel>(this, PanelImage[k], L"Panel" + number + L"a",
                                  {{L"Align", alTop},
                                   {L"Height", 24},
                                   {L"Caption", kTitles[k]},
                                   {L"Color", static_cast<int>(kTitleColor)},
                                   {L"ParentBackground", false}});
    TFont title;
    title.Assign(PanelTitle[k]->EffectiveFont());
    title.Color = clWhite;
    title.Style << fsBold;
    PanelTitle[k]->SetFont(&title);
    PanelPicture[k] = Build<TPanel>(this, PanelImage[k], L"Panel" + number + L"b",
                                    {{L"Align", alClient}, {L"BevelOuter", bvNone}});
    Image[k] = Build<TImage>(this, PanelPicture[k], L"Image" + number,
                             {{L"Align", alClient},
                              {L"Center", true},
                              {L"Proportional", true},
                              {L"Stretch", true},
                              {L"Cursor", crHandPoint}});
    TBitmap picture;
    picture.LoadFromBytes(EmbeddedFile(L"samples/" + String(kTitles[k]) + L".bmp"));
    Image[k]->Picture()->Assign(std::move(picture));
    Image[k]->OnClick = [this](TObject* sender) { ImageClick(sender); };

    // The memo is never shown; it only stores the sample's options until its picture is clicked.
    Memo[k] = Build<TMemo>(this, this, L"Memo" + number, {{L"Visible", false}});
    // Held in a named local because the string_view below does not own the bytes and they must
    // last until DecodeText has read them.
    const auto options = EmbeddedFile(L"samples/" + String(kTitles[k]) + L".ini");
    Memo[k]->Lines()->SetText(
        DecodeText(std::string_view(reinterpret_cast<const char*>(options.data()), options.size()))
            .Text);
}

// Splits the client area into two columns and two rows. Each width is the difference of two
// rounded edges, so an odd size leaves no gap: for w = 801 the left column is 0 to 400 and the
// right one starts at 400 and is 401 wide.
void TFormDemoSelect::GridPanelDemoResize(TObject* /*Sender*/)
{
    const int w = GridPanelDemo->ClientWidth();
    const int h = GridPanelDemo->ClientHeight();
    for (int k = 0; k < 4; ++k)
    {
        // Fills row by row: k = 1 is the top right cell, k = 2 the bottom left.
        const int column = k % 2;
        const int row = k / 2;
        const int left = column * w / 2;
        const int top = row * h / 2;
        PanelImage[k]->SetBounds(left, top, (column + 1) * w / 2 - left, (row + 1) * h / 2 - top);
    }
}

// Finds the clicked sample by comparing the sender with the image pointers, then writes both files
// before touching the options or the main window. If either write throws, those are left as they
// were.
void TFormDemoSelect::ImageClick(TObject* Sender)
{
    int k = 0;
    while (k < 4 && Image[k] != Sender)
        ++k;
    // A sender that is none of the four images ends the search at k = 4, which would be past the
    // end of the arrays.
    if (k == 4)
        return;
    TMemoryStream picture;
    Image[k]->Picture()->Bitmap()->SaveToStream(picture);
    const String picturePath =
        WriteTempFile(L"bmp", std::string_view(static_cast<const char*>(picture.Memory()),
                                               static_cast<size_t>(picture.Size())));
    // The memo's text is encoded afresh as UTF-8 without a byte order mark, whatever encoding the
    // embedded options had.
    const String optionsPath =
        WriteTempFile(L"ini", EncodeText(Memo[k]->Lines()->Text(), TEncoding::UTF8NoBOM));
    FormOptions->SetImagePath(picturePath);
    FormOptions->SetOptionsModified(false);
    FormMain->LoadOptionsFile(optionsPath);
    FormMain->OpenChosenImage();
    // Set last, so an exception from the loading steps leaves the dialog without an OK result.
    SetModalResult(mrOk);
}

void TFormDemoSelect::FitImage(TImage* image, const TControl* parent, int margin)
{
    // When no fit is made, the image fills the parent's whole client area and the margin is not
    // applied.
    if (!FitPictureInParent(image, parent, margin))
        image->SetBounds(0, 0, parent->ClientWidth(), parent->ClientHeight());
}

// The about box's form: designed layout, the version text on showing, the centred OK button and
// the link to the maker.

#include "app/About.h"

#include "app/Icons.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/UIServices.h"
#include "support/Language.h"
#include "support/Version.h"

TAboutBox* AboutBox = nullptr;

namespace
{
constexpr const wchar_t* kMaker = L"Kelvane";
constexpr const wchar_t* kNotices =
    L"Vendrix nutzt Qt 6, libpng, zlib, libjpeg-turbo, libtiff, giflib, libzip und pugixml.";

// Starts from a copy of the control's effective font, so only what the caller names differs: a
// null name keeps the face and a height of 0 keeps the size, while the colour is replaced on each
// call. The control must already be built, as its font is read here.
TFont FontOf(const TControl* control, const wchar_t* name, int height, TColor color)
{
    TFont font;
    font.Assign(control->EffectiveFont());
    if (name)
        font.Name = name;
    if (height > 0)
        font.SetHeight(height);
    font.Color = color;
    return font;
}
} // namespace

// Builds the controls parent first, since each Build call takes its parent as an argument, and
// attaches the form's handlers last. Texts that depend on the version or the language form are
// left to FormShow.
TAboutBox::TAboutBox(TComponent* AOwner) : TForm(AOwner)
{
    SetName(L"AboutBox");
    ApplySettings(this, {{L"Caption", L"Info"},
                         {L"BorderStyle", bsDialog},
                         {L"Color", clWhite},
                         {L"ClientWidth", 452},
                         {L"ClientHeight", 348},
                         {L"Position", poScreenCenter}});
    PanelMain = Build<TPanel>(this, this, L"PanelMain",
                              {{L"Align", alClient}, {L"BevelOuter", bvNone}, {L"Color", clWhite}});
    ProductName = Build<TLabel>(this, PanelMain, L"ProductName",
                                {{L"Left", 112}, {L"Top", 16}, {L"Caption", L"Vendrix"}});
    const TFont large = FontOf(ProductName, L"Segoe UI", 27, 0xB47424);
    ProductName->SetFont(&large);
    Label1 = Build<TLabel>(this, PanelMain, L"Label1",
                           {{L"Left", 112}, {L"Top", 60}, {L"Caption", kMaker}});
    Label3 = Build<TLabel>(this, PanelMain, L"Label3",
                           {{L"Left", 112}, {L"Top", 78}, {L"Caption", L"Bildanalyse"}});
    Label2 = Build<TLabel>(this, PanelMain, L"Label2",
                           {{L"Left", 112}, {L"Top", 100}, {L"Cursor", crHandPoint}});
    // With no name and height 0 the link keeps the label's own face and size and differs only in
    // colour and underline.
    TFont link = FontOf(Label2, nullptr, 0, clBlue);
    link.Style << fsUnderline;
    Label2->SetFont(&link);
    Label2->OnClick = [this](TObject* sender) { Label2Click(sender); };
    Label5 = Build<TLabel>(this, PanelMain, L"Label5",
                           {{L"Left", 112}, {L"Top", 124}, {L"Caption", L"Build"}});
    // Has no caption yet; FormShow fills it in.
    LabelBuild = Build<TLabel>(this, PanelMain, L"LabelBuild", {{L"Left", 160}, {L"Top", 124}});
    PanelImage = Build<TPanel>(this, PanelMain, L"PanelImage",
                               {{L"Left", 16},
                                {L"Top", 16},
                                {L"Width", 84},
                                {L"Height", 84},
                                {L"BevelOuter", bvNone},
                                {L"Color", clWhite}});
    ProgramIcon = Build<TImage>(this, PanelImage, L"ProgramIcon",
                                {{L"Left", 2}, {L"Top", 2}, {L"Width", 80}, {L"Height", 80}});
    // Drawn at 80 to match the image's 80 x 80, which leaves a margin of 2 on each side of the 84
    // wide panel. The bitmap is moved into the picture and must not be used afterwards.
    TBitmap icon;
    DrawProgramIcon(80, icon);
    ProgramIcon->Picture()->Assign(std::move(icon));
    MemoNotices = Build<TMemo>(this, PanelMain, L"MemoNotices",
                               {{L"Left", 16},
                                {L"Top", 160},
                                {L"Width", 420},
                                {L"Height", 130},
                                {L"ReadOnly", true},
                                {L"ScrollBars", ssVertical}});
    // No Left is given because FormResize computes it.
    BitBtnOk = Build<TBitBtn>(this, PanelMain, L"BitBtnOk",
                              {{L"Top", 304},
                               {L"Width", 90},
                               {L"Height", 28},
                               {L"Caption", L"OK"},
                               {L"Default", true},
                               {L"ModalResult", mrOk}});
    OnShow = [this](TObject* sender) { FormShow(sender); };
    OnResize = [this](TObject* sender) { FormResize(sender); };
    // Centres the button once by hand, as the size was set before OnResize was attached. With a
    // panel 452 wide the button of 90 starts at (452 - 90) / 2 = 181.
    FormResize(this);
}

// Runs at each showing, so the memo is cleared before the notice is added; otherwise a second
// showing would list it twice. FormLanguage must exist by then, because its caption supplies the
// address.
void TAboutBox::FormShow(TObject* /*Sender*/)
{
    LabelBuild->SetCaption(GetVersionInfoString(L"", 2));
    MemoNotices->Lines()->Clear();
    MemoNotices->Lines()->Add(kNotices);
    ProductName->SetCaption(String(kMaker) + L" Vendrix");
    Label2->SetCaption(L"Internet: " + FormLanguage->LabelKvURL->Caption());
}

void TAboutBox::FormResize(TObject* /*Sender*/)
{
    BitBtnOk->SetLeft((PanelMain->Width() - BitBtnOk->Width()) / 2);
}

void TAboutBox::Label2Click(TObject* /*Sender*/)
{
    // Takes the address from the language form again, as Label2's caption carries the "Internet: "
    // prefix.
    OpenWebAddress(FormLanguage->LabelKvURL->Caption());
}

void OpenWebAddress(const String& address)
{
    // OpenDocument refuses anything but an http or https address; a browser that could not
    // start is told by its opener once that has given up.
    const auto failed = [address]
    {
        // The callback may run after this function has returned, which is why it holds its own
        // copy of the address. Without a language form the failure stays silent.
        if (FormLanguage)
            FormLanguage->ShowLanguageMessage(FormLanguage->LNoBrowser, address);
    };
    // A false result means that nothing was started, so the message is shown at once through the
    // same callback.
    if (!OpenDocument(address, failed))
        failed();
}

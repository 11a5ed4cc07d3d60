// The main window's "Optionen" and "Hilfe" menus and "Bild speichern": loading, changing and
// saving options with the question before changed options are lost, the options file shown in
// status panel 4, the manual, the web address, the about box and the marked picture as a file.

#include "analysis/AnalysisImage.h"
#include "app/About.h"
#include "app/BusyCursor.h"
#include "app/FormMain.h"
#include "app/FormManualSelection.h"
#include "options/FormOptions.h"
#include "platform/core/Folders.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/graphics/PictureFormats.h"
#include "platform/ui/UIServices.h"
#include "results/FormHistogram.h"
#include "results/SaveResults.h"
#include "support/KvUtil_Ini.h"
#include "support/Language.h"

#include <cerrno>

namespace
{
// File names compared without regard to letter case, as the options files are.
bool SameFile(const String& a, const String& b)
{
    return UpperCase(a) == UpperCase(b);
}

bool IsReservedOptionsFile(const String& path)
{
    return SameFile(path, FormOptions->WorkingOptionsFile()) ||
           SameFile(path, FormOptions->DefaultOptionsFile());
}
} // namespace

void TFormMain::UpdateOptionSaveActions()
{
    if (!FormOptions->OptionsModified())
    {
        ActionOptSave->SetEnabled(false);
        return;
    }
    ActionOptSaveAs->SetEnabled(true);
    ActionOptSaveAsDefault->SetEnabled(true);
    const String& current = FormOptions->CurrentOptionsFile();
    ActionOptSave->SetEnabled(!current.empty() && !IsReservedOptionsFile(current));
}

void TFormMain::UpdateOptionsStatus()
{
    const bool marked = StatusPanel(4).starts_with(L'*') || FormOptions->OptionsModified();
    const String& current = FormOptions->CurrentOptionsFile();
    String text;
    if (!IsReservedOptionsFile(current) && FileExists(current))
        text = (marked ? L"* " : L"") + ExtractFileName(current);
    if (SameFile(current, FormOptions->DefaultOptionsFile()))
        text = marked ? L"*  - DEFAULT OPTIONS - " : L" - DEFAULT OPTIONS - ";
    SetStatusPanel(4, text);
}

void TFormMain::RemoveOptionsMark()
{
    const String text = StatusPanel(4);
    if (text.starts_with(L'*'))
        SetStatusPanel(4, text.substr(1));
}

int TFormMain::AskSaveChangedOptions()
{
    const String& current = FormOptions->CurrentOptionsFile();
    if (current != FormOptions->DefaultOptionsFile())
    {
        const int answer =
            FormLanguage->LanguageMessageBox(FormLanguage->DSaveOptions, 35, current);
        if (answer != mrYes)
            return answer;
        // A sample's options are a copy in the temporary folder, which goes when the program
        // does: saved there, the changes would be lost.
        if (ActionOptSave->Enabled() && !InPrivateTempFolder(current))
            ActionOptSaveExecute(this);
        else
            ActionOptSaveAsExecute(this);
        return mrYes;
    }
    const int answer = FormLanguage->LanguageMessageBox(FormLanguage->DefaultSaveOptions, 35);
    if (answer == mrYes)
        ActionOptSaveAsDefaultExecute(this);
    return answer;
}

bool TFormMain::LoadOptionsFile(const String& path)
{
    TBusyCursor busy;
    if (!FormOptions->LoadValidatedOptionsFile(path))
    {
        FormLanguage->ShowLanguageMessage(FormLanguage->LLoadOptionsError, path);
        return false;
    }
    FormOptions->OptionsFromControls();
    FormOptions->SetCurrentOptionsFile(path);
    // The options are now the file's own, whatever was changed before.
    FormOptions->SetOptionsModified(false);
    RemoveOptionsMark();
    UpdateOptionSaveActions();
    ResetDisplays();
    if (PrepareImage())
        UIState = 1;
    UpdateActionStates();
    return true;
}

void TFormMain::ActionOptLoadExecute(TObject* /*Sender*/)
{
    TOpenDialog* dialog = FormOptions->OpenDialogEinstellungen;
    if (!dialog->Execute() || !FileExists(dialog->FileName()))
        return;
    if (FormOptions->OptionsModified() && AskSaveChangedOptions() == mrCancel)
        return;
    if (!LoadOptionsFile(dialog->FileName()))
        return; // the options and their modified flag are as they were
    FormOptions->SetOptionsModified(false);
    RemoveOptionsMark();
}

void TFormMain::ActionOptLoadDefaultExecute(TObject* /*Sender*/)
{
    if (analysisRunning_)
        return;
    const String path = FormOptions->DefaultOptionsFile();
    if (!FormOptions->LoadOptionsFromFile(path))
    {
        FormLanguage->ShowLanguageMessage(FormLanguage->LLoadOptionsError, path);
        return;
    }
    const bool valid = FormOptions->ValidateAndWriteWorkingFile();
    if (valid)
    {
        FormOptions->OptionsFromControls();
        FormOptions->SetCurrentOptionsFile(path);
        ResetDisplays();
        if (PrepareImage())
            UIState = 1;
        UpdateActionStates();
    }
    RemoveOptionsMark();
    FormOptions->SetOptionsModified(false);
    if (!valid)
        FormLanguage->ShowLanguageMessage(FormLanguage->LLoadOptionsError, path);
}

void TFormMain::PreviewAnalysisRegion()
{
    if (!AnalysisImage || !ViewLeft)
        return;
    AnalysisImage->WorkData->ApplyAnalysisRegion();
    AnalysisImage->DrawContour(AnalysisImage->WorkData.get(),
                               FormOptions->ColorBoxInclusion->Selected(), ViewLeft.get(), true);
    Application->ProcessMessages();
}

void TFormMain::ActionOptChangeExecute(TObject* /*Sender*/)
{
    if (analysisRunning_)
        return;
    // Options left as they were keep the results and the corrections made by hand.
    if (FormOptions->ShowModal() != mrOk || !FormOptions->ChangedInDialog())
        return;
    FormOptions->SetOptionsModified(true);
    UpdateOptionSaveActions();
    ResetDisplays();
    if (PrepareImage())
        UIState = 1;
    UpdateActionStates();
    SetPictureClicks(false);
    PreviewAnalysisRegion();
}

void TFormMain::ActionOptSaveExecute(TObject* /*Sender*/)
{
    const String current = FormOptions->CurrentOptionsFile();
    if (IsReservedOptionsFile(current))
    {
        FormLanguage->ShowLanguageMessage(FormLanguage->SettingsReservedFileName, current);
        return;
    }
    if (!FileExists(current))
    {
        FormLanguage->ShowLanguageMessage(FormLanguage->LOptSaveErrorFileNotExist, current);
        return;
    }
    WriteOptionsReporting(current);
}

void TFormMain::ActionOptSaveAsExecute(TObject* /*Sender*/)
{
    TSaveDialog* dialog = FormOptions->SaveDialogEinstellungen;
    if (!dialog->Execute())
        return;
    const String chosen = dialog->FileName();
    if (IsReservedOptionsFile(chosen))
    {
        FormLanguage->ShowLanguageMessage(FormLanguage->SettingsReservedFileName, chosen);
        return;
    }
    if (WriteOptionsReporting(chosen))
        FormOptions->SetCurrentOptionsFile(chosen);
}

void TFormMain::ActionOptSaveAsDefaultExecute(TObject* /*Sender*/)
{
    WriteOptionsReporting(FormOptions->DefaultOptionsFile());
}

bool TFormMain::WriteOptionsReporting(const String& path)
{
    if (!FormOptions->WriteOptionsFile(path))
    {
        ShowMessage(SaveFaultText(path, FileFaultReason(path, errno)));
        return false;
    }
    FormOptions->SetOptionsModified(false);
    RemoveOptionsMark();
    return true;
}

void TFormMain::ActionInfoExecute(TObject* /*Sender*/)
{
    AboutBox->ShowModal();
}

void TFormMain::ActionGeneralOptionExecute(TObject* /*Sender*/)
{
}

void TFormMain::MManualClick(TObject* /*Sender*/)
{
    const String path = ProgramFolder() + L"manual.pdf";
    if (FileExists(path))
        OpenDocument(path);
    else
        ShowMessage(
            IniReadString(L"FormLanguage.NoManual", L"FormLanguage", LanguageFilePath, L""));
}

void TFormMain::MWWWClick(TObject* /*Sender*/)
{
    OpenWebAddress(FormLanguage->LabelVxURL->Caption());
}

namespace
{
// The detail picture is written as BMP or JPEG, as the name's extension says.
bool IsDetailImageName(const String& path)
{
    const String extension = UpperCase(ExtractFileExt(path));
    return extension == L".BMP" || extension == L".JPG";
}
} // namespace

void TFormMain::ActionSaveImageExecute(TObject* /*Sender*/)
{
    if (!ExecuteForFileType(*SavePictureDialog1, LanguageFilePath, IsDetailImageName))
        return;
    const String path = SavePictureDialog1->FileName();
    if (!SaveDetailImage(path))
        FormLanguage->ShowLanguageMessage(FormLanguage->LSaveImageError, path);
}

bool TFormMain::SaveDetailImage(const String& path)
{
    if (!IsDetailImageName(path) || !AnalysisImage)
        return false;
    // The detail picture in the view last chosen in the detail window, as that window shows
    // it before any manual change: the original or the grey snapshot, with every object
    // marked in the colour of its status where the view has marks.
    const int chosen = FormManualSelection ? FormManualSelection->RadioGroupView->ItemIndex() : 0;
    const bool grey = chosen == TFormManualSelection::ViewGreyMarked ||
                      chosen == TFormManualSelection::ViewGreyPlain;
    const bool marked =
        chosen != TFormManualSelection::ViewPlain && chosen != TFormManualSelection::ViewGreyPlain;
    TImage picture(nullptr);
    StreamLeftPlain->SetPosition(0);
    TVxImage view(&picture, 1, StreamLeftPlain.get());
    if (view.LoadFailed)
        return false;
    if (grey && StreamRightPlain->Size() > 0)
    {
        StreamRightPlain->SetPosition(0);
        picture.Picture()->Bitmap()->LoadFromStream(*StreamRightPlain);
    }
    if (marked)
        AnalysisImage->DrawObjectMarks(&view);
    TBitmap* bitmap = picture.Picture()->Bitmap();
    try
    {
        if (UpperCase(ExtractFileExt(path)) == L".BMP")
            bitmap->SaveToFile(path);
        else
        {
            TJPEGImage jpeg;
            jpeg.Assign(*bitmap);
            jpeg.SaveToFile(path);
        }
    }
    catch (const std::exception&)
    {
        // A folder that cannot be written is reported as a picture that could not be saved.
        return false;
    }
    return true;
}

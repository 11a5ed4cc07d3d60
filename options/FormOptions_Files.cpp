// Options files: the state of every option control under its name in [FormOptions], the
// marking colours, the colour boxes and the result-feature checks, marked by the identity tag.
// The start-up of the options, the dialog's opening and closing with its working copy and
// backup in the private temporary folder, and the window positions file live here too.
// A read that fails part-way puts the options back as they were: the state before it is kept
// in a snapshot file.

#include "options/FormOptions.h"
#include "platform/core/Folders.h"
#include "platform/core/IniFiles.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "support/FormState.h"
#include "support/KvUtil_Files.h"
#include "support/KvUtil_Ini.h"
#include "support/KvUtil_Numbers.h"
#include "support/Language.h"
#include "support/Version.h"

#include <cerrno>

namespace
{

const String Section = L"FormOptions";
const String CheckListKey = L"CheckListResults";

void ShowMessageLabel(TLabel* TFormLanguage::*label, const String& argument = L"")
{
    if (FormLanguage)
        FormLanguage->ShowLanguageMessage(FormLanguage->*label, argument);
}

// The options set in the dialog apply, but their working copy could not be written
// (error): the message names the options' own file and why.
String OptionsNotKeptText(const String& optionsFile, const String& copy, int error)
{
    const String reason = FileFaultReason(copy, error);
    return MessageLabelText(&TFormLanguage::LOptionsNotKept, optionsFile) + L"\n" + reason;
}

void DeleteIfExists(const String& path)
{
    if (!path.empty() && FileExists(path))
        DeleteFile(path);
}

// The options a file of the program holds, as text: the dialog's place is no option.
String OptionsText(const String& path)
{
    if (!FileExists(path))
        return String();
    TMemIniFile ini(path);
    for (const wchar_t* bound : {L"Left", L"Top", L"Width", L"Height", L"WindowState"})
        ini.DeleteKey(Section, Section + bound);
    TStringList lines;
    ini.GetStrings(lines);
    return lines.Text();
}

// Real options files hold a few KB; a far larger one is refused before it is read.
constexpr int64_t MaxOptionsFileBytes = 4 << 20;

// path read once as an options file of this program (tagged with programTag): every check and
// the load look at this one copy, whatever happens to the file meanwhile. Null, with fault the
// message to show, when it is none; a missing file keeps the old message, which says "missing
// or invalid".
std::unique_ptr<TMemIniFile> ReadOptionsFileOnce(const String& path, const String& programTag,
                                                 String& fault)
{
    if (path.empty() || !FileExists(path))
    {
        fault = MessageLabelText(&TFormLanguage::OptionsIniTempWrong, path);
        return nullptr;
    }
    std::unique_ptr<TMemIniFile> ini = ReadIniFileWithin(path, MaxOptionsFileBytes, fault);
    if (!ini)
        return nullptr;
    const String tag = ini->ReadString(Section, L"EditProgram", L"");
    if (!tag.empty() && tag == programTag)
        return ini;
    fault = MessageLabelText(&TFormLanguage::LOptionsFileForeign, path);
    return nullptr;
}

// The program's file version without its dots (1.2.3.4 gives 1234).
String VersionKeyValue()
{
    return StringReplace(GetVersionInfoString(L"", 2), L".", L"", rfReplaceAll);
}

} // namespace

// The options, the modified flag and the current file as they are now, to put back after a
// load that failed; the copy lives in the private temporary folder for the snapshot's life.
class TOptionsSnapshot
{
public:
    explicit TOptionsSnapshot(TFormOptions& form)
        : form_(form), modified_(form.OptionsModified()), current_(form.CurrentOptionsFile()),
          file_(GetUniqueTempFileName(L"KvVxQ_LOAD", L"ini"))
    {
        saved_ = !file_.empty() && form_.WriteOptionsFile(file_);
    }
    ~TOptionsSnapshot() { DeleteIfExists(file_); }
    TOptionsSnapshot(const TOptionsSnapshot&) = delete;
    TOptionsSnapshot& operator=(const TOptionsSnapshot&) = delete;

    void Restore()
    {
        if (saved_)
            form_.ReadOptionsFile(file_);
        form_.SetCurrentOptionsFile(current_);
        form_.SetOptionsModified(modified_);
    }

private:
    TFormOptions& form_;
    bool modified_;
    String current_;
    String file_;
    bool saved_ = false;
};

// ---- Files --------------------------------------------------------------------------------

bool TFormOptions::IsValidOptionsFile(const String& path) const
{
    String fault;
    return ReadOptionsFileOnce(path, EditProgram->Text(), fault) != nullptr;
}

std::array<std::pair<const wchar_t*, TColor*>, 6> TFormOptions::MarkingColours()
{
    return {{{L"ColorAutoIncl", &FColorAutoIncl},
             {L"ColorManualIncl", &FColorManualIncl},
             {L"ColorManualExcl", &FColorManualExcl},
             {L"ColorExcl", &FColorExcl},
             {L"ColorAutoExcl", &FColorAutoExcl},
             {L"ColorShape", &FColorShape}}};
}

void TFormOptions::ReadOptionsFile(const String& path)
{
    TMemIniFile ini(path);
    ReadOptionsFile(ini);
}

void TFormOptions::ReadOptionsFile(TCustomIniFile& ini)
{
    // The controls only: the file's position keys hold the bounds of the screen it was saved
    // on (the samples' a window of 1288 x 1002 at -4, -4), and the dialog keeps its own place.
    LoadFormStateFromIni(this, ini);

    for (const auto& [key, field] : MarkingColours())
        *field = static_cast<TColor>(ini.ReadInteger(Section, key, static_cast<int>(*field)));
    for (TColorBox* box : {ColorBoxInclusion, ColorBoxExclusion, ColorBoxTest})
        box->SetSelected(static_cast<TColor>(
            ini.ReadInteger(Section, box->Name(), static_cast<int>(box->Selected()))));

    // IniReadBool's look-up order in the file already read: a parse per check cost seconds for
    // a large file.
    for (int i = 0; i < CheckListResults->Items()->Count(); ++i)
    {
        const String key = CheckListKey + IntToStr(i);
        String found;
        CheckListResults->SetChecked(i, IniFindKeySection(ini, Section, key, found) &&
                                            ini.ReadBool(found, key, false));
    }
    PaintSwatches();
    ShowNumbersWithProgramSeparator();
}

void TFormOptions::ShowNumbersWithProgramSeparator()
{
    for (TCustomEdit* edit : SeparatorEdits())
        edit->SetText(NumberTextWithSeparator(edit->Text(), FormatSettings.DecimalSeparator));
}

bool TFormOptions::WriteOptionsFile(const String& path)
{
    // One text, written once: a file between the generic writer's keys and ours would load in
    // silence with the boxes' item indexes for colours.
    return IniWriteOnce(path,
                        [this](TCustomIniFile& ini)
                        {
                            if (!SaveFormStateToIni(this, 2, ini))
                                return false;
                            WriteOwnOptionKeys(ini);
                            return true;
                        });
}

void TFormOptions::WriteOwnOptionKeys(TCustomIniFile& ini)
{
    ini.WriteString(L"General", L"Version", VersionKeyValue());
    auto writeColour = [&](const String& key, TColor colour)
    { ini.WriteInteger(Section, key, static_cast<int>(colour)); };
    for (const auto& [key, field] : MarkingColours())
        writeColour(key, *field);
    // The generic writer stored the boxes' item indexes; the colours replace them.
    for (const TColorBox* box : {ColorBoxInclusion, ColorBoxExclusion, ColorBoxTest})
        writeColour(box->Name(), box->Selected());
    for (int i = 0; i < CheckListResults->Items()->Count(); ++i)
        ini.WriteBool(Section, CheckListKey + IntToStr(i), CheckListResults->Checked(i));
    // Kept: stored options files hold their numbers with a point, whatever the locale.
    for (const TCustomEdit* edit : SeparatorEdits())
        ini.WriteString(Section, edit->Name(), NumberTextWithSeparator(edit->Text(), L'.'));
}

bool TFormOptions::ReadOptionsFileSafely(TCustomIniFile& ini)
{
    try
    {
        ReadOptionsFile(ini);
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool TFormOptions::ReadOptionsFileSafely(const String& path)
{
    TMemIniFile ini(path);
    return ReadOptionsFileSafely(ini);
}

bool TFormOptions::LoadOptionsFromFile(const String& path)
{
    bool loaded = false;
    bool reported = false;
    String fault;
    const std::unique_ptr<TMemIniFile> ini = ReadOptionsFileOnce(path, EditProgram->Text(), fault);
    if (!ini)
    {
        ShowMessage(fault);
        reported = true;
    }
    else if (!(reported = !CheckOptionsFileValues(*ini)))
    {
        TOptionsSnapshot before(*this);
        loaded = ReadOptionsFileSafely(*ini);
        if (loaded)
        {
            SetCurrentOptionsFile(path);
            StatusBar1->Panels()->Items(4)->SetText(FCurrentOptionsFile);
            ComboBoxThresholdKindChange(this);
        }
        else
            before.Restore();
    }
    if (!loaded && !reported)
        ShowMessageLabel(&TFormLanguage::OptionsIniTempWrong, path);
    if (Application)
        Application->ProcessMessages();
    return loaded;
}

bool TFormOptions::LoadValidatedOptionsFile(const String& path)
{
    TOptionsSnapshot before(*this);
    if (LoadOptionsFromFile(path) && ValidateAndWriteWorkingFile())
        return true;
    before.Restore();
    return false;
}

bool TFormOptions::ValidateAndWriteWorkingFile()
{
    if (!CheckOptionInputs(true))
        return false;
    WriteOptionsFile(FWorkingOptionsFile);
    return true;
}

// ---- Start-up -----------------------------------------------------------------------------

bool TFormOptions::InitOptions()
{
    return InitOptions(ProgramFolder() + L"KvVxdefault.ini");
}

bool TFormOptions::InitOptions(const String& defaultOptionsFile)
{
    // The detail switch's handler asks for a file; reading the options must not.
    const TNotifyEvent detailClick = CheckBoxResultDetail->OnClick;
    CheckBoxResultDetail->OnClick = nullptr;

    RadioGroupColor->SetItemIndex(0);
    EditProgram->SetText(ProgramTag);
    FWorkingOptionsFile = GetUniqueTempFileName(L"KvVxQ", L"ini");
    FDefaultOptionsFile = defaultOptionsFile;
    SetCurrentOptionsFile(FDefaultOptionsFile);

    SetColorPanel(PanelButtonColorIncl, FColorAutoIncl, 0x00FF00);
    SetColorPanel(PanelButtonColorManualIncl, FColorManualIncl, 0x008000);
    SetColorPanel(PanelButtonColorManualExcl, FColorManualExcl, 0x00FFFF);
    PanelButtonColorExclAna->SetColor(0x0000FF);
    FColorExcl = ColorBoxInclusion->Selected();
    FColorAutoExcl = ColorBoxExclusion->Selected();
    SetColorPanel(PanelButtonColorShape, FColorShape, 0x008000);

    String fault;
    const std::unique_ptr<TMemIniFile> defaults =
        ReadOptionsFileOnce(FDefaultOptionsFile, EditProgram->Text(), fault);
    ReadStartOptions(defaults.get(), fault);

    OptionsFromControls();
    FTestState = 0;
    UpdateTestControls();
    EnableStartControls();
    HistogramSettingsFromControls();
    if (ComboBoxHistogramKind->ItemIndex() < 0)
        ComboBoxHistogramKind->SetItemIndex(0);
    ComboBoxThresholdKindChange(this);

    CheckBoxResultDetail->OnClick = detailClick;
    return defaults != nullptr;
}

void TFormOptions::ReadStartOptions(TCustomIniFile* defaults, const String& defaultsFault)
{
    if (defaults && CheckOptionsFileValues(*defaults) && ReadOptionsFileSafely(*defaults))
    {
        if (Host.ShowMainOptionsStatus)
            Host.ShowMainOptionsStatus(L" - DEFAULT OPTIONS - ");
        return;
    }
    // A default file that is there but no options file says first what is wrong with it.
    if (!defaults && FileExists(FDefaultOptionsFile))
        ShowMessage(defaultsFault);
    ShowMessageLabel(&TFormLanguage::LNoDefaultOptionFile, FDefaultOptionsFile);
    ShowMessageLabel(&TFormLanguage::LUseLastOptions);
    String fault;
    const std::unique_ptr<TMemIniFile> working =
        ReadOptionsFileOnce(FWorkingOptionsFile, EditProgram->Text(), fault);
    if (!working || !ReadOptionsFileSafely(*working))
        ShowMessageLabel(&TFormLanguage::OptionsIniTempWrong, FWorkingOptionsFile);
    if (Host.ShowMainOptionsStatus)
        Host.ShowMainOptionsStatus(L" ??? ");
}

void TFormOptions::EnableStartControls()
{
    EnableHistogramLimits();
    const bool units = CheckBoxUseUnit->Checked();
    for (TControl* control : std::initializer_list<TControl*>{ComboBoxMeasureUnit, LabelMeasure,
                                                              EditMeasure, ButtonMeasure})
        control->SetEnabled(units);
}

// ---- The dialog ---------------------------------------------------------------------------

void TFormOptions::BindDialogHandlers()
{
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnCloseQuery = [this](TObject* Sender, bool& CanClose) { FormCloseQuery(Sender, CanClose); };
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
    BitBtnOk->OnClick = [this](TObject* Sender) { BitBtnOkClick(Sender); };
    std::vector<TEdit*> checked = AnalysisNumberEdits();
    checked.insert(checked.end(),
                   {EditMeasure, EditResultFile, EditResultFileDetail, EditPrintFile});
    for (TEdit* edit : checked)
        edit->OnExit = [this](TObject* Sender) { EditExit(Sender); };
}

void TFormOptions::FormShow(TObject* /*Sender*/)
{
    // Return takes the options as they are (the default button), whatever had the focus.
    SetActiveControl(BitBtnOk);
    FModifiedAtShow = FOptionsModified;
    FChangedInDialog = false;
    FBackupOptionsFile = GetUniqueTempFileName(L"KvVxQ_BACKUP", L"ini");
    WriteOptionsFile(FBackupOptionsFile);
    WriteOptionsFile(FWorkingOptionsFile);

    for (int i = 0; i <= 3; ++i)
        StatusBar1->Panels()->Items(i)->SetText(L"");
    FTestState = 0;
    if (Screen)
        Screen->SetCursor(crHourGlass);
    FTestState = Host.LoadTestImages && Host.LoadTestImages() ? 1 : 0;
    UpdateTestControls();
    if (Screen)
        Screen->SetCursor(crDefault);

    FormResize(this);
    UpdateTestControls();
    if (Host.PrepareTestRegion)
        Host.PrepareTestRegion();
    DrawTestRegions();
}

void TFormOptions::FormCloseQuery(TObject* /*Sender*/, bool& CanClose)
{
    CanClose = true;
    // After Stop the state is 1 already, but the analysis still works on the test pictures.
    if (FTestState == 2 || FTestAnalysisActive)
    {
        CanClose = false;
        return;
    }
    if (ModalResult() == mrOk)
    {
        OptionsFromControls();
        if (!CheckOptionInputs(true))
        {
            CanClose = false;
            return;
        }
        // A copy that could not be written (a full disk) still holds the options of the
        // opening and says nothing about a change: they count as changed. The message names
        // the options by the file the user knows them by; the copy is the program's own.
        const bool written = WriteOptionsFile(FWorkingOptionsFile);
        if (!written)
            ShowMessage(OptionsNotKeptText(FCurrentOptionsFile, FWorkingOptionsFile, errno));
        // OK on the options as they came in changes nothing, their mark included.
        FChangedInDialog =
            !written || OptionsText(FWorkingOptionsFile) != OptionsText(FBackupOptionsFile);
        SetOptionsModified(FChangedInDialog || FModifiedAtShow);
        RestoreTestPreview();
        return;
    }
    if (FileExists(FBackupOptionsFile))
        ReadOptionsFileSafely(FBackupOptionsFile);
    OptionsFromControls();
    UpdateTestControls();
    RestoreTestPreview();
    // Cancel gives back the options of the opening, and with them their modified flag.
    SetOptionsModified(FModifiedAtShow);
    DeleteIfExists(FBackupOptionsFile);
}

void TFormOptions::RestoreTestPreview()
{
    if (!Host.PrepareTestRegion || !Host.PrepareTestRegion())
        return;
    DrawTestRegions();
    if (Host.UpdateHistogram)
        Host.UpdateHistogram();
}

void TFormOptions::FormClose(TObject* /*Sender*/, TCloseAction& /*Action*/)
{
    DeleteIfExists(FWorkingOptionsFile);
    // After OK nothing reads the backup again.
    DeleteIfExists(FBackupOptionsFile);
    SetTestImageSmall(nullptr);
    SetTestImage(nullptr, TPoint());
}

void TFormOptions::BitBtnOkClick(TObject* /*Sender*/)
{
    SetModalResult(mrOk);
}

// ---- Window positions and the language setting --------------------------------------------

String TFormOptions::FormPositionsFile()
{
    const String folder = GetDataFolder();
    return folder.empty() ? String() : folder + L"VxGeneral.ini";
}

namespace
{
// The form's saved position; whether the file held one.
bool RestoreSavedPosition(TCustomForm* form, const String& file)
{
    try
    {
        TMemIniFile ini(file);
        const String name = form->Name();
        const bool maximized = ini.ReadInteger(Section, name + L"WindowState", 0) == wsMaximized;
        form->SetWindowState(wsNormal);
        form->SetTop(ini.ReadInteger(Section, name + L"Top", form->Top()));
        form->SetLeft(ini.ReadInteger(Section, name + L"Left", form->Left()));
        form->SetWidth(ini.ReadInteger(Section, name + L"Width", form->Width()));
        form->SetHeight(ini.ReadInteger(Section, name + L"Height", form->Height()));
        // A file from another screen (or one edited by hand) must not put a window out of reach.
        form->FitIntoWorkArea();
        if (maximized)
            form->SetWindowState(wsMaximized);
        return ini.ValueExists(Section, name + L"Left");
    }
    catch (const std::exception&)
    {
        return false;
    }
}

void WriteSavedPosition(const TCustomForm& form, TCustomIniFile& ini)
{
    const String name = form.Name();
    // A maximized window keeps the bounds it returns to; only then is its state stored.
    const TRect bounds = form.RestoredBounds();
    ini.WriteInteger(Section, name + L"Left", bounds.Left);
    ini.WriteInteger(Section, name + L"Top", bounds.Top);
    ini.WriteInteger(Section, name + L"Width", bounds.Width());
    ini.WriteInteger(Section, name + L"Height", bounds.Height());
    if (form.WindowState() == wsMaximized)
        ini.WriteInteger(Section, name + L"WindowState", wsMaximized);
    else
        ini.DeleteKey(Section, name + L"WindowState");
}
} // namespace

bool TFormOptions::RestoreFormPositions(TCustomForm* form)
{
    const String file = FormPositionsFile();
    const bool restored = !file.empty() && FileExists(file) && RestoreSavedPosition(form, file);
    // The options dialog keeps a place of its own from here on, the user's moves included: the
    // saved one, else the centre of the work area, which the next close saves.
    if (form == this && Position() == poScreenCenter)
    {
        if (!restored)
            PlaceForShow();
        SetPosition(poDesigned);
    }
    return !file.empty() && FileExists(file);
}

bool TFormOptions::SaveFormPositions(TCustomForm* form)
{
    return SaveFormPositions(std::vector<TCustomForm*>{form});
}

bool TFormOptions::SaveFormPositions(const std::vector<TCustomForm*>& forms)
{
    const String file = FormPositionsFile();
    return !file.empty() && IniWriteOnce(file,
                                         [&](TCustomIniFile& ini)
                                         {
                                             for (const TCustomForm* form : forms)
                                                 WriteSavedPosition(*form, ini);
                                             return true;
                                         });
}

bool TFormOptions::ReadLanguageSetting(const String& path)
{
    if (!FileExists(path))
        return false;
    try
    {
        TMemIniFile ini(path);
        FLanguageSetting = ini.ReadInteger(L"LL10", L"LL_Language", 2);
    }
    catch (const std::exception&)
    {
    }
    return true;
}

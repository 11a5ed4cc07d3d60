#pragma once
// The hidden message form: its label captions are the program's messages, and its methods show
// them and translate every form from the language file ("VxLang.ini").
//
// Messages: a caption is used as a format whose "%s" placeholders take up to ten text arguments
// in order (missing ones are empty); "%%" gives "%", every other "%" stays as it is. The text
// never reaches a printf-style formatter, so a translated caption cannot do harm.
//
// Language file: one section per form named by the form's Name; keys F.Caption, F.C.Caption,
// F.C.Hint, F.C.Lines[i] (memos), F.C.Items[i] (check-list boxes, radio groups, combo boxes),
// F.C.EditLabel.Caption (labelled edits) and F.C.<row key> (value-list editors). The list and
// label rules match the class name exactly, so derived classes get only caption and hint.

#include "platform/core/FileIO.h"
#include "platform/core/IniFiles.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StdControls.h"

#include <array>
#include <memory>
#include <vector>

// The arguments of a message: ten texts, missing ones empty.
using TMessageArgs = std::array<String, 10>;

// Fills the "%s" placeholders of format with args in order; "%%" becomes "%"; any other "%"
// stays literal. Placeholders beyond the tenth take the empty text.
String FormatLanguageText(const String& format, const TMessageArgs& args);

// Joins the pieces of a "Misc" text cut at "*|*" with line feeds; leading empty pieces leave
// nothing, but a line feed always stands before the last piece.
String JoinMiscText(const String& value);

class TFormLanguage;
class TLabel;
// The caption of a message label with up to two arguments; the built-in text while the
// message form does not exist.
String MessageLabelText(TLabel* TFormLanguage::*label, const String& a1 = L"",
                        const String& a2 = L"");
// Why a file operation on fileName failed, from its errno, as one sentence of the message form
// (the built-in text without one): a file without any write bit or on a read-only file system
// is read-only, a missing name tells the missing folder from the missing file. EFBIG is a write
// past the process's file size limit here; a read refused for its size takes FileTooLargeReason.
// ENOTRECOVERABLE is a rewrite in place whose old bytes the recovery folder takes not, and names
// that folder.
String FileFaultReason(const String& fileName, int error);
// The reason for a file of size bytes where its kind has at most limit, both in MB.
String FileTooLargeReason(int64_t size, int64_t limit);
// A file the program reads whole, read in one read of the file as it was opened, so that every
// check and the parse see the same bytes however the file changes meanwhile. Null, with fault
// the message that it cannot be read (LFileUnreadable naming it, and the reason), when it is no
// regular file, cannot be opened or holds more than maxBytes (then nothing is read). Nothing is
// waited on.
std::unique_ptr<TMemIniFile> ReadIniFileWithin(const String& fileName, int64_t maxBytes,
                                               String& fault);
// The message of a save that failed: LSaveResult naming the file, then the reason and, when
// the file exists, that it was not changed.
String SaveFaultText(const String& fileName, const String& reason);
// What a start tells of the cut saves whose journals it kept aside or keeps: one paragraph a
// file; empty when there is nothing to tell.
String RecoveryNoticeText(const std::vector<TRecoveredFile>& files);

class TFormLanguage : public TForm
{
    VX_CLASS(TFormLanguage, TForm)

public:
    explicit TFormLanguage(TComponent* AOwner);

    // ---- Messages --------------------------------------------------------------------------
    // The label's current caption, formatted, in the standard message dialog with OK.
    void ShowLanguageMessage(TLabel* label, const String& a1 = L"", const String& a2 = L"",
                             const String& a3 = L"", const String& a4 = L"", const String& a5 = L"",
                             const String& a6 = L"", const String& a7 = L"", const String& a8 = L"",
                             const String& a9 = L"", const String& a10 = L"");
    // The formatted text in the application's message box with its title as caption; returns
    // the id of the button pressed (1 OK, 2 Cancel, 6 Yes, 7 No).
    int LanguageMessageBox(const String& text, int flags, const String& a1 = L"",
                           const String& a2 = L"", const String& a3 = L"", const String& a4 = L"",
                           const String& a5 = L"", const String& a6 = L"", const String& a7 = L"",
                           const String& a8 = L"", const String& a9 = L"", const String& a10 = L"");
    int LanguageMessageBox(TLabel* label, int flags, const String& a1 = L"", const String& a2 = L"",
                           const String& a3 = L"", const String& a4 = L"", const String& a5 = L"",
                           const String& a6 = L"", const String& a7 = L"", const String& a8 = L"",
                           const String& a9 = L"", const String& a10 = L"");

    // ---- Applying a language file ----------------------------------------------------------
    // False, with nothing changed, when the file is missing, unreadable or holds no section
    // (one that exists but is no regular file or far too large for a language file is named in
    // a message); otherwise every form the application owns (in creation order) is translated.
    bool ApplyLanguageFile(const String& fileName);
    bool ApplyLanguageFileToForm(const String& fileName, TForm* form);
    void ApplyLanguageToForm(TComponent* form, TCustomIniFile* ini);
    void SetStrPropertyIfNotEmpty(TComponent* component, const String& property,
                                  const String& value);
    bool HasStrProperty(TComponent* component, const String& property);
    String GetStrProperty(TComponent* component, const String& property);

    // ---- Language files by name and index, "Misc" texts, templates -------------------------
    // The file read once, with the size bound of ApplyLanguageFile; null, without a message,
    // when it is missing or cannot be read.
    std::unique_ptr<TMemIniFile> OpenLanguageFile(const String& fileName);
    std::unique_ptr<TMemIniFile> OpenLanguageFileByIndex(int index);
    int LanguageIndexOfFile(const String& name);
    String LanguageFileOfIndex(int index);
    String GetMiscText(const String& text, const String& key);
    void WriteLanguageTemplate();
    void WriteFormTextsToCustomFile(TForm* form);
    void WriteFormTexts(TCustomIniFile* ini, TComponent* form);

    // ---- Components ------------------------------------------------------------------------
    TGroupBox* l = nullptr;
    TGroupBox* Dialogs = nullptr;
    TLabel* TrueColor = nullptr;
    TLabel* InternalError1 = nullptr;
    TLabel* NoImage = nullptr;
    // What keeps a picture file from being read, each naming the file.
    TLabel* LImageIsFolder = nullptr;
    TLabel* LImageLinkLoop = nullptr;
    TLabel* LImageNoAccess = nullptr;
    TLabel* LImageUnreadable = nullptr;
    TLabel* LImageEmpty = nullptr;
    TLabel* LImageUnknownFormat = nullptr;
    TLabel* LImageDamaged = nullptr;
    TLabel* LImageTooLarge = nullptr;
    TLabel* FMemoryStream = nullptr;
    TLabel* NoFloat = nullptr;
    TLabel* LZoom = nullptr;
    TLabel* LIniCheckSumFalse = nullptr;
    TLabel* LBildschirmAufloesung = nullptr;
    TLabel* LBildschirmAufloesung86 = nullptr;
    TLabel* OptionsIniTempWrong = nullptr;
    TLabel* SettingsReservedFileName = nullptr;
    TLabel* SettingsBrightCompare = nullptr;
    TLabel* SettingsSizeCompare = nullptr;
    TLabel* SettinigsBackgroundMedian = nullptr;
    TLabel* SettingsFilterMean = nullptr;
    TLabel* SettingsExclDiameter = nullptr;
    TLabel* SettingsExclForm = nullptr;
    TLabel* SettingsMaxForm = nullptr;
    TLabel* SettingsThres = nullptr;
    TLabel* SettingsThresForm = nullptr;
    TLabel* MinExclRect = nullptr;
    TLabel* SettingsFormCompare = nullptr;
    TLabel* LabelStepAnaBackground = nullptr;
    TLabel* LabelStepRegionsThres = nullptr;
    TLabel* LabelStepSeparationObjects = nullptr;
    TLabel* LabelStepOptionsSize = nullptr;
    TLabel* LabelStepBright = nullptr;
    TLabel* SettingsMaxSize = nullptr;
    TLabel* LabelStepForm = nullptr;
    TLabel* LabelSmallImageOptionAna = nullptr;
    TLabel* LResultFileMissing = nullptr;
    TLabel* LLoadOptionsError = nullptr;
    TLabel* LNoDefaultOptionFile = nullptr;
    TLabel* LUseLastOptions = nullptr;
    TLabel* LOptSaveErrorFileNotExist = nullptr;
    TLabel* LResultFileDetailMissing = nullptr;
    TLabel* DSaveOptions = nullptr;
    TLabel* LSaveResult = nullptr;
    TLabel* LSaveImageError = nullptr;
    TLabel* LInclusionExclusionCorrection = nullptr;
    TLabel* LWarnSmallAnaRegion = nullptr;
    TLabel* MessageStopAnalysisOptionFileError = nullptr;
    TLabel* LabelWaterShedPercentile = nullptr;
    TLabel* LabeGeneralOptionslMinMax = nullptr;
    TValueListEditor* ValueListEditorResultNames = nullptr;
    TLabel* LSaveFileExtension = nullptr;
    TLabel* LabelPrnTemplateNotFound = nullptr;
    TLabel* LabelDialogReset = nullptr;
    TLabel* DefaultSaveOptions = nullptr;
    TLabel* InvalidFiletype = nullptr;
    TLabel* LFileTypesAllowed = nullptr;
    TLabel* LOptionsFileNoNumber = nullptr;
    TLabel* LOptionsFileBadChoice = nullptr;
    TLabel* LOptionsFileOutOfRange = nullptr;
    // Why a named file cannot be read or written: LFileUnreadable names the file, the others
    // are the reasons that follow a message naming it.
    TLabel* LOptionsFileForeign = nullptr;
    TLabel* LFileUnreadable = nullptr;
    TLabel* LFileTooLarge = nullptr;
    TLabel* LFileReadOnly = nullptr;
    TLabel* LFileDiskFull = nullptr;
    TLabel* LFileSizeLimit = nullptr;
    TLabel* LFileFolderMissing = nullptr;
    TLabel* LFileMissing = nullptr;
    TLabel* LFileIsFolder = nullptr;
    TLabel* LFileNotRegular = nullptr;
    TLabel* LFileLinkLoop = nullptr;
    TLabel* LFileNoAccess = nullptr;
    TLabel* LFileInUse = nullptr;
    TLabel* LFileNoRecoveryCopy = nullptr;
    TLabel* LFileTemporaryTaken = nullptr;
    TLabel* LFileChangedMeanwhile = nullptr;
    TLabel* LFileSystemError = nullptr;
    TLabel* LFileOtherColumns = nullptr;
    TLabel* LFileUnchanged = nullptr;
    // What a start tells of the journals of cut saves it could not simply take back.
    TLabel* LRecoveryKeptAside = nullptr;
    TLabel* LRecoveryKeptAsideGone = nullptr;
    TLabel* LRecoveryKeptAsideEarlier = nullptr;
    TLabel* LRecoveryKeptAsideAway = nullptr;
    TLabel* LRecoveryGivenUp = nullptr;
    TLabel* LRecoveryWaits = nullptr;
    TLabel* LRecoveryWaitsUnwritable = nullptr;
    TLabel* LRecoveryOldBytesWait = nullptr;
    TLabel* LRecoveryOldBytesThenAside = nullptr;
    TLabel* LRecoveryNoRoom = nullptr;
    TLabel* LOptionsNotKept = nullptr;
    TLabel* LNoBrowser = nullptr;
    TLabel* LabelLanguage = nullptr;
    TLabel* LabelVxURL = nullptr;
    TLabel* LabelKvURL = nullptr;

protected:
    // The open language file behind GetMiscText; nothing in the program attaches one.
    TCustomIniFile* MiscLanguageFile = nullptr;

private:
    void CreateComponents();
};

extern TFormLanguage* FormLanguage;

#include "support/Language.h"

#include "platform/core/FileIO.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TextCodec.h"

#include <cerrno>
#include <cstring>
#include <span>
#include <sys/stat.h>

TFormLanguage* FormLanguage = nullptr;

namespace
{

TMessageArgs Args(const String& a1, const String& a2, const String& a3, const String& a4,
                  const String& a5, const String& a6, const String& a7, const String& a8,
                  const String& a9, const String& a10)
{
    return {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10};
}

String CaptionOf(const TLabel* label)
{
    return label ? label->Caption() : String();
}

// The web addresses are settings of this installation.
constexpr const wchar_t* ProductAddress = L"https://www.kelvane.example/vendrix";
constexpr const wchar_t* MakerAddress = L"https://www.kelvane.example/";

struct TMessageLabel
{
    TLabel* TFormLanguage::*Member;
    const wchar_t* Name;
    const wchar_t* Caption;
};

// The message labels in declaration order (the editor of result names sits between the
// forty-fourth and the forty-fifth).
const TMessageLabel FirstLabels[] = {
    {&TFormLanguage::TrueColor, L"TrueColor",
     L"Programm unterstützt nur TrueColor-Farbmodus (24 oder 32 Bit). Programm wird beendet."},
    {&TFormLanguage::InternalError1, L"InternalError1", L"Interner Fehler! cap: %s  Bpp: %s"},
    {&TFormLanguage::NoImage, L"NoImage", L"Bild %s nicht gefunden."},
    {&TFormLanguage::LImageIsFolder, L"LImageIsFolder", L"%s ist ein Ordner und kein Bild."},
    {&TFormLanguage::LImageLinkLoop, L"LImageLinkLoop",
     L"Bild %s kann nicht geöffnet werden: Die Verknüpfung verweist im Kreis auf sich selbst."},
    {&TFormLanguage::LImageNoAccess, L"LImageNoAccess",
     L"Bild %s kann nicht gelesen werden: Zugriff verweigert."},
    {&TFormLanguage::LImageUnreadable, L"LImageUnreadable",
     L"Bild %s kann nicht gelesen werden: %s"},
    {&TFormLanguage::LImageEmpty, L"LImageEmpty", L"Die Bilddatei %s ist leer."},
    {&TFormLanguage::LImageUnknownFormat, L"LImageUnknownFormat",
     L"Die Datei %s ist kein Bild im Format BMP, PNG, JPEG, TIFF oder GIF."},
    {&TFormLanguage::LImageDamaged, L"LImageDamaged",
     L"Die Bilddatei %s ist beschädigt oder unvollständig (%s)."},
    {&TFormLanguage::LImageTooLarge, L"LImageTooLarge",
     L"Das Bild %s ist zu groß: Für seine Pixel reicht der Arbeitsspeicher nicht aus."},
    {&TFormLanguage::FMemoryStream, L"FMemoryStream", L"Memorystream nicht gültig. Speicherplatz?"},
    {&TFormLanguage::NoFloat, L"NoFloat", L"Keine gültige Gleitkommazahl"},
    {&TFormLanguage::LZoom, L"LZoom", L"Falsche Zoom-Einstellung für die Analyse"},
    {&TFormLanguage::LIniCheckSumFalse, L"LIniCheckSumFalse",
     L"Die Datei %s ist ungültig. Programm wird beendet."},
    {&TFormLanguage::LBildschirmAufloesung, L"LBildschirmAufloesung",
     L"Das Programm ist für eine Bildschirmauflösung von 1024 x 768 angepasst. Eine geringere "
     L"Auflösungen kann zu abgeschnittenen Bilderen führen."},
    {&TFormLanguage::LBildschirmAufloesung86, L"LBildschirmAufloesung86",
     L"Das Programm ist für eine Bildschirmauflösung von 800 x 600 angepasst. Eine geringere "
     L"Auflösungen kann zu abgeschnittenen Bilderen führen."},
    {&TFormLanguage::OptionsIniTempWrong, L"OptionsIniTempWrong",
     L"Ungültige oder nicht vorhandene Datei  %s. Werte können nicht gesetzt werden."},
    {&TFormLanguage::SettingsReservedFileName, L"SettingsReservedFileName",
     L"%s ist ein resevierter Dateiname. Bitte speichern Sie die Einstellungen unter einem "
     L"anderen Dateinamen."},
    {&TFormLanguage::SettingsBrightCompare, L"SettingsBrightCompare",
     L"Minimum Helligkeit muss kleiner sein als Maximum Helligkeit!"},
    {&TFormLanguage::SettingsSizeCompare, L"SettingsSizeCompare",
     L"Minimum Größe muss kleiner sein als Maximum Größe!"},
    {&TFormLanguage::SettinigsBackgroundMedian, L"SettinigsBackgroundMedian",
     L"Median Hintergrund darf nicht negativ sein!"},
    {&TFormLanguage::SettingsFilterMean, L"SettingsFilterMean",
     L"Mittelwertfilter darf nicht negativ sein!"},
    {&TFormLanguage::SettingsExclDiameter, L"SettingsExclDiameter",
     L"Ausschluss Durchmesser darf nicht negativ sein!"},
    {&TFormLanguage::SettingsExclForm, L"SettingsExclForm",
     L"Formfaktor Ausschluss darf nicht negativ sein!"},
    {&TFormLanguage::SettingsMaxForm, L"SettingsMaxForm",
     L"Maximaler FormFaktor darf nicht negativ sein!"},
    {&TFormLanguage::SettingsThres, L"SettingsThres",
     L"Relative Schwelle Kolonie darf nicht negativ sein!"},
    {&TFormLanguage::SettingsThresForm, L"SettingsThresForm",
     L"Relative Schwelle Artefakt darf nicht negativ sein!"},
    {&TFormLanguage::MinExclRect, L"MinExclRect",
     L"Ausschluss an Rändern muss mindestens 1 sein. Wert(e) wurden korrigiert."},
    {&TFormLanguage::SettingsFormCompare, L"SettingsFormCompare",
     L"Minimum Formfaktor muss kleiner sein als Maximum Formfaktor!"},
    {&TFormLanguage::LabelStepAnaBackground, L"LabelStepAnaBackground",
     L"Gefiltertes Bild ohne Hintergrund"},
    {&TFormLanguage::LabelStepRegionsThres, L"LabelStepRegionsThres",
     L"Mit Schwelle ausgewählte Bereiche"},
    {&TFormLanguage::LabelStepSeparationObjects, L"LabelStepSeparationObjects",
     L"Trennung der Objekte"},
    {&TFormLanguage::LabelStepOptionsSize, L"LabelStepOptionsSize", L"Nach Prüfung auf Größe"},
    {&TFormLanguage::LabelStepBright, L"LabelStepBright", L"Nach Prüfung auf Helligkeit"},
    {&TFormLanguage::SettingsMaxSize, L"SettingsMaxSize",
     L"Maximale Größe darf nicht negativ sein!"},
    {&TFormLanguage::LabelStepForm, L"LabelStepForm", L"Nach Prüfung auf Formfaktor"},
    {&TFormLanguage::LabelSmallImageOptionAna, L"LabelSmallImageOptionAna",
     L"Bei diesen Einstellungen ist das rechte Analysebild zu klein. Bitte die Ausschlusswerte "
     L"für das Testbild verkleinern."},
    {&TFormLanguage::LResultFileMissing, L"LResultFileMissing",
     L"Es wurde keine Ergebnisdatei angegeben. Bitte in Optionen einstellen."},
    {&TFormLanguage::LLoadOptionsError, L"LLoadOptionsError",
     L"Optionen aus %s konnten nicht geladen werden."},
    {&TFormLanguage::LNoDefaultOptionFile, L"LNoDefaultOptionFile",
     L"Standard-Optionen können nicht geladen werden."},
    {&TFormLanguage::LUseLastOptions, L"LUseLastOptions",
     L"Es wird versucht, die letzten Einstellungen zu laden."},
    {&TFormLanguage::LOptSaveErrorFileNotExist, L"LOptSaveErrorFileNotExist",
     L"Fehler beim Speichern: Die Datei %s existiert nicht."},
    {&TFormLanguage::LResultFileDetailMissing, L"LResultFileDetailMissing",
     L"Es wurde keine Detail-Ergebnisdatei angegeben. Bitte in Optionen einstellen."},
    {&TFormLanguage::DSaveOptions, L"DSaveOptions", L"Möchten Sie die Optionen speichern?"},
    {&TFormLanguage::LSaveResult, L"LSaveResult", L"Speichern unter '%s' nicht möglich!"},
    {&TFormLanguage::LSaveImageError, L"LSaveImageError", L"Konnte Bild nicht als %s speichern"},
    {&TFormLanguage::LInclusionExclusionCorrection, L"LInclusionExclusionCorrection",
     L"Koordinaten des Analysebereichs (Ein-/Ausschlüsse) waren nicht mit Bildfläche "
     L"vereinbar. Eine Korrektur wurde durchgeführt."},
    {&TFormLanguage::LWarnSmallAnaRegion, L"LWarnSmallAnaRegion",
     L"Der zu analysierende Bildbereich ist kleiner als 10 Prozent der Bildfläche. Eventuell "
     L"in Optionen Analysebereich Einschlusskreis bzw. Ausschluss Rand ändern."},
    {&TFormLanguage::MessageStopAnalysisOptionFileError, L"MessageStopAnalysisOptionFileError",
     L"Fehler in Optionendatei (%s). Analyse wird abgebrochen."},
    {&TFormLanguage::LabelWaterShedPercentile, L"LabelWaterShedPercentile",
     L"Für die Perzentile sind nur Werte zwischen 0  und 1 erlaubt!"},
    {&TFormLanguage::LabeGeneralOptionslMinMax, L"LabeGeneralOptionslMinMax",
     L"Das Minimum muss kleiner als das Maximum sein!"},
};

const TMessageLabel LastLabels[] = {
    {&TFormLanguage::LSaveFileExtension, L"LSaveFileExtension",
     L"Ergebnisse sollen als %s gespeichert werden. Die ausgewählte Ergebnisdatei hat jedoch "
     L"die Endung %s . Dies kann zu unerwünschten Ergebnissen führen. Bitte korrigieren Sie "
     L"dies in den Optionen."},
    {&TFormLanguage::LabelPrnTemplateNotFound, L"LabelPrnTemplateNotFound",
     L"Die angegebene Druckvorlage kann nicht gefunden werde. Es wird stattdessen die "
     L"Standardvorlage verwendet."},
    {&TFormLanguage::LabelDialogReset, L"LabelDialogReset", L"LabelDialogReset"},
    {&TFormLanguage::DefaultSaveOptions, L"DefaultSaveOptions",
     L"Die Standardoptionen wurden geändert. Möchten Sie die Standardoptionen mit den neuen "
     L"Einstellungen überschreiben?"},
    {&TFormLanguage::InvalidFiletype, L"InvalidFiletype", L"Ungültiger Dateityp"},
    {&TFormLanguage::LFileTypesAllowed, L"LFileTypesAllowed",
     L"Die Datei '%s' hat keinen der angebotenen Dateitypen: %s."},
    {&TFormLanguage::LOptionsFileNoNumber, L"LOptionsFileNoNumber",
     L"Optionsdatei %s: %s enthält \"%s\", keine endliche Zahl."},
    {&TFormLanguage::LOptionsFileBadChoice, L"LOptionsFileBadChoice",
     L"Optionsdatei %s: %s enthält \"%s\", keine Auswahl von 0 "
     L"bis %s."},
    {&TFormLanguage::LOptionsFileOutOfRange, L"LOptionsFileOutOfRange",
     L"Optionsdatei %s: %s enthält \"%s\", keine Zahl von %s bis %s."},
    {&TFormLanguage::LOptionsFileForeign, L"LOptionsFileForeign",
     L"Die Datei %s ist keine Optionsdatei dieses Programms. Werte können nicht gesetzt werden."},
    {&TFormLanguage::LFileUnreadable, L"LFileUnreadable",
     L"Die Datei %s kann nicht gelesen werden. %s"},
    {&TFormLanguage::LFileTooLarge, L"LFileTooLarge",
     L"Sie ist %s MB groß; eine Datei dieser Art hat höchstens %s MB."},
    {&TFormLanguage::LFileReadOnly, L"LFileReadOnly", L"Die Datei ist schreibgeschützt."},
    {&TFormLanguage::LFileDiskFull, L"LFileDiskFull",
     L"Auf dem Datenträger ist nicht genug Platz frei."},
    {&TFormLanguage::LFileSizeLimit, L"LFileSizeLimit",
     L"Die Datei würde größer werden, als das System diesem Programm erlaubt."},
    {&TFormLanguage::LFileFolderMissing, L"LFileFolderMissing", L"Der Ordner existiert nicht."},
    {&TFormLanguage::LFileMissing, L"LFileMissing", L"Die Datei existiert nicht."},
    {&TFormLanguage::LFileIsFolder, L"LFileIsFolder", L"Der Name bezeichnet einen Ordner."},
    {&TFormLanguage::LFileNotRegular, L"LFileNotRegular",
     L"Sie ist keine gewöhnliche Datei, sondern eine Pipe, ein Gerät oder ein Socket."},
    {&TFormLanguage::LFileLinkLoop, L"LFileLinkLoop",
     L"Die Verknüpfung verweist im Kreis auf sich selbst."},
    {&TFormLanguage::LFileNoAccess, L"LFileNoAccess", L"Zugriff verweigert."},
    {&TFormLanguage::LFileInUse, L"LFileInUse",
     L"Ein anderes Programm benutzt die Datei gerade; bitte später noch einmal speichern."},
    {&TFormLanguage::LFileNoRecoveryCopy, L"LFileNoRecoveryCopy",
     L"Die Datei kann hier nur an ihrem Platz überschrieben werden, und der "
     L"Wiederherstellungsordner %s nimmt keine Kopie ihres alten Inhalts auf (er ist voll oder "
     L"schreibgeschützt, sein Dateisystem legt keine Datei ohne Ersetzen ab, oder dort wartet "
     L"noch die Kopie einer abgebrochenen Speicherung)."},
    {&TFormLanguage::LFileTemporaryTaken, L"LFileTemporaryTaken",
     L"Ein anderes Programm hat beim Aufräumen die Zwischendatei dieses Speicherns immer wieder "
     L"entfernt; bitte später noch einmal speichern."},
    {&TFormLanguage::LFileChangedMeanwhile, L"LFileChangedMeanwhile",
     L"Ein anderes Programm hat die Datei während des Speicherns immer wieder geändert; bitte "
     L"später noch einmal speichern."},
    {&TFormLanguage::LFileSystemError, L"LFileSystemError", L"Das System meldet: %s"},
    {&TFormLanguage::LFileOtherColumns, L"LFileOtherColumns",
     L"Die Datei hat andere Spalten; die Ergebnisse werden nicht angehängt."},
    {&TFormLanguage::LFileUnchanged, L"LFileUnchanged", L"Die Datei wurde nicht verändert."},
    {&TFormLanguage::LRecoveryKeptAside, L"LRecoveryKeptAside",
     L"Eine Speicherung von %s wurde abgebrochen, und die Datei wurde seither geändert; sie "
     L"bleibt, wie sie ist. Ihr Inhalt von vor der Speicherung liegt in %s."},
    {&TFormLanguage::LRecoveryKeptAsideGone, L"LRecoveryKeptAsideGone",
     L"Eine Speicherung von %s wurde abgebrochen, und die Datei wurde seither gelöscht, "
     L"umbenannt oder verschoben. Ihr Inhalt von vor der Speicherung liegt in %s."},
    {&TFormLanguage::LRecoveryKeptAsideEarlier, L"LRecoveryKeptAsideEarlier",
     L"Eine Speicherung von %s durch eine frühere Version des Programms wurde abgebrochen; "
     L"deren Sicherung hält nicht fest, was schon geschrieben war, darum bleibt die Datei, "
     L"wie sie ist. Ihr Inhalt von vor der Speicherung liegt in %s."},
    {&TFormLanguage::LRecoveryKeptAsideAway, L"LRecoveryKeptAsideAway",
     L"Eine abgebrochene Speicherung von %s wird nicht mehr zurückgenommen: die Datei war "
     L"zu lange nicht erreichbar. Ihr Inhalt von vor der Speicherung liegt in %s; kommt "
     L"die Datei zurück, ist sie so unvollständig, wie der Abbruch sie ließ."},
    {&TFormLanguage::LRecoveryGivenUp, L"LRecoveryGivenUp",
     L"Eine abgebrochene Speicherung von %s wird nicht mehr zurückgenommen: die Datei war "
     L"zu lange nicht erreichbar. Kommt sie zurück, kann ihre letzte Zeile unvollständig "
     L"sein."},
    {&TFormLanguage::LRecoveryWaits, L"LRecoveryWaits",
     L"Eine abgebrochene Speicherung von %s kann noch nicht zurückgenommen werden: die "
     L"Datei ist nicht erreichbar (ihr Datenträger ist nicht angeschlossen, die Freigabe "
     L"fehlt, oder ihr Ordner wurde umbenannt). Schließen Sie den Datenträger an oder "
     L"geben Sie dem Ordner seinen Namen zurück; es wird bei jedem Start wieder versucht, "
     L"noch %s-mal."},
    {&TFormLanguage::LRecoveryWaitsUnwritable, L"LRecoveryWaitsUnwritable",
     L"Eine abgebrochene Speicherung von %s kann noch nicht zurückgenommen werden: die "
     L"Datei lässt sich nicht lesen oder beschreiben (sie ist schreibgeschützt, oder ihr "
     L"Datenträger ist voll oder beschädigt). Beim nächsten Start wird es wieder versucht."},
    {&TFormLanguage::LRecoveryOldBytesWait, L"LRecoveryOldBytesWait",
     L"Ihr Inhalt von vor der Speicherung ist bis dahin im Ordner %s aufbewahrt."},
    {&TFormLanguage::LRecoveryOldBytesThenAside, L"LRecoveryOldBytesThenAside",
     L"Ihr Inhalt von vor der Speicherung ist bis dahin im Ordner %s aufbewahrt und wird "
     L"danach dort als eigene Datei abgelegt."},
    {&TFormLanguage::LRecoveryNoRoom, L"LRecoveryNoRoom",
     L"Der Inhalt von %s von vor einer abgebrochenen Speicherung kann nicht als eigene "
     L"Datei abgelegt werden: der Ordner %s ist voll oder schreibgeschützt. Bitte dort "
     L"Platz schaffen; bis dahin bleibt er dort aufbewahrt, und beim nächsten Start wird "
     L"es wieder versucht."},
    {&TFormLanguage::LOptionsNotKept, L"LOptionsNotKept",
     L"Die eingestellten Optionen (%s) gelten, können aber nicht zwischengespeichert werden."},
    {&TFormLanguage::LNoBrowser, L"LNoBrowser",
     L"Die Internetseite %s konnte nicht im Browser geöffnet werden."},
    {&TFormLanguage::LabelLanguage, L"LabelLanguage", L"DE"},
    {&TFormLanguage::LabelVxURL, L"LabelVxURL", ProductAddress},
    {&TFormLanguage::LabelKvURL, L"LabelKvURL", MakerAddress},
};

} // namespace

namespace
{

bool HasNoWriteBit(const String& fileName)
{
    struct stat st = {};
    return ::stat(ToFileName(fileName).c_str(), &st) == 0 && IsReadOnlyMode(st.st_mode);
}

} // namespace

String MessageLabelText(TLabel* TFormLanguage::*member, const String& a1, const String& a2)
{
    String format;
    if (FormLanguage)
        format = CaptionOf(FormLanguage->*member);
    else
        for (const std::span<const TMessageLabel> table :
             {std::span<const TMessageLabel>(FirstLabels),
              std::span<const TMessageLabel>(LastLabels)})
            for (const TMessageLabel& entry : table)
                if (entry.Member == member)
                    format = entry.Caption;
    return FormatLanguageText(format, {a1, a2});
}

String FileFaultReason(const String& fileName, int error)
{
    switch (error)
    {
    case EACCES:
    case EPERM:
        return MessageLabelText(HasNoWriteBit(fileName) ? &TFormLanguage::LFileReadOnly
                                                        : &TFormLanguage::LFileNoAccess);
    case EROFS:
        return MessageLabelText(&TFormLanguage::LFileReadOnly);
    case ENOSPC:
    case EDQUOT:
        return MessageLabelText(&TFormLanguage::LFileDiskFull);
    case EFBIG: // a write past the file size limit of the process (ulimit -f)
        return MessageLabelText(&TFormLanguage::LFileSizeLimit);
    case ENOENT:
    case ENOTDIR:
        return MessageLabelText(DirectoryExists(ExtractFilePath(fileName))
                                    ? &TFormLanguage::LFileMissing
                                    : &TFormLanguage::LFileFolderMissing);
    case EISDIR:
        return MessageLabelText(&TFormLanguage::LFileIsFolder);
    case EINVAL:
        return MessageLabelText(&TFormLanguage::LFileNotRegular);
    case ELOOP:
        return MessageLabelText(&TFormLanguage::LFileLinkLoop);
    case EWOULDBLOCK: // the lock another program holds did not come free in time
        return MessageLabelText(&TFormLanguage::LFileInUse);
    case ENOTRECOVERABLE: // an in-place rewrite whose old bytes the recovery folder takes not
        return MessageLabelText(&TFormLanguage::LFileNoRecoveryCopy, RewriteRecoveryFolder());
    case ECANCELED: // other programs' clean-up took every temporary the save made
        return MessageLabelText(&TFormLanguage::LFileTemporaryTaken);
    case ESTALE: // the file at the name was no longer the one read, at every try
        return MessageLabelText(&TFormLanguage::LFileChangedMeanwhile);
    default:
        return MessageLabelText(&TFormLanguage::LFileSystemError, FromUtf8(std::strerror(error)));
    }
}

String FileTooLargeReason(int64_t size, int64_t limit)
{
    return MessageLabelText(&TFormLanguage::LFileTooLarge, MegabyteText(size), MegabyteText(limit));
}

std::unique_ptr<TMemIniFile> ReadIniFileWithin(const String& fileName, int64_t maxBytes,
                                               String& fault)
{
    std::string bytes;
    int64_t size = 0;
    if (ReadFileBytes(fileName, bytes, static_cast<size_t>(maxBytes), &size))
        return std::make_unique<TMemIniFile>(fileName, DecodeText(bytes).Text);
    const String reason =
        errno == EFBIG ? FileTooLargeReason(size, maxBytes) : FileFaultReason(fileName, errno);
    fault = MessageLabelText(&TFormLanguage::LFileUnreadable, fileName, reason);
    return nullptr;
}

namespace
{
// What became of one file, and where its old bytes are.
String RecoveredFileText(const TRecoveredFile& file)
{
    using L = TFormLanguage;
    const auto told = [&file](TLabel* L::*label, const String& a2)
    { return MessageLabelText(label, file.FileName, a2); };
    const String folder = ExcludeTrailingPathDelimiter(file.RecoveryFolder);
    // An append's note keeps no old bytes: they are still in the file.
    const auto oldBytes = [&](TLabel* L::*label)
    { return file.Append ? String() : L" " + MessageLabelText(label, folder); };
    switch (file.Cause)
    {
    case TRecoveryCause::FileChanged:
        return told(&L::LRecoveryKeptAside, file.OldBytesPath);
    case TRecoveryCause::FileGone:
        return told(&L::LRecoveryKeptAsideGone, file.OldBytesPath);
    case TRecoveryCause::EarlierRelease:
        return told(&L::LRecoveryKeptAsideEarlier, file.OldBytesPath);
    case TRecoveryCause::WaitedTooLong:
        return file.Append ? told(&L::LRecoveryGivenUp, String())
                           : told(&L::LRecoveryKeptAsideAway, file.OldBytesPath);
    case TRecoveryCause::FileAway:
        return told(&L::LRecoveryWaits, IntToStr(file.StartsLeft)) +
               oldBytes(&L::LRecoveryOldBytesThenAside);
    case TRecoveryCause::FileUnwritable:
        return told(&L::LRecoveryWaitsUnwritable, String()) + oldBytes(&L::LRecoveryOldBytesWait);
    case TRecoveryCause::NoRoom:
        return told(&L::LRecoveryNoRoom, folder);
    }
    return String();
}
} // namespace

String RecoveryNoticeText(const std::vector<TRecoveredFile>& files)
{
    String text;
    for (const TRecoveredFile& file : files)
        text += (text.empty() ? L"" : L"\n\n") + RecoveredFileText(file);
    return text;
}

String SaveFaultText(const String& fileName, const String& reason)
{
    String text = MessageLabelText(&TFormLanguage::LSaveResult, fileName) + L"\n" + reason;
    if (FileExists(fileName))
        text += L" " + MessageLabelText(&TFormLanguage::LFileUnchanged);
    return text;
}

String FormatLanguageText(const String& format, const TMessageArgs& args)
{
    String text;
    text.reserve(format.size());
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i)
    {
        const bool percent = format[i] == L'%' && i + 1 < format.size();
        if (percent && format[i + 1] == L's')
        {
            if (next < args.size())
                text += args[next];
            ++next;
            ++i;
        }
        else if (percent && format[i + 1] == L'%')
        {
            text += L'%';
            ++i;
        }
        else
        {
            text += format[i];
        }
    }
    return text;
}

TFormLanguage::TFormLanguage(TComponent* AOwner) : TForm(AOwner)
{
    SetName(L"FormLanguage");
    SetCaption(L"Sprache");
    CreateComponents();
}

void TFormLanguage::CreateComponents()
{
    l = new TGroupBox(this);
    l->SetName(L"l");
    l->SetCaption(L"l");
    l->SetParent(this);
    Dialogs = new TGroupBox(this);
    Dialogs->SetName(L"Dialogs");
    Dialogs->SetCaption(L"Dialogs");
    Dialogs->SetParent(this);

    auto create = [this](const TMessageLabel& entry)
    {
        auto* label = new TLabel(this);
        label->SetName(entry.Name);
        label->SetCaption(entry.Caption);
        label->SetParent(l);
        this->*entry.Member = label;
    };
    for (const TMessageLabel& entry : FirstLabels)
        create(entry);
    ValueListEditorResultNames = new TValueListEditor(this);
    ValueListEditorResultNames->SetName(L"ValueListEditorResultNames");
    ValueListEditorResultNames->SetParent(l);
    for (const TMessageLabel& entry : LastLabels)
        create(entry);

    DSaveOptions->SetParent(Dialogs);
    LabelDialogReset->SetParent(Dialogs);
}

void TFormLanguage::ShowLanguageMessage(TLabel* label, const String& a1, const String& a2,
                                        const String& a3, const String& a4, const String& a5,
                                        const String& a6, const String& a7, const String& a8,
                                        const String& a9, const String& a10)
{
    ShowMessage(
        FormatLanguageText(CaptionOf(label), Args(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10)));
}

int TFormLanguage::LanguageMessageBox(const String& text, int flags, const String& a1,
                                      const String& a2, const String& a3, const String& a4,
                                      const String& a5, const String& a6, const String& a7,
                                      const String& a8, const String& a9, const String& a10)
{
    const String message = FormatLanguageText(text, Args(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10));
    if (!Application)
        return ShowMessageBox(message, String(), flags);
    return Application->MessageBox(message, Application->Title(), flags);
}

int TFormLanguage::LanguageMessageBox(TLabel* label, int flags, const String& a1, const String& a2,
                                      const String& a3, const String& a4, const String& a5,
                                      const String& a6, const String& a7, const String& a8,
                                      const String& a9, const String& a10)
{
    return LanguageMessageBox(CaptionOf(label), flags, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10);
}

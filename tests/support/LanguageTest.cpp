/*
 * Drives TFormLanguage in both directions: it applies a language file to live forms and writes the
 * texts of forms out to one. The Language fixture makes the form with the application as owner, so
 * that calls which name no form still reach it, and puts a scripted message box service in place
 * that keeps the messages for the test to read. Table-driven suites cover message formatting,
 * joined text, button answers and the reason given for a failed save. The built-in texts are
 * German and the fixture file holds English ones, so a changed caption shows that a translation
 * was applied.
 */
#include "support/Language.h"

#include "platform/core/FileIO.h"
#include "platform/core/Folders.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/ExtControls.h"
#include "tests/support/TestFormBuilder.h"
#include "tests/testing/DecimalSeparator.h"
#include "tests/testing/FileOpenCounter.h"
#include "tests/testing/FileReplaceCounter.h"
#include "tests/testing/ScratchFolder.h"

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const String LanguageFixture = FromUtf8(VX_TEST_DATA "/support/VxLang.ini");

// Made on first use and not deleted here, so the tests of one run share it, including a title one
// of them has set.
TApplication& TestApplication()
{
    if (!Application)
        Application = new TApplication(nullptr);
    return *Application;
}

// Differs from TComboBox only in its class, to show that a derived class is not treated as its
// base.
class TDerivedCombo : public TComboBox
{
    VX_CLASS(TDerivedCombo, TComboBox)

public:
    using TComboBox::TComboBox;
};

// A form with the translatable kinds the language file knows, named as the fixture expects.
class TLangForm : public TForm
{
public:
    explicit TLangForm(TComponent* owner) : TForm(owner)
    {
        // Keys start with the form's name and go on with the component's, as in
        // LangForm.Title.Hint, so the names set here are parts of keys.
        SetName(L"LangForm");
        SetCaption(L"Testformular");
        Title = MakeControl<TLabel>(this, L"Title");
        Title->SetCaption(L"Titel");
        MemoBoth = MakeControl<TMemo>(this, L"MemoBoth");
        // SetCommaText makes one entry per part, here three lines, so that a replacement by two
        // lines shows.
        MemoBoth->Lines()->SetCommaText(L"a,b,c");
        MemoLater = MakeControl<TMemo>(this, L"MemoLater");
        MemoLater->Lines()->SetCommaText(L"kept");
        Checks = MakeControl<TCheckListBox>(this, L"Checks");
        Checks->Items()->SetCommaText(L"c0,c1,c2");
        Group = MakeControl<TRadioGroup>(this, L"Group");
        Group->Items()->SetCommaText(L"r0,r1");
        Combo = MakeControl<TComboBox>(this, L"Combo");
        Combo->Items()->SetCommaText(L"o0,o1");
        // Selects o1, so that a test can see the selection survive the translation of that very
        // item.
        Combo->SetItemIndex(1);
        DerivedCombo = MakeControl<TDerivedCombo>(this, L"DerivedCombo");
        DerivedCombo->Items()->SetCommaText(L"d0");
        EditEmptied = MakeControl<TLabeledEdit>(this, L"EditEmptied");
        EditEmptied->EditLabel()->SetCaption(L"Beschriftung");
        EditKept = MakeControl<TLabeledEdit>(this, L"EditKept");
        EditKept->EditLabel()->SetCaption(L"Bleibt");
        Names = MakeControl<TValueListEditor>(this, L"Names");
        Names->SetValues(L"Size", L"Größe");
        Host = MakeControl<TPanel>(this, L"Host");
        // The label gets the panel as its owner and not the form; its caption is expected to stay
        // as it is when the form is translated.
        Inner = new TLabel(Host);
        Inner->SetName(L"Inner");
        Inner->SetCaption(L"innen");
    }

    TLabel* Title = nullptr;
    TMemo* MemoBoth = nullptr;
    TMemo* MemoLater = nullptr;
    TCheckListBox* Checks = nullptr;
    TRadioGroup* Group = nullptr;
    TComboBox* Combo = nullptr;
    TDerivedCombo* DerivedCombo = nullptr;
    TLabeledEdit* EditEmptied = nullptr;
    TLabeledEdit* EditKept = nullptr;
    TValueListEditor* Names = nullptr;
    TPanel* Host = nullptr;
    TLabel* Inner = nullptr;
};

class Language : public ::testing::Test
{
protected:
    Language()
    {
        // The application has to exist first, as it is the owner of the two objects made next.
        TestApplication();
        language = new TFormLanguage(Application);
        form = new TLangForm(Application);
        previous = SetMessageBoxService(&boxes);
    }
    ~Language() override
    {
        // The service in place points at the boxes member, so it is taken out before that member
        // is destroyed.
        SetMessageBoxService(previous);
        // The application outlives the test, so both are deleted here; a form left behind would be
        // translated and written out again by the calls of later tests.
        delete form;
        delete language;
    }

    TScriptedMessageBoxService boxes;
    IMessageBoxService* previous = nullptr;
    TFormLanguage* language = nullptr;
    TLangForm* form = nullptr;
};

TEST_F(Language, FileTranslatesByTheKeyGrammar)
{
    ASSERT_TRUE(language->ApplyLanguageFile(LanguageFixture));
    EXPECT_EQ(form->Caption(), L"Test form");
    EXPECT_EQ(form->Title->Caption(), L"Title");
    EXPECT_EQ(form->Title->Hint(), L"Title hint");
    // Lines replace the memo only when index 0 is there.
    EXPECT_EQ(form->MemoBoth->Lines()->ToVector(),
              (std::vector<String>{L"first line", L"second line"}));
    EXPECT_EQ(form->MemoLater->Lines()->ToVector(), std::vector<String>{L"kept"});
    // An empty check-list value empties the item; an empty radio-group value is no value.
    EXPECT_EQ(form->Checks->Items()->ToVector(), (std::vector<String>{L"", L"check one", L"c2"}));
    EXPECT_EQ(form->Group->Items()->ToVector(), (std::vector<String>{L"r0", L"radio one"}));
    EXPECT_EQ(form->Combo->Items()->ToVector(), (std::vector<String>{L"o0", L"option one"}));
    EXPECT_EQ(form->Combo->ItemIndex(), 1);
    // Classes are matched exactly: a derived combo box gets its hint but no items.
    EXPECT_EQ(form->DerivedCombo->Hint(), L"derived hint");
    EXPECT_EQ(form->DerivedCombo->Items()->ToVector(), std::vector<String>{L"d0"});
    EXPECT_EQ(form->EditEmptied->EditLabel()->Caption(), L"");
    EXPECT_EQ(form->EditKept->EditLabel()->Caption(), L"Bleibt");
    EXPECT_EQ(form->Inner->Caption(), L"innen");
}

TEST_F(Language, ValueListRowsMatchTheKeyWithoutRegardToCase)
{
    ASSERT_TRUE(language->ApplyLanguageFileToForm(LanguageFixture, form));
    const TStrings& rows = *form->Names->Strings();
    // The form starts with the single row Size. Its value becomes Area, and Perimeter and Form are
    // added as rows of their own, which makes three.
    EXPECT_EQ(rows.Count(), 3);
    EXPECT_EQ(form->Names->Values(L"Size"), L"Area");
    EXPECT_EQ(form->Names->Values(L"Perimeter"), L"Perimeter");
    // The row key is taken as the file writes it.
    EXPECT_EQ(rows.Names(2), L"Form");
    EXPECT_EQ(rows.ValueFromIndex(2), L"Form factor");
}

TEST_F(Language, SecondApplicationChangesNothingMore)
{
    // Applied twice on purpose: memo lines have to be replaced and rows found again. Lines that
    // were appended instead would give four here, and rows more than three.
    ASSERT_TRUE(language->ApplyLanguageFile(LanguageFixture));
    ASSERT_TRUE(language->ApplyLanguageFile(LanguageFixture));
    EXPECT_EQ(form->MemoBoth->Lines()->Count(), 2);
    EXPECT_EQ(form->Names->Strings()->Count(), 3);
    EXPECT_EQ(form->Checks->Items()->Count(), 3);
}

TEST_F(Language, MissingOrBrokenFileChangesNothing)
{
    const String empty = PrivateTempFolder() + L"Empty.ini";
    ASSERT_TRUE(WriteNewFile(empty, "no sections here\n"));
    // Three kinds of failure: no such file, a file without sections, and a folder in place of a
    // file.
    for (const String& name : {PrivateTempFolder() + L"Absent.ini", empty, PrivateTempFolder()})
    {
        EXPECT_FALSE(language->ApplyLanguageFile(name)) << ToUtf8(name);
        EXPECT_FALSE(language->ApplyLanguageFileToForm(name, form)) << ToUtf8(name);
    }
    EXPECT_EQ(form->Caption(), L"Testformular");
    EXPECT_EQ(form->MemoBoth->Lines()->Count(), 3);
    DeleteFile(empty);
}

// A FIFO would block the start for ever, a huge file would be read whole: both are refused
// unread, with one message that names the file and the reason. Sizes are in MB, rounded up, so a
// file a byte too large does not show the limit as its size.
TEST_F(Language, AFileThatIsNoLanguageFileIsRefusedUnreadAndNamed)
{
    // Fixes the comma in 5,1 MB, which would otherwise depend on the separator in force.
    const TDecimalSeparatorScope separator(L',');
    const String fifo = PrivateTempFolder() + L"Fifo.ini";
    ASSERT_EQ(::mkfifo(ToUtf8(fifo).c_str(), 0600), 0);
    const String huge = PrivateTempFolder() + L"Huge.ini";
    // The content is a valid translation, so only the size can be the ground for refusing it; had
    // it been applied, the caption would be Riesig.
    ASSERT_TRUE(WriteNewFile(huge, "[LangForm]\nLangForm.Caption=Riesig\n"));
    // truncate extends the file to 5 * 1048576 + 1 = 5242881 bytes without writing them. That
    // single byte over 5 MB, rounded up to one decimal, makes the expected 5,1 MB.
    ASSERT_EQ(::truncate(ToUtf8(huge).c_str(), (5 << 20) + 1), 0);
    EXPECT_FALSE(language->ApplyLanguageFile(fifo));
    EXPECT_FALSE(language->ApplyLanguageFileToForm(huge, form));
    EXPECT_EQ(form->Caption(), L"Testformular");
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].Text,
              L"Die Datei " + fifo +
                  L" kann nicht gelesen werden. Sie ist keine gew\u00f6hnliche Datei, sondern "
                  L"eine Pipe, ein Ger\u00e4t oder ein Socket.");
    EXPECT_EQ(boxes.Shown()[1].Text, L"Die Datei " + huge +
                                         L" kann nicht gelesen werden. Sie ist 5,1 MB "
                                         L"gro\u00df; eine Datei dieser Art hat h\u00f6chstens "
                                         L"4 MB.");
    DeleteFile(fifo);
    DeleteFile(huge);
}

// The size check and the texts come from one read of the file: a file opened again by name
// after its size was looked at could be another, far larger file. The file is the test's own
// copy, as the other tests, run at the same time, open the shared one.
TEST_F(Language, EachWayToALanguageFileOpensItOnce)
{
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(LanguageFixture, bytes));
    const String copy = PrivateTempFolder() + L"OpenedOnce.ini";
    ASSERT_TRUE(WriteNewFile(copy, bytes));
    // The three routes: the forms of the application, one given form, and opening the file without
    // applying it.
    const std::function<bool()> reads[] = {
        [&] { return language->ApplyLanguageFile(copy); },
        [&] { return language->ApplyLanguageFileToForm(copy, form); },
        [&] { return language->OpenLanguageFile(copy) != nullptr; },
    };
    for (const auto& read : reads)
    {
        TFileOpenCounter counter(copy);
        ASSERT_TRUE(counter.Watching());
        EXPECT_TRUE(read());
        // The pointer difference prints the index of the route that failed.
        EXPECT_EQ(counter.Opens(), 1) << &read - reads;
    }
    EXPECT_EQ(form->Caption(), L"Test form");
    DeleteFile(copy);
}

TEST_F(Language, MessageUsesTheTranslatedCaption)
{
    // NoImage is a label whose caption is the pattern. The language form is itself one of the
    // application's forms, so applying the file translates that caption, and a later message uses
    // it.
    language->ShowLanguageMessage(language->NoImage, L"x.bmp");
    ASSERT_TRUE(language->ApplyLanguageFile(LanguageFixture));
    language->ShowLanguageMessage(language->NoImage, L"x.bmp");
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_TRUE(boxes.Shown()[0].IsShowMessage);
    EXPECT_EQ(boxes.Shown()[0].Text, L"Bild x.bmp nicht gefunden.");
    EXPECT_EQ(boxes.Shown()[1].Text, L"Picture x.bmp not found.");
}

TEST_F(Language, MessageWithoutArgumentsLeavesThePlaceholderEmpty)
{
    // The placeholder is replaced by nothing, which leaves the blanks on both sides of it, so the
    // expected text has two in a row.
    language->ShowLanguageMessage(language->NoImage);
    language->ShowLanguageMessage(language->InternalError1, L"X", L"24");
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].Text, L"Bild  nicht gefunden.");
    EXPECT_EQ(boxes.Shown()[1].Text, L"Interner Fehler! cap: X  Bpp: 24");
}

struct BoxCase
{
    const char* Name;
    int Flags;
    int Answer;
};

class LanguageBox : public Language, public ::testing::WithParamInterface<BoxCase>
{
};

TEST_P(LanguageBox, ReturnsTheButtonPressed)
{
    const BoxCase& c = GetParam();
    TestApplication().SetTitle(L"Vendrix");
    // Only one answer is queued. The first box takes it, and the second, with the queue empty,
    // returns the default button of its flags.
    boxes.QueueAnswer(c.Answer);
    EXPECT_EQ(language->LanguageMessageBox(language->LSaveResult, c.Flags, L"a.txt"), c.Answer);
    // A pattern can also be given as plain text instead of a label.
    EXPECT_EQ(language->LanguageMessageBox(L"Schritt %s", c.Flags, L"2"),
              DefaultButtonFor(c.Flags));
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0], (TShownMessage{L"Speichern unter 'a.txt' nicht möglich!",
                                               L"Vendrix", c.Flags, false}));
    EXPECT_EQ(boxes.Shown()[1].Text, L"Schritt 2");
}

INSTANTIATE_TEST_SUITE_P(Cases, LanguageBox,
                         ::testing::Values(BoxCase{"Yes", 35, IDYES}, BoxCase{"No", 35, IDNO},
                                           BoxCase{"Cancel", 35, IDCANCEL}, BoxCase{"Ok", 65, IDOK},
                                           BoxCase{"OkCancel", 65, IDCANCEL}),
                         [](const auto& tc) { return std::string(tc.param.Name); });

struct FormatCase
{
    const char* Name;
    const wchar_t* Format;
    TMessageArgs Args;
    const wchar_t* Expected;
};

class FormatText : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatText, FillsOnlyPercentS)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatLanguageText(c.Format, c.Args), c.Expected);
}

// A doubled percent sign shrinks to one, while %d, %n, %1 and a lone % at the end stay as written.
// Inserted text is not scanned again, so the argument %s %d %% comes out unchanged. BeyondTen has
// eleven placeholders for ten arguments, and the last one becomes empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatText,
    ::testing::Values(FormatCase{"InOrder", L"%s und %s", {L"a", L"b"}, L"a und b"},
                      FormatCase{"ExtraArgumentsIgnored", L"nur %s", {L"a", L"b", L"c"}, L"nur a"},
                      FormatCase{"NoPlaceholder",
                                 L"Keine gültige Gleitkommazahl",
                                 {L"a"},
                                 L"Keine gültige Gleitkommazahl"},
                      FormatCase{"DoublePercent", L"100%% von %s", {L"x"}, L"100% von x"},
                      FormatCase{"OtherSequencesStay", L"%d %n %1 %", {L"x"}, L"%d %n %1 %"},
                      FormatCase{"ArgumentIsNotAFormat", L"%s", {L"%s %d %%"}, L"%s %d %%"},
                      FormatCase{"BeyondTen",
                                 L"%s%s%s%s%s%s%s%s%s%s|%s",
                                 {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"0"},
                                 L"1234567890|"}),
    [](const auto& tc) { return std::string(tc.param.Name); });

struct MiscCase
{
    const char* Name;
    const wchar_t* Value;
    const wchar_t* Expected;
};

class MiscText : public ::testing::TestWithParam<MiscCase>
{
};

TEST_P(MiscText, JoinsPiecesWithLineFeeds)
{
    EXPECT_EQ(JoinMiscText(GetParam().Value), GetParam().Expected);
}

// The marker is *|*. In *|**|*b*|*c the pieces are empty, empty, b and c, and the empty ones at
// the front leave no line feeds. The last piece gets a line feed before it even when nothing
// precedes it, so *|*b gives a line feed and b, and a*|* ends with one.
INSTANTIATE_TEST_SUITE_P(Cases, MiscText,
                         ::testing::Values(MiscCase{"NoMarker", L"plain", L"plain"},
                                           MiscCase{"ThreePieces", L"a*|*b*|*c", L"a\nb\nc"},
                                           MiscCase{"LeadingEmptyPiecesLeaveNothing",
                                                    L"*|**|*b*|*c", L"b\nc"},
                                           MiscCase{"LastPieceAlwaysOnANewLine", L"*|*b", L"\nb"},
                                           MiscCase{"EmptyLastPiece", L"a*|*", L"a\n"}),
                         [](const auto& tc) { return std::string(tc.param.Name); });

// Attaches a language file the way no program code does, to reach the "Misc" look-up.
class TFormLanguageWithMisc : public TFormLanguage
{
public:
    TFormLanguageWithMisc(TComponent* owner, TCustomIniFile* ini) : TFormLanguage(owner)
    {
        // Only the address is kept, so the ini file has to live as long as this object is used;
        // the test declares it first.
        MiscLanguageFile = ini;
    }
};

TEST(LanguageMisc, TextComesFromTheAttachedFileOnly)
{
    // With no file attached the default is returned. Once a file is attached the default no longer
    // counts: a missing key gives an empty text.
    TFormLanguage plain(nullptr);
    EXPECT_EQ(plain.GetMiscText(L"default", L"ThreeLines"), L"default");
    TMemIniFile ini(LanguageFixture);
    TFormLanguageWithMisc attached(nullptr, &ini);
    EXPECT_EQ(attached.GetMiscText(L"default", L"ThreeLines"), L"one\ntwo\nthree");
    EXPECT_EQ(attached.GetMiscText(L"default", L"Absent"), L"");
}

// The two look-ups are not inverses: Custom.ini has index 9, yet index 3 leads back to Custom.ini.
// File names are compared with regard to case, so english.ini is unknown.
TEST(LanguageIndex, TablesDisagreeAsStoredSettingsExpect)
{
    TFormLanguage language(nullptr);
    const std::pair<const wchar_t*, int> indexes[] = {
        {L"English.ini", 0}, {L"Spanish.ini", 1},  {L"French.ini", 2}, {L"Custom.ini", 9},
        {L"German.ini", -1}, {L"english.ini", -1}, {L"", -1}};
    for (const auto& [name, index] : indexes)
        EXPECT_EQ(language.LanguageIndexOfFile(name), index) << ToUtf8(name);
    EXPECT_EQ(language.LanguageFileOfIndex(0), L"English.ini");
    EXPECT_EQ(language.LanguageFileOfIndex(3), L"Custom.ini");
    EXPECT_EQ(language.LanguageFileOfIndex(4), L"");
    EXPECT_EQ(language.LanguageFileOfIndex(-1), L"");
}

TEST(LanguageIndex, OpenByIndexLooksInTheProgramFolder)
{
    TFormLanguage language(nullptr);
    const String german = ProgramFolder() + L"German.ini";
    ASSERT_TRUE(WriteNewFile(german, "[Misc]\nWho=German\n"));
    // Index 3 opens German.ini here, although LanguageFileOfIndex names Custom.ini for 3.
    const auto opened = language.OpenLanguageFileByIndex(3);
    // Deleted before the assertions, so that a failure leaves nothing in the program folder. The
    // text can still be read afterwards, as the opened object no longer needs the file.
    DeleteFile(german);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->ReadString(L"Misc", L"Who", L""), L"German");
    EXPECT_FALSE(language.OpenLanguageFile(german));
}

// The built-in texts of the messages are the shipped language file's, so that a program
// without its language file says what one with it says.
TEST(LanguageMessages, TheShippedFileHoldsTheBuiltInTextOfEveryMessage)
{
    const TFormLanguage language(nullptr);
    TMemIniFile shipped(FromUtf8(VX_RESOURCES "/VxLang.ini"));
    int labels = 0;
    for (int i = 0; i < language.ComponentCount(); ++i)
        if (const auto* label = dynamic_cast<const TLabel*>(language.Components(i)))
        {
            ++labels;
            const String key = L"FormLanguage." + label->Name() + L".Caption";
            // A missing key returns the default text given here, which tells it apart from a key
            // with an empty value.
            EXPECT_EQ(shipped.ReadString(L"FormLanguage", key, L"<none>"), label->Caption())
                << ToUtf8(key);
        }
    // Without this lower bound the test would pass even if the loop met no labels at all.
    EXPECT_GT(labels, 80);
}

struct TFileFaultCase
{
    const char* name;
    int error;
    const wchar_t* reason;
};

class FileFault : public testing::TestWithParam<TFileFaultCase>
{
};

// Every errno a save can meet reads as what happened: a write past the file size limit of the
// process is no full disk, and temporaries other programs kept taking are no lock they hold. A
// recovery folder that takes no copy is named.
TEST_P(FileFault, ReadsAsWhatHappened)
{
    ScratchFolder folder;
    // Set with a slash at the end, which the expected text leaves out. The folder is a setting
    // that outlives the test, so it is cleared again afterwards.
    SetRewriteRecoveryFolder(L"/home/anna/.local/share/Kelvane/Vendrix/Wiederherstellung/");
    EXPECT_EQ(FileFaultReason(folder.File("Ergebnisse.txt"), GetParam().error), GetParam().reason);
    SetRewriteRecoveryFolder(String());
}

INSTANTIATE_TEST_SUITE_P(
    Errors, FileFault,
    testing::Values(
        TFileFaultCase{"no_space", ENOSPC, L"Auf dem Datenträger ist nicht genug Platz frei."},
        TFileFaultCase{"quota", EDQUOT, L"Auf dem Datenträger ist nicht genug Platz frei."},
        TFileFaultCase{"file_size_limit", EFBIG,
                       L"Die Datei würde größer werden, als das System diesem Programm erlaubt."},
        TFileFaultCase{"locked", EWOULDBLOCK,
                       L"Ein anderes Programm benutzt die Datei gerade; bitte später noch einmal "
                       L"speichern."},
        TFileFaultCase{"temporaries_taken", ECANCELED,
                       L"Ein anderes Programm hat beim Aufräumen die Zwischendatei dieses "
                       L"Speicherns immer wieder entfernt; bitte später noch einmal speichern."},
        TFileFaultCase{"read_only_file_system", EROFS, L"Die Datei ist schreibgeschützt."},
        TFileFaultCase{"no_room_for_the_old_bytes", ENOTRECOVERABLE,
                       L"Die Datei kann hier nur an ihrem Platz überschrieben werden, und der "
                       L"Wiederherstellungsordner "
                       L"/home/anna/.local/share/Kelvane/Vendrix/Wiederherstellung nimmt keine "
                       L"Kopie ihres alten Inhalts auf (er ist voll oder schreibgeschützt, sein "
                       L"Dateisystem legt keine Datei ohne Ersetzen ab, oder dort wartet noch die "
                       L"Kopie einer abgebrochenen Speicherung)."}),
    [](const auto& row) { return std::string(row.param.name); });

// The start tells of every cut save it could not simply take back, one paragraph each: where
// the old bytes went, or that the journal waits.
TEST(RecoveryNotice, NamesEveryFileAndWhereItsOldBytesAre)
{
    EXPECT_TRUE(RecoveryNoticeText({}).empty());
    // The first entry names the file its old bytes went to; the second has none, and instead gives
    // 3 remaining tries and the folder /w/, shown without its last slash. An empty line separates
    // the two paragraphs.
    EXPECT_EQ(
        RecoveryNoticeText({{L"/d/erg.xlsx", L"/w/erg (alt).xlsx", TRecoveryCause::FileChanged},
                            {L"/usb/x.txt", L"", TRecoveryCause::FileAway, 3, L"/w/"}}),
        L"Eine Speicherung von /d/erg.xlsx wurde abgebrochen, und die Datei wurde seither "
        L"geändert; sie bleibt, wie sie ist. Ihr Inhalt von vor der Speicherung liegt in "
        L"/w/erg (alt).xlsx.\n\nEine abgebrochene Speicherung von /usb/x.txt kann noch nicht "
        L"zurückgenommen werden: die Datei ist nicht erreichbar (ihr Datenträger ist nicht "
        L"angeschlossen, die Freigabe fehlt, oder ihr Ordner wurde umbenannt). Schließen Sie den "
        L"Datenträger an oder geben Sie dem Ordner seinen Namen zurück; es wird bei jedem Start "
        L"wieder versucht, noch 3-mal. Ihr Inhalt von vor der Speicherung ist bis dahin im "
        L"Ordner /w aufbewahrt und wird danach dort als eigene Datei abgelegt.");
}

TEST_F(Language, WrittenTextsTranslateAnotherFormBack)
{
    const String file = PrivateTempFolder() + L"Written.ini";
    // The label's name begins with out, and its caption is expected to be missing from the file.
    auto* skipped = MakeControl<TLabel>(form, L"outSkipped");
    skipped->SetCaption(L"never written");
    form->Title->SetHint(L"Tipp");
    {
        // Written and closed in a block of its own, so that the checks below read what reached the
        // disk.
        TMemIniFile ini(file);
        language->WriteFormTexts(&ini, form);
        ini.UpdateFile();
    }
    TMemIniFile written(file);
    EXPECT_EQ(written.ReadString(L"LangForm", L"LangForm.Caption", L""), L"Testformular");
    EXPECT_EQ(written.ReadString(L"LangForm", L"LangForm.Title.Hint", L""), L"Tipp");
    EXPECT_EQ(written.ReadString(L"LangForm", L"LangForm.Group.Items[1]", L""), L"r1");
    EXPECT_FALSE(written.ValueExists(L"LangForm", L"LangForm.outSkipped.Caption"));
    // Only the exact base memo class writes lines here.
    EXPECT_FALSE(written.ValueExists(L"LangForm", L"LangForm.MemoBoth.Lines[0]"));

    // Has no owner, so it is not among the application's forms and is passed by hand; it carries
    // the same name, so the same keys fit it.
    TLangForm other(nullptr);
    other.Title->SetCaption(L"anders");
    language->ApplyLanguageToForm(&other, &written);
    EXPECT_EQ(other.Title->Caption(), L"Titel");
    EXPECT_EQ(other.Title->Hint(), L"Tipp");
    DeleteFile(file);
}

TEST_F(Language, TemplateWritesEveryListKindOfTheApplicationsForms)
{
    const String custom = ProgramFolder() + L"Custom.ini";
    // Removes a file left by an earlier run, so that what is read below was written here.
    DeleteFile(custom);
    form->Checks->Items()->SetCommaText(L"c0,Checks,c2");
    {
        // Written whole once: a key by key save cut off would leave half a template.
        TFileReplaceCounter counter(custom);
        // A watcher that failed to start would count nothing, which would look like a missing
        // write, so this is asserted first.
        ASSERT_TRUE(counter.Watching());
        language->WriteLanguageTemplate();
        EXPECT_EQ(counter.Replacements(), 1);
    }
    TMemIniFile written(custom);
    // The object has the contents in memory by now, so the file can go before a check fails.
    DeleteFile(custom);
    auto value = [&](const wchar_t* key)
    { return written.ReadString(L"LangForm", key, L"<none>"); };
    // The template holds memo lines, unlike the file from WriteFormTexts in the test above.
    EXPECT_EQ(value(L"LangForm.MemoBoth.Lines[2]"), L"c");
    EXPECT_EQ(value(L"LangForm.MemoBoth.Lines[3]"), L"<none>");
    // Check-list items stop at the first that equals the component's name.
    EXPECT_EQ(value(L"LangForm.Checks.Items[0]"), L"c0");
    EXPECT_EQ(value(L"LangForm.Checks.Items[1]"), L"<none>");
    // The number of rows is written under a key without a dot between form and component.
    EXPECT_EQ(value(L"LangFormNames_Count"), L"1");
    EXPECT_EQ(value(L"LangForm.Names.Size"), L"Größe");
    EXPECT_EQ(value(L"LangForm.EditKept.EditLabel.Caption"), L"Bleibt");
    EXPECT_EQ(value(L"LangForm.Combo.Items[1]"), L"o1");
    // The message form is one of the application's forms too.
    EXPECT_EQ(written.ReadString(L"FormLanguage", L"FormLanguage.NoFloat.Caption", L""),
              L"Keine gültige Gleitkommazahl");
    EXPECT_FALSE(written.ValueExists(L"FormLanguage", L"FormLanguage.LabelDialogReset.Caption"));
}

} // namespace

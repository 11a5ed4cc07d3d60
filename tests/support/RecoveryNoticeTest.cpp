// The start's notice names, for each cut save it could not simply take back, the one cause that
// holds, where the old bytes are, and what the user can do.

#include "platform/core/FileIO.h"
#include "support/Language.h"

#include <gtest/gtest.h>

namespace
{
// One row of the table below: a recovered file as input and the full German notice expected for
// it. Rows are built by aggregate initialisation, so their values must stay in the order of these
// fields.
struct TNoticeCase
{
    // Becomes the last part of the test's name through the lambda at the end of the table, so it
    // must be unique among the rows and hold only letters and digits, without spaces.
    const char* name;
    // Handed unchanged to RecoveryNoticeText.
    TRecoveredFile file;
    // The whole notice, compared character by character, so a change of wording, spacing or
    // punctuation in the program needs the same change here.
    const wchar_t* text;
};

// Carries no state of its own; it only gives the test its parameter, so that each row runs and
// fails as a separate test.
class RecoveryNotices : public testing::TestWithParam<TNoticeCase>
{
};

// Runs once for each row of the table.
TEST_P(RecoveryNotices, NameTheCauseAndWhereTheOldBytesAre)
{
    // The braces make a list of one file, so the expected text is that of a single notice; how
    // several are joined is not checked here.
    EXPECT_EQ(RecoveryNoticeText({GetParam().file}), GetParam().text);
}

// Ends in a slash, while the notices that name the folder show it without one:
// "/w/Wiederherstellung/" is expected as "/w/Wiederherstellung".
const String Recovery = L"/w/Wiederherstellung/";

// The rows differ in more than the cause. With a path in the second value, the text names that
// copy; where it is empty, FileUnwritable and NoRoom name the folder instead. The two rows ending
// in true expect no place for old bytes at all: NoteWaitedTooLong speaks only of a last line that
// may be incomplete. The number before the folder shows in the FileAway text, where 1 gives "noch
// 1-mal". A new cause needs a row of its own here to be tested.
INSTANTIATE_TEST_SUITE_P(
    Causes, RecoveryNotices,
    testing::Values(
        TNoticeCase{"FileDeleted",
                    {L"/d/erg.xlsx", L"/w/erg (alt).xlsx", TRecoveryCause::FileGone, 0, Recovery},
                    L"Eine Speicherung von /d/erg.xlsx wurde abgebrochen, und die Datei wurde "
                    L"seither gelöscht, umbenannt oder verschoben. Ihr Inhalt von vor der "
                    L"Speicherung liegt in /w/erg (alt).xlsx."},
        TNoticeCase{
            "EarlierRelease",
            {L"/d/erg.xlsx", L"/w/erg (alt).xlsx", TRecoveryCause::EarlierRelease, 0, Recovery},
            L"Eine Speicherung von /d/erg.xlsx durch eine frühere Version des Programms "
            L"wurde abgebrochen; deren Sicherung hält nicht fest, was schon geschrieben "
            L"war, darum bleibt die Datei, wie sie ist. Ihr Inhalt von vor der "
            L"Speicherung liegt in /w/erg (alt).xlsx."},
        TNoticeCase{
            "WaitedTooLong",
            {L"/usb/erg.xlsx", L"/w/erg (alt 2).xlsx", TRecoveryCause::WaitedTooLong, 0, Recovery},
            L"Eine abgebrochene Speicherung von /usb/erg.xlsx wird nicht mehr "
            L"zurückgenommen: die Datei war zu lange nicht erreichbar. Ihr Inhalt von vor "
            L"der Speicherung liegt in /w/erg (alt 2).xlsx; kommt die Datei zurück, ist "
            L"sie so unvollständig, wie der Abbruch sie ließ."},
        TNoticeCase{"NoteWaitedTooLong",
                    {L"/usb/x.txt", L"", TRecoveryCause::WaitedTooLong, 0, Recovery, true},
                    L"Eine abgebrochene Speicherung von /usb/x.txt wird nicht mehr "
                    L"zurückgenommen: die Datei war zu lange nicht erreichbar. Kommt sie zurück, "
                    L"kann ihre letzte Zeile unvollständig sein."},
        TNoticeCase{"NoteOfAFileAway",
                    {L"/usb/x.txt", L"", TRecoveryCause::FileAway, 1, Recovery, true},
                    L"Eine abgebrochene Speicherung von /usb/x.txt kann noch nicht "
                    L"zurückgenommen werden: die Datei ist nicht erreichbar (ihr Datenträger ist "
                    L"nicht angeschlossen, die Freigabe fehlt, oder ihr Ordner wurde umbenannt). "
                    L"Schließen Sie den Datenträger an oder geben Sie dem Ordner seinen Namen "
                    L"zurück; es wird bei jedem Start wieder versucht, noch 1-mal."},
        TNoticeCase{"FileUnwritable",
                    {L"/d/erg.xlsx", L"", TRecoveryCause::FileUnwritable, 0, Recovery},
                    L"Eine abgebrochene Speicherung von /d/erg.xlsx kann noch nicht "
                    L"zurückgenommen werden: die Datei lässt sich nicht lesen oder beschreiben "
                    L"(sie ist schreibgeschützt, oder ihr Datenträger ist voll oder beschädigt). "
                    L"Beim nächsten Start wird es wieder versucht. Ihr Inhalt von vor der "
                    L"Speicherung ist bis dahin im Ordner /w/Wiederherstellung aufbewahrt."},
        TNoticeCase{"NoRoom",
                    {L"/d/erg.xlsx", L"", TRecoveryCause::NoRoom, 0, Recovery},
                    L"Der Inhalt von /d/erg.xlsx von vor einer abgebrochenen Speicherung kann "
                    L"nicht als eigene Datei abgelegt werden: der Ordner /w/Wiederherstellung ist "
                    L"voll oder schreibgeschützt. Bitte dort Platz schaffen; bis dahin bleibt er "
                    L"dort aufbewahrt, und beim nächsten Start wird es wieder versucht."}),
    [](const auto& row) { return std::string(row.param.name); });
} // namespace

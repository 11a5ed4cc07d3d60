/*
 * Saves results to real files in a temporary folder and reads them back to check columns, units,
 * refusals and messages. The first tests call the writers of the result record and the detail file
 * directly, as text or as a workbook; the later ones go through the save actions, with scripted
 * dialogs and a host whose state changes are recorded. Messages shown to the user collect in one
 * list for the length of a test, so a test that checks a second save clears the list in between.
 * Expected fields are looked up by column name, with the header in row 0 of the table that was
 * read.
 */
#include "results/SaveResults.h"

#include "platform/xlsx/XlsxWorkbook.h"
#include "tests/platform/core/FileSizeLimit.h"
#include "tests/platform/xlsx/IndependentReader.h"
#include "tests/results/SavingResultsFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{

// ---- The result record ----------------------------------------------------------------------

TEST_F(SavingResults, TwoSavesGiveOneHeaderAndTwoRecordLines)
{
    FillStore();
    FormOptions->SetCurrentOptionsFile(L"/data/opt.ini");
    const String file = folder.File("results.txt");
    // The second call finds the file of the first and appends to it: one header and two record
    // lines make the three rows checked below.
    ASSERT_TRUE(WriteResultRecord(store, file, false));
    ASSERT_TRUE(WriteResultRecord(store, file, false));

    const std::vector<Row> table = ReadTable(file);
    ASSERT_EQ(table.size(), 3u);
    const Row& header = table[0];
    // 17 general columns and three statistics (mean, SD, median) for each of 22 features: 17 + 22
    // * 3 = 83. SizeMean is at 17, the sixth feature's SD at 17 + 5 * 3 + 1 = 33 and the last
    // median at 82.
    ASSERT_EQ(header.size(), 83u);
    EXPECT_EQ(Row(header.begin(), header.begin() + 18),
              (Row{"DateTime", "FileName", "FilePath", "Unit", "Count", "ManIncl", "ManExcl",
                   "Area", "ObjectArea", "Density", "Porosity", "EdgePercent", "SHAFile",
                   "SHAOptions", "SHAResult", "OptionFileName", "OptionFilePath", "SizeMean"}));
    EXPECT_EQ(header[18], "SizeSD");
    EXPECT_EQ(header[33], "BrightnessSD");
    EXPECT_EQ(header[82], "SolidityMedian");
    // The whole lines are equal, DateTime included: saving the same results again repeats the
    // record unchanged.
    EXPECT_EQ(table[1], table[2]);
    ASSERT_EQ(table[1].size(), 83u);

    // An empty text and "0" are different answers: TickelRatioMean holds a number that is zero,
    // while ModificationRatioMean has no value. Numbers are written with a decimal point although
    // the fixture's number format uses a comma.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"DateTime", "15.12.2026 10:20:30"},
        {"FileName", "Sch aum.bmp"},
        {"Unit", "px"},
        {"Count", "3"},
        {"ManIncl", ""},
        {"Area", "400"},
        {"ObjectArea", "0"},
        {"Density", "0.5"},
        {"OptionFileName", "opt.ini"},
        {"OptionFilePath", "/data"},
        {"SizeMean", "12.5"},
        {"BrightnessMean", "99.5"},
        {"FormFactorSD", "0.25"},
        {"SolidityMedian", ""},
        {"TickelRatioMean", "0"},
        {"ModificationRatioMean", ""},
        {"SizeSD", ""},
    };
    for (const auto& [column, value] : expected)
        EXPECT_EQ(Field(table, 1, column), value) << column;
}

// One setting of the unit options with the unit texts and the conversion factor a save must derive
// from it. The record and the detail file name the same unit differently, as in µm and Pixel/µm.
struct TUnitCase
{
    const char* Name;
    bool UseUnit;
    int UnitIndex;
    const wchar_t* Scale;
    const wchar_t* RecordUnit;
    const wchar_t* DetailUnit;
    double Factor; // the scale the values are converted with
};

class SaveUnits : public SavingResults, public ::testing::WithParamInterface<TUnitCase>
{
};

TEST_P(SaveUnits, ConvertLengthsAreasAndDensities)
{
    const TUnitCase& c = GetParam();
    // Without this call the options keep their defaults, so the index 2 of the "Off" row is not
    // applied.
    if (c.UseUnit)
        UseUnit(c.UnitIndex, c.Scale);
    const TSaveUnit unit = SaveUnitFromOptions();
    EXPECT_EQ(unit.RecordUnit, c.RecordUnit);
    EXPECT_EQ(unit.DetailUnit, c.DetailUnit);

    FillStore();
    TResult record;
    BuildResultRecord(store, unit, record);
    // Lengths are divided by the scale, areas by its square, and the density, a number per area,
    // is multiplied by the square. With scale 2 the area 400 becomes 100, the density 0.5 becomes
    // 2 and the perimeter 10 becomes 5; brightness has no length in it and stays 99.5.
    EXPECT_DOUBLE_EQ(record.Find(L"Area")->DoubleValue, 400.0 / (c.Factor * c.Factor));
    EXPECT_DOUBLE_EQ(record.Find(L"Density")->DoubleValue, 0.5 * c.Factor * c.Factor);
    EXPECT_DOUBLE_EQ(record.Find(L"PerimeterMean")->DoubleValue, 10.0 / c.Factor);
    EXPECT_DOUBLE_EQ(record.Find(L"BrightnessMean")->DoubleValue, 99.5);
}

// The last three rows have units switched on but lack a usable scale or a chosen unit. They fall
// back to pixels with factor 1, so a scale of 0 never becomes a divisor. The scale "0,5" is typed
// with a decimal comma and enlarges the values: an area of 400 becomes 1600.
INSTANTIATE_TEST_SUITE_P(
    Units, SaveUnits,
    ::testing::Values(TUnitCase{"Off", false, 2, L"", L"px", L"px", 1.0},
                      TUnitCase{"Micrometre", true, 1, L"2", L"\u00b5m", L"Pixel/\u00b5m", 2.0},
                      TUnitCase{"Metre", true, 4, L"0,5", L"m", L"Pixel/m", 0.5},
                      TUnitCase{"ScaleZero", true, 2, L"0", L"px", L"px", 1.0},
                      TUnitCase{"NoScale", true, 2, L"", L"px", L"px", 1.0},
                      TUnitCase{"NoUnitLine", true, -1, L"2", L"px", L"px", 1.0}),
    [](const auto& row) { return std::string(row.param.Name); });

TEST_F(SavingResults, AnEmptyMainStoreStillGivesAllColumns)
{
    // A file directly in the root folder: its path stays "/", whereas "/data/opt.ini" gives
    // "/data" without a closing slash.
    FormOptions->SetCurrentOptionsFile(L"/opt.ini");
    TResult record;
    BuildResultRecord(store, TSaveUnit(), record);
    // The columns must not depend on what was measured, since a later save compares them with
    // those already in the file before it appends.
    ASSERT_EQ(record.Count(), 83);
    EXPECT_EQ(record.Item(0)->Text, L" ");
    for (const wchar_t* area : {L"Area", L"ObjectArea", L"Density"})
        EXPECT_EQ(record.Find(area)->Text, L"0");
    EXPECT_EQ(record.Find(L"OptionFilePath")->Text, L"/");
    // Items 17 to 82 are the 66 feature statistics. They are present with empty text rather than
    // left out or set to 0.
    for (int i = 17; i < 83; ++i)
        EXPECT_EQ(record.Item(i)->Text, L"") << ToUtf8(record.Item(i)->Name);
}

// ---- The detail file ------------------------------------------------------------------------

TEST_F(SavingResults, DetailLinesNameEveryStatusAndShareTheTime)
{
    TObjectRecordList records;
    AddObject(records, osAuto, 1);
    AddObject(records, osManualExcl, 2);
    // The current status and the original one differ here, and the line is expected to say "Hold":
    // the column shows the current status.
    AddObject(records, osHold, 3)->OrigStatus = osAuto;
    const String file = folder.File("detail.txt");
    TProgressBar bar(nullptr);
    ASSERT_TRUE(WriteDetailedResults(records, L"/pictures/Schaum.bmp", file, false, &bar));

    const std::vector<Row> table = ReadTable(file);
    ASSERT_EQ(table.size(), 4u);
    ASSERT_EQ(table[0].size(), 36u);
    EXPECT_EQ(table[0][35], "Solidity");
    const char* statuses[] = {"Auto", "ManualExcl", "Hold"};
    for (size_t line = 1; line <= 3; ++line)
    {
        EXPECT_EQ(table[line].size(), 36u);
        EXPECT_EQ(Field(table, line, "Status"), statuses[line - 1]);
        EXPECT_EQ(Field(table, line, "DateTime"), Field(table, 1, "DateTime"));
        EXPECT_EQ(Field(table, line, "FileName"), "Schaum.bmp");
        // The detail file keeps the closing slash of the folder, unlike OptionFilePath in the
        // result record.
        EXPECT_EQ(Field(table, line, "FilePath"), "/pictures/");
        EXPECT_EQ(Field(table, line, "X0"), std::to_string(10 * line));
        EXPECT_EQ(Field(table, line, "maxX"), "4");
        EXPECT_EQ(Field(table, line, "RadiusInnerCircle"), "1.5");
        EXPECT_EQ(Field(table, line, "RadiusOuterCircle"), "2.5");
        // With units off the scale column holds -1 and the unit is px.
        EXPECT_EQ(Field(table, line, "Measure"), "-1");
        EXPECT_EQ(Field(table, line, "sUnit"), "px");
    }
    // The writer moves the bar one step for each object and leaves it at the end; emptying it is
    // left to the save actions.
    EXPECT_EQ(bar.Position(), 3);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(SavingResults, DetailLinesInUnits)
{
    UseUnit(2, L"2");
    TObjectRecordList records;
    AddObject(records, osAuto, 1);
    TResult line;
    // The time is passed in as text, so the caller decides it once and hands the same one to each
    // line.
    BuildDetailLine(*records.Record(0), L"/p.bmp", L"now", SaveUnitFromOptions(), line);
    EXPECT_EQ(line.GetString(L"lUnit"), L"1");
    EXPECT_EQ(line.GetString(L"sUnit"), L"Pixel/mm");
    EXPECT_EQ(line.GetString(L"Measure"), L"2");
    // The fixture's object has size 8 and outer radius 2.5. With scale 2 the area gives 8 / (2 *
    // 2) = 2 and the length 2.5 / 2 = 1.25.
    EXPECT_EQ(line.GetString(L"Size"), L"2");
    EXPECT_EQ(line.GetString(L"RadiusOuterCircle"), L"1.25");
}

// One file kind and one unit setting, with the texts expected for the measured object. The
// hand-made object needs no expected texts because its measures must be empty in each case.
struct TNotMeasuredCase
{
    const char* Name;
    bool Workbook;
    const wchar_t* Scale; // empty: units off
    const char* Size;     // of the measured object
    const char* RadiusOuterCircle;
};

class NotMeasuredDetails : public SavingResults,
                           public ::testing::WithParamInterface<TNotMeasuredCase>
{
protected:
    // The rows of a workbook's sheet in the texts a text file would hold, each as wide as the
    // header.
    static std::vector<Row> ReadSheetTable(const String& fileName)
    {
        auto workbook = TXlsxWorkbook::Open(fileName);
        const TXlsxSheet* sheet = workbook->Sheet(L"Tabelle1");
        std::vector<Row> rows;
        // Sheet rows count from 1 while the returned table counts from 0, so the header in sheet
        // row 1 becomes rows[0].
        for (int row = 1; row <= sheet->LastRow(); ++row)
        {
            Row fields;
            // The invariant settings give a decimal point, as in the text file, so one set of
            // expected texts serves both kinds.
            for (const String& text : sheet->RowTexts(row, TFormatSettings::Invariant()))
                fields.push_back(ToUtf8(text));
            rows.push_back(fields);
        }
        // A row whose last cells are empty can come back shorter than the header. It is padded
        // with empty fields so that a lookup by column stays in range; a row wider than the header
        // keeps its width, which leaves an excess field visible. With no rows the loop does not
        // run and front() is not reached.
        for (Row& fields : rows)
            fields.resize(std::max(fields.size(), rows.front().size()));
        return rows;
    }
};

// A measure that was never taken (-1, every measure of a hand-made object) is an empty field, as
// in the result record, also where units would turn it into a number that no longer reads -1.
// The hand-made object's brightness, the mean of pixels that hold no value of the picture, is
// not taken either, while a measured object's brightness of 0 stays a number.
TEST_P(NotMeasuredDetails, AreEmptyFieldsWithOrWithoutUnits)
{
    const TNotMeasuredCase& c = GetParam();
    if (*c.Scale != 0)
        UseUnit(3, c.Scale);
    TObjectRecordList records;
    // A true 0 is set here to keep it apart from the -1 of a measure not taken: the first must be
    // written as "0", the second as an empty field.
    AddObject(records, osAuto, 1)->Brightness = 0.0f;
    AddHandMadeObject(records);
    const String file = folder.File(c.Workbook ? "detail.xlsx" : "detail.txt");
    ASSERT_TRUE(WriteDetailedResults(records, L"/p/Hafer.bmp", file, c.Workbook, nullptr));

    const std::vector<Row> table = c.Workbook ? ReadSheetTable(file) : ReadTable(file);
    ASSERT_EQ(table.size(), 3u);
    const Row& header = table[0];
    ASSERT_EQ(header.size(), 36u);
    // Columns 14 to 35 are the 22 measures; those before them describe the picture, the object and
    // the unit.
    for (size_t column = 14; column < header.size(); ++column)
    {
        const std::string& name = header[column];
        EXPECT_EQ(Field(table, 2, name), "") << name;
        // The measured object's other measures are -1 in the fixture.
        if (name != "Size" && name != "RadiusInnerCircle" && name != "RadiusOuterCircle" &&
            name != "Brightness")
        {
            EXPECT_EQ(Field(table, 1, name), "") << name;
        }
    }
    // With scale 2.2 the size is 8 / 4.84 = 1.65289256198347 and the radius 2.5 / 2.2 =
    // 1.13636363636364, both to 15 significant digits. A -1 converted the same way would be about
    // -0.2066 as an area, which is why the check for "not taken" has to come before the
    // conversion.
    EXPECT_EQ(Field(table, 1, "Size"), c.Size);
    EXPECT_EQ(Field(table, 1, "RadiusOuterCircle"), c.RadiusOuterCircle);
    EXPECT_EQ(Field(table, 1, "Brightness"), "0");
    // Not measures: they keep what they hold.
    EXPECT_EQ(Field(table, 2, "ID"), "-1");
    // The scale column may hold -1 as well, with units off, and there it is written out: the rule
    // of the empty field covers measures alone.
    EXPECT_EQ(Field(table, 2, "Measure"), *c.Scale != 0 ? "2.2" : "-1");
}

INSTANTIATE_TEST_SUITE_P(Units, NotMeasuredDetails,
                         ::testing::Values(TNotMeasuredCase{"TextOff", false, L"", "8", "2.5"},
                                           TNotMeasuredCase{"TextCentimetre", false, L"2,2",
                                                            "1.65289256198347", "1.13636363636364"},
                                           TNotMeasuredCase{"WorkbookOff", true, L"", "8", "2.5"},
                                           TNotMeasuredCase{"WorkbookCentimetre", true, L"2,2",
                                                            "1.65289256198347",
                                                            "1.13636363636364"}),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST_F(SavingResults, ADetailFileThatCannotBeWrittenIsReportedOnce)
{
    TObjectRecordList records;
    AddObject(records, osAuto, 1);
    AddObject(records, osAuto, 2);
    // The folder "missing" is not created, so the file cannot be opened.
    const String file = folder.File("missing/detail.txt");
    EXPECT_FALSE(WriteDetailedResults(records, L"/p.bmp", file, false, nullptr));
    // Two objects but a single message: the failure belongs to the save, not to each line. The
    // reason follows the file's own text after a line break.
    EXPECT_EQ(Messages(),
              std::vector<String>{SaveResultText(file) + L"\nDer Ordner existiert nicht."});
}

// The sheet fills up in the middle of a detail save: the objects written before it stay in the
// file, the rest are refused once with the sheet's message and the save's.
TEST_F(SavingResults, ADetailSaveThatFillsTheSheetKeepsTheRowsBeforeIt)
{
    const String file = folder.File("detail.xlsx");
    TObjectRecordList records;
    for (int id = 1; id <= 4; ++id)
        AddObject(records, osAuto, id);
    {
        TObjectRecordList first;
        AddObject(first, osAuto, 1);
        ASSERT_TRUE(WriteDetailedResults(first, L"/p/Schaum.bmp", file, true, nullptr));
        auto workbook = TXlsxWorkbook::Open(file);
        // A cell in row MaxRows - 2 makes that the last used row. The next save therefore has the
        // two rows MaxRows - 1 and MaxRows for its four objects.
        workbook->Sheet(L"Tabelle1")->WriteInt(TXlsxSheet::MaxRows - 2, 1, 1);
        workbook->SaveAs(file);
    }
    EXPECT_FALSE(WriteDetailedResults(records, L"/p/Schaum.bmp", file, true, nullptr));
    // Objects 3 and 4 are both refused, yet the full sheet is reported once, followed by the
    // save's own message.
    EXPECT_EQ(Messages(),
              (std::vector<String>{L"Die Tabelle Tabelle1 der Datei " + file + L" ist voll.",
                                   SaveResultText(file)}));
    auto workbook = TXlsxWorkbook::Open(file);
    TXlsxSheet* sheet = workbook->Sheet(L"Tabelle1");
    // Both remaining rows were used, and the file was saved in spite of the failure. This differs
    // from the text file, where a save that does not fit adds nothing.
    EXPECT_EQ(sheet->LastRow(), TXlsxSheet::MaxRows);
    EXPECT_EQ(sheet->ReadText(TXlsxSheet::MaxRows - 1, 2, TFormatSettings::Invariant()),
              L"Schaum.bmp");
    EXPECT_EQ(sheet->ReadText(TXlsxSheet::MaxRows, 2, TFormatSettings::Invariant()), L"Schaum.bmp");
}

// Detail rows never land under the record's columns, nor a record under the detail columns:
// the save is refused as the text save refuses another table, and the workbook is left as it
// was.
TEST_F(SavingResults, AWorkbookOfTheOtherTableIsRefusedAndLeftAsItWas)
{
    FillStore();
    TObjectRecordList records;
    AddObject(records, osAuto, 1);
    const String recordFile = folder.File("results.xlsx");
    const String detailFile = folder.File("detail.xlsx");
    ASSERT_TRUE(WriteResultRecord(store, recordFile, true));
    ASSERT_TRUE(WriteDetailedResults(records, L"/p.bmp", detailFile, true, nullptr));
    // The bytes are compared, not the cells, so even opening the workbook and storing it again
    // with the same content would be noticed.
    const std::string recordBefore = ReadWholeFile(recordFile);
    const std::string detailBefore = ReadWholeFile(detailFile);
    const String refused = L"\nDie Datei hat andere Spalten; die Ergebnisse werden nicht "
                           L"angeh\u00e4ngt. Die Datei wurde nicht ver\u00e4ndert.";

    EXPECT_FALSE(WriteDetailedResults(records, L"/p.bmp", recordFile, true, nullptr));
    EXPECT_EQ(Messages(), std::vector<String>{SaveResultText(recordFile) + refused});
    EXPECT_EQ(ReadWholeFile(recordFile), recordBefore);

    // Drops the message of the first refusal, so the list checked below holds the second one
    // alone.
    boxes.Clear();
    SetResultFiles(detailFile, L"");
    // Index 1 makes the save action write a workbook. The detail file is then given as the result
    // file, so the record meets the wrong columns.
    FormOptions->RadioGroupSaveKind->SetItemIndex(1);
    TSaveResultsHost host = Host();
    SaveResultsAction(host);
    EXPECT_EQ(Messages(), std::vector<String>{SaveResultText(detailFile) + refused});
    EXPECT_EQ(ReadWholeFile(detailFile), detailBefore);
}

// The record and the detail file, opened and saved again in an editor that writes a byte order
// mark and CR LF line ends, still take the next save, in their own line ends.
TEST_F(SavingResults, FilesAnEditorSavedAgainTakeTheNextSave)
{
    FillStore();
    TObjectRecordList records;
    AddObject(records, osAuto, 1);
    AddObject(records, osAuto, 2);
    const String record = folder.File("results.txt");
    const String detail = folder.File("detail.txt");
    const auto saveBoth = [&]
    {
        EXPECT_TRUE(WriteResultRecord(store, record, false));
        EXPECT_TRUE(WriteDetailedResults(records, L"/p/Hafer.bmp", detail, false, nullptr));
    };
    saveBoth();
    const auto resaveInAnEditor = [](const String& file)
    {
        std::string text = ReadWholeFile(file);
        // After the replacement the line feed sits at at + 1, so the search goes on from at + 2.
        // Starting any earlier would find the same line feed again and never end.
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
            text.replace(at, 1, "\r\n");
        WriteWholeFile(file, "\xEF\xBB\xBF" + text);
        // Returns exactly what is now on disk, to be compared later with the beginning of the
        // extended file.
        return "\xEF\xBB\xBF" + text;
    };
    const std::string recordBefore = resaveInAnEditor(record);
    const std::string detailBefore = resaveInAnEditor(detail);
    saveBoth();

    EXPECT_TRUE(Messages().empty());
    const std::string recordAfter = ReadWholeFile(record);
    const std::string detailAfter = ReadWholeFile(detail);
    // The old content, byte order mark included, must be an unchanged prefix; what lies behind it
    // is what the second save added. ASSERT is used because the cuts below make sense only if this
    // holds.
    ASSERT_EQ(recordAfter.substr(0, recordBefore.size()), recordBefore);
    ASSERT_EQ(detailAfter.substr(0, detailBefore.size()), detailBefore);
    const std::string recordAdded = recordAfter.substr(recordBefore.size());
    const std::string detailAdded = detailAfter.substr(detailBefore.size());
    // The record line is the same as before; each line ends in CR LF and has no bare LF.
    EXPECT_EQ(recordAdded, recordBefore.substr(recordBefore.find("\r\n") + 2));
    // The detail lines carry the time of their own save, so their form is checked instead of their
    // text. There are two line feeds, the first is preceded by a CR and the text ends in CR LF,
    // which covers both lines and shows that no header was repeated.
    EXPECT_EQ(std::count(detailAdded.begin(), detailAdded.end(), '\n'), 2);
    EXPECT_EQ(detailAdded.find("\n"), detailAdded.find("\r\n") + 1);
    EXPECT_TRUE(detailAdded.ends_with("\r\n"));
}

// A detail save that does not fit (past the file size limit, which stands in for a full disk
// too) adds none of its lines, so a reader never counts part of an analysis: an existing file
// stays as it was, a new one is not left behind, and the message gives the limit as the reason.
TEST_F(SavingResults, ADetailSaveThatDoesNotFitAddsNoLine)
{
    TObjectRecordList records;
    for (int id = 1; id <= 3; ++id)
        AddObject(records, osAuto, id);
    const String file = folder.File("detail.txt");
    ASSERT_TRUE(WriteDetailedResults(records, L"/p.bmp", file, false, nullptr));
    const std::string lines = ReadWholeFile(file);
    // Length of the header with its line end; the next statement measures the first detail line in
    // the same way.
    const size_t header = lines.find('\n') + 1;
    const size_t line = lines.find('\n', header) + 1 - header;
    const String sizeLimit =
        L"\nDie Datei w\u00fcrde gr\u00f6\u00dfer werden, als das System diesem Programm erlaubt.";
    {
        // Leaves room for two and a half of the three new lines. With lines of 200 bytes that is
        // 500 of the 600 needed, so the limit is hit in the third line, after two whole ones would
        // have fitted.
        const ScopedFileSizeLimit limit(lines.size() + 2 * line + line / 2);
        EXPECT_FALSE(WriteDetailedResults(records, L"/p.bmp", file, false, nullptr));
    }
    EXPECT_EQ(ReadWholeFile(file), lines);
    // The sentence about the unchanged file is added because there was a file before.
    EXPECT_EQ(Messages(), std::vector<String>{SaveResultText(file) + sizeLimit +
                                              L" Die Datei wurde nicht ver\u00e4ndert."});

    boxes.Clear();
    const String fresh = folder.File("fresh.txt");
    {
        // The same shortage for a new file, where the header needs room too.
        const ScopedFileSizeLimit limit(header + 2 * line + line / 2);
        EXPECT_FALSE(WriteDetailedResults(records, L"/p.bmp", fresh, false, nullptr));
    }
    EXPECT_FALSE(std::filesystem::exists(ToUtf8(fresh)));
    // No word about an unchanged file here: none existed, and none is left.
    EXPECT_EQ(Messages(), std::vector<String>{SaveResultText(fresh) + sizeLimit});
}

// One obstacle at the place of the result file. The prepare function sets it up for the given
// path, and the reason is the text expected after the line that names the file.
struct TextSaveFault
{
    const char* name;
    // A plain function pointer, so the lambdas below capture nothing. They return void because
    // ASSERT_EQ needs that; a failed assertion leaves the lambda, and the test body goes on.
    void (*prepare)(const String& file);
    const wchar_t* reason;
};

class TextSaveFaults : public SavingResults, public testing::WithParamInterface<TextSaveFault>
{
};

// "Speichern" into a result file it may not write names the file and the reason, once, and
// leaves the file as it was.
TEST_P(TextSaveFaults, SayWhyAndLeaveTheFile)
{
    FillStore();
    const String file = folder.File("results.txt");
    GetParam().prepare(file);
    // A FIFO is never opened here: the test would wait on it as the program did.
    const auto contents = [&file]
    { return std::filesystem::is_regular_file(ToUtf8(file)) ? ReadWholeFile(file) : "<none>"; };
    const std::string before = contents();
    SetResultFiles(file, L"");
    TSaveResultsHost host = Host();
    SaveResultsAction(host);
    EXPECT_EQ(Messages(), std::vector<String>{SaveResultText(file) + L"\n" + GetParam().reason});
    EXPECT_EQ(contents(), before);
    // A refused save is still a finished one: the window has to be back in state 3.
    EXPECT_EQ(uiState, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, TextSaveFaults,
    testing::Values(
        TextSaveFault{"ReadOnly",
                      [](const String& f)
                      {
                          // The file is written first, since the mode set next takes the write
                          // permission away.
                          WriteWholeFile(f, "");
                          ASSERT_EQ(::chmod(ToUtf8(f).c_str(), 0444), 0);
                      },
                      L"Die Datei ist schreibgesch\u00fctzt. Die Datei wurde nicht "
                      L"ver\u00e4ndert."},
        TextSaveFault{"Fifo",
                      [](const String& f) { ASSERT_EQ(::mkfifo(ToUtf8(f).c_str(), 0600), 0); },
                      L"Sie ist keine gew\u00f6hnliche Datei, sondern eine Pipe, ein Ger\u00e4t "
                      L"oder ein Socket. Die Datei wurde nicht ver\u00e4ndert."},
        TextSaveFault{"Folder",
                      [](const String& f) { ASSERT_EQ(::mkdir(ToUtf8(f).c_str(), 0700), 0); },
                      L"Der Name bezeichnet einen Ordner."}),
    [](const auto& p) { return p.param.name; });

// ---- The save actions -----------------------------------------------------------------------

TEST_F(SavingResults, BothDetailSavesLeaveTheProgressBarEmpty)
{
    FillStore();
    SetResultFiles(folder.File("r.txt"), folder.File("d.txt"));
    TSaveResultsHost host = Host();
    TProgressBar bar(nullptr);
    host.ProgressBar = &bar;
    for (int i = 1; i <= 3; ++i)
        AddObject(*picture->Records, osAuto, i);
    // The next save dialog answers with this name and filter 1, the text filter, without showing a
    // window.
    dialogs.QueueFileName(folder.File("details.txt"), 1);
    SaveDetailedResultsAsAction(host);
    EXPECT_EQ(ReadTable(folder.File("details.txt")).size(), 4u);
    // The writer leaves the bar at the number of objects, 3 here, so the action has to set it back
    // to 0 after the save.
    EXPECT_EQ(bar.Position(), 0);
    // This action asks for no name: it uses the two files set in the options and writes the record
    // as well as the details.
    SaveResultsAction(host);
    EXPECT_EQ(ReadTable(folder.File("d.txt")).size(), 4u);
    EXPECT_EQ(bar.Position(), 0);
}

TEST_F(SavingResults, SaveWritesRecordAndDetailsAndReturnsToState3)
{
    FillStore();
    const String file = folder.File("r.txt");
    const String detail = folder.File("d.txt");
    SetResultFiles(file, detail);
    TSaveResultsHost host = Host();
    AddObject(*picture->Records, osAuto, 1);

    SaveResultsAction(host);
    // State 4 holds while the save runs and state 3 comes back after it.
    EXPECT_EQ(states, (std::vector<int>{4, 3}));
    EXPECT_EQ(ReadTable(file).size(), 2u);
    EXPECT_EQ(ReadTable(detail).size(), 2u);
    EXPECT_TRUE(Messages().empty());

    uiState = 1; // no results: nothing happens
    SaveResultsAction(host);
    // Still the header and one record. Without the check of the state this call would have
    // appended a second line.
    EXPECT_EQ(ReadTable(file).size(), 2u);
}

TEST_F(SavingResults, SaveRefusesAForeignFileAndNamesIt)
{
    FillStore();
    const String file = folder.File("notes.txt");
    {
        // The stream is a temporary, so the text is written and the file closed before the save
        // opens it.
        std::ofstream(ToUtf8(file)) << "my own notes\n";
    }
    SetResultFiles(file, L"");
    TSaveResultsHost host = Host();
    SaveResultsAction(host);
    EXPECT_EQ(ReadWholeFile(file), "my own notes\n");
    // The first line of the notes is not the record's header, so nothing is appended. The wording
    // is the same as for a workbook with other columns.
    EXPECT_EQ(Messages(), std::vector<String>{SaveResultText(file) +
                                              L"\nDie Datei hat andere Spalten; die Ergebnisse "
                                              L"werden nicht angeh\u00e4ngt. Die Datei wurde nicht "
                                              L"ver\u00e4ndert."});
    EXPECT_EQ(uiState, 3);
}

TEST_F(SavingResults, SaveWithoutResultFileStillWritesTheDetails)
{
    const String detail = folder.File("d.txt");
    SetResultFiles(L"", detail);
    TSaveResultsHost host = Host();
    AddObject(*picture->Records, osAuto, 1);
    SaveResultsAction(host);
    // The missing name is reported but does not end the action; the detail file is written with
    // its header and one line.
    EXPECT_EQ(Messages(), std::vector<String>{FormLanguage->LResultFileMissing->Caption()});
    EXPECT_EQ(ReadTable(detail).size(), 2u);
}

// One answer to the save dialog: the name as typed and the filter chosen, 1 for text and 2 for
// workbook.
struct TChoiceCase
{
    const char* Name;
    const char* File;
    int FilterIndex;
    const char* Written; // the file saved, empty when the choice is refused
};

class SaveAsChoices : public SavingResults, public ::testing::WithParamInterface<TChoiceCase>
{
};

TEST_P(SaveAsChoices, WriteByTheExtensionAndNameTheOfferedTypesOtherwise)
{
    const TChoiceCase& c = GetParam();
    FillStore();
    TSaveResultsHost host = Host();
    AddObject(*picture->Records, osAuto, 1);
    const String file = folder.File(c.File);
    const bool written = *c.Written != 0;
    // For a refused choice the typed name itself is watched, and it must not come into being.
    const String target = written ? folder.File(c.Written) : file;
    // The two actions share the rules for names, so each row is run through both, which also gives
    // the two pairs of states checked at the end.
    for (auto action : {&SaveResultsAsAction, &SaveDetailedResultsAsAction})
    {
        boxes.Clear();
        // Both actions write to the same name. A file left by the first would have the wrong
        // columns for the second and would also satisfy the FileExists check by itself.
        DeleteFile(target);
        dialogs.QueueFileName(file, c.FilterIndex);
        // A refusal opens the dialog again, so a second answer is needed; cancelling ends the
        // action without a file.
        if (!written)
            dialogs.QueueCancel();
        action(host);
        EXPECT_EQ(FileExists(target), written);
        if (written)
        {
            EXPECT_EQ(Messages(), std::vector<String>());
            continue;
        }
        // Refused, the dialog comes again with the name to be put right.
        EXPECT_EQ(dialogs.Offered().back(), file);
        ASSERT_EQ(Messages().size(), 1u);
        const String message = Messages().front();
        // Position 0 means that the message begins with the caption; the typed name and the list
        // of offered types may stand anywhere after it.
        EXPECT_EQ(message.find(FormLanguage->InvalidFiletype->Caption()), 0u);
        for (const String& part : {file, String(L"Text files (*.txt), Excel files (*.xlsx)")})
            EXPECT_NE(message.find(part), String::npos) << ToUtf8(part);
    }
    EXPECT_EQ(states, (std::vector<int>{4, 3, 4, 3}));
}

// A known extension wins over the filter, and the filter decides just when there is none. The
// comparison is exact: "r.TXT" is refused although it differs in case alone, and "r.xls" is not
// taken for "r.xlsx".
INSTANTIATE_TEST_SUITE_P(
    Dialogs, SaveAsChoices,
    ::testing::Values(TChoiceCase{"Text", "r.txt", 1, "r.txt"},
                      // Typed, or listed from an earlier save.
                      TChoiceCase{"TextUnderWorkbookFilter", "r.txt", 2, "r.txt"},
                      TChoiceCase{"WorkbookUnderTextFilter", "r.xlsx", 1, "r.xlsx"},
                      TChoiceCase{"OtherType", "r.csv", 1, ""},
                      TChoiceCase{"UpperCaseExtension", "r.TXT", 1, ""},
                      TChoiceCase{"OldWorkbookFormat", "r.xls", 2, ""},
                      // A name typed without one gets the filter's.
                      TChoiceCase{"NoExtensionText", "r", 1, "r.txt"},
                      TChoiceCase{"NoExtensionWorkbook", "r", 2, "r.xlsx"},
                      TChoiceCase{"Workbook", "r.xlsx", 2, "r.xlsx"}),
    [](const auto& row) { return std::string(row.param.Name); });

// A dialog service that fails, as a writer might: the window must not stay in state 4.
class FailingDialogs : public TScriptedDialogService
{
public:
    bool ExecuteSave(TOpenDialog&) override { throw std::runtime_error("no dialog"); }
};

TEST_F(SavingResults, TheStateReturnsAlsoWhenTheSaveThrows)
{
    FailingDialogs failing;
    SetDialogService(&failing);
    TSaveResultsHost host = Host();
    // EXPECT rather than ASSERT, so that the next line runs even if nothing is thrown: the service
    // in use is a local object and must be replaced before it goes out of scope.
    EXPECT_THROW(SaveResultsAsAction(host), std::runtime_error);
    SetDialogService(&dialogs);
    EXPECT_EQ(uiState, 3);
    // The exception passes through the action to the caller, yet state 3 is set on the way out, so
    // the reset does not depend on a normal return.
    EXPECT_EQ(states, (std::vector<int>{4, 3}));
}

} // namespace

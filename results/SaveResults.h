#pragma once
// Saving results: the result record (one line or worksheet row per analysed picture, 83
// columns) and the detail file (one line or row per object, 36 columns), written through
// private result stores, and the three save actions of the main window.
//
// Units: with the unit switch on and a usable scale s (pixels per unit, finite and above 0)
// lengths are divided by s, areas by s² and densities multiplied by s²; otherwise s is 1 and
// the unit is "px". A selected unit line "Pixel/mm" gives "mm" in the record and the whole
// line in the detail file.
// Workbook names end in ".xlsx", text names in ".txt" (case as written); under a chosen name
// the extension decides the kind, whichever filter was chosen, and any other is refused as an
// invalid file type, with the dialog offered again.

#include "platform/core/String.h"

#include <functional>

class TAnalysisImage;
class TObjectRecordList;
class TProgressBar;
class TResult;
class TSaveDialog;

// The unit of both writers, read from the options when a write starts.
struct TSaveUnit
{
    double Scale = 1.0;
    String RecordUnit = L"px";
    String DetailUnit = L"px";
    bool On = false;
};
TSaveUnit SaveUnitFromOptions();

// The 83 columns of the record from the main store, "-1" marks and values that do not exist
// as empty fields.
void BuildResultRecord(const TResult& store, const TSaveUnit& unit, TResult& record);
// The 36 columns of one object's detail line, a measure never taken (-1) as an empty field.
void BuildDetailLine(const struct TObjectRecord& object, const String& imagePath,
                     const String& dateTime, const TSaveUnit& unit, TResult& line);

// Builds the record and writes it as a text line or a workbook row; true when it was written.
// A record that was not written leaves its reason in fault where none was shown (a text file,
// a workbook of other columns).
bool WriteResultRecord(const TResult& store, const String& fileName, bool workbook,
                       String* fault = nullptr);
// One detail line per record. Text: all lines of the save are appended in one step, or none
// (the file as it was, a new one not left behind). Workbook: one row per record, stopping at
// the first that fails. A failure is reported once, naming the file and the reason. True when
// every line was written.
bool WriteDetailedResults(const TObjectRecordList& records, const String& imagePath,
                          const String& fileName, bool workbook, TProgressBar* bar);
// True when workbooks can be written.
bool IsExcelAvailable();
// Says that the chosen file is of no type the dialog offers ("Ungültiger Dateityp", from the
// language file), naming the file and the types its filter offers.
void ShowInvalidFileType(const String& languageFilePath, const String& fileName,
                         const String& filter);
// Runs the save dialog until the name chosen is of its types (ofItsTypes) or the user cancels;
// a name of another type is refused with ShowInvalidFileType and offered again. True when a
// name was chosen.
bool ExecuteForFileType(TSaveDialog& dialog, const String& languageFilePath,
                        const std::function<bool(const String& fileName)>& ofItsTypes);

// What the save actions use of the main window.
struct TSaveResultsHost
{
    TAnalysisImage* AnalysisImage = nullptr;
    const TResult* ResultStore = nullptr;
    int* UIState = nullptr;
    bool* ExcelAvailable = nullptr;
    std::function<void()> UpdateActionStates;
    TProgressBar* ProgressBar = nullptr;
    String LanguageFilePath;
    TSaveDialog* SaveDialogResults = nullptr;
    TSaveDialog* SaveDialogDetailResult = nullptr;
};

// "Speichern": the record to the options' result file and, when asked, the detail file.
void SaveResultsAction(TSaveResultsHost& host);
// The record, or the detail file, under a name chosen in the host's dialog.
void SaveResultsAsAction(TSaveResultsHost& host);
void SaveDetailedResultsAsAction(TSaveResultsHost& host);

/*
 * Creates, opens, edits and saves xlsx workbooks through an interface shaped like a running Excel,
 * where being started is just a flag. StartExcel must come first; NewWorkbook and OpenWorkbook
 * then store a workbook in workbooks_ and hand out a plain pointer, from which GetSheet gets the
 * sheet for cell access. Those pointers end with CloseWorkbook or QuitExcel. Work that can fail
 * runs inside Guarded, so callers see a message box and then false, null or a default value in
 * place of an exception.
 */
#include "results/ExcelOLE.h"

#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/xlsx/XlsxWorkbook.h"
#include "support/Language.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace
{

void ShowError(const String& text)
{
    ShowMessageBox(text, L"Fehler", MB_OK);
}

String Quoted(const String& name)
{
    return L"\"" + name + L"\"";
}

// The operation's message with the reason the workbook layer gave, as one sentence.
String WithReason(const String& message, const String& reason)
{
    if (reason.empty())
        return message;
    const wchar_t last = reason.back();
    // Adds a full stop unless the reason already ends the sentence: "Datei fehlt" gains one,
    // "Datei fehlt!" does not.
    return message + L": " + reason + (last == L'.' || last == L'!' ? L"" : L".");
}

// The workbook layer's reason; a file the system refused is worded as the text saves word it.
String XlsxReason(const EXlsxError& failure)
{
    if (failure.SystemError() == 0)
        return failure.Message();
    return failure.Message() + L": " + FileFaultReason(failure.FileName(), failure.SystemError());
}

// Runs one operation; any failure inside shows the operation's message, with the reason when
// the workbook layer gave one, and gives false.
template <typename Operation> bool Guarded(const String& message, Operation operation)
{
    // The handlers go from the most detailed failure to the least. The last one leaves out the
    // exception's own text, so the English texts of RequireStarted and Require do not reach the
    // user. An exception of another type passes through.
    try
    {
        operation();
        return true;
    }
    catch (const EXlsxError& failure)
    {
        ShowError(WithReason(message, XlsxReason(failure)));
        return false;
    }
    catch (const Exception& failure)
    {
        ShowError(WithReason(message, failure.Message()));
        return false;
    }
    catch (const std::exception&)
    {
        ShowError(message);
        return false;
    }
}

// Throws so that the surrounding Guarded reports it; call it only inside an operation run there.
void RequireStarted(bool started)
{
    if (!started)
        throw std::logic_error("the wrapper is not started");
}

void Require(const void* reference)
{
    if (reference == nullptr)
        throw std::invalid_argument("no workbook or sheet");
}

// A save of the workbook, refused while LibreOffice holds the file open.
template <typename Save>
bool GuardedSave(TXlsxWorkbook* workbook, const String& fileName, bool started, Save save)
{
    // The order matters: the state and the pointer are checked before the lock, and save runs
    // last, so the callbacks may use the workbook without testing it again.
    return Guarded(L"Fehler beim Speichern einer Arbeitsmappe",
                   [&]
                   {
                       RequireStarted(started);
                       Require(workbook);
                       if (IsWorkbookLockedByOffice(fileName))
                           throw EXlsxError(L"Die Datei " + fileName +
                                            L" ist in einem anderen Programm geöffnet und "
                                            L"wird von ihm gesperrt");
                       save();
                   });
}

} // namespace

TExcelOLE::TExcelOLE() = default;

// Defined where XlsxWorkbook.h is included, so the stored workbooks are destroyed with their full
// type known.
TExcelOLE::~TExcelOLE() = default;

bool TExcelOLE::StartExcel(bool /*visible*/)
{
    // No process is launched and workbooks already held are kept.
    ExcelApp = true;
    return true;
}

TXlsxWorkbook* TExcelOLE::NewWorkbook(int index)
{
    TXlsxWorkbook* workbook = nullptr;
    Guarded(L"Fehler beim Oeffnen der OLE-Schnittstelle",
            [&]
            {
                RequireStarted(ExcelApp);
                workbooks_.push_back(TXlsxWorkbook::CreateNew(L"Tabelle1"));
                // The index counts from 1 over all workbooks held, the new one included. In an
                // empty wrapper 1 means the new workbook; with one already held, 1 is the older
                // and 2 the new one.
                if (index < 1 || index > static_cast<int>(workbooks_.size()))
                    throw std::out_of_range("no workbook of that index");
                workbook = workbooks_[static_cast<size_t>(index - 1)].get();
            });
    return workbook;
}

bool TExcelOLE::OpenWorkbook(const String& fileName, TXlsxWorkbook*& workbook)
{
    return Guarded(L"Fehler beim oeffnen der Arbeitsmappe " + Quoted(fileName),
                   [&]
                   {
                       RequireStarted(ExcelApp);
                       workbooks_.push_back(TXlsxWorkbook::Open(fileName));
                       // Marks the workbook opened last as the one CloseWorkbook will close. The
                       // caller's pointer is set only on success and otherwise keeps its value.
                       ExcelBooks = workbooks_.back().get();
                       workbook = ExcelBooks;
                   });
}

// The file name serves the message alone; what gets closed depends on ExcelBooks.
bool TExcelOLE::CloseWorkbook(const String& fileName)
{
    return Guarded(L"Fehler beim Schliessen der Arbeitsmappe " + Quoted(fileName),
                   [&]
                   {
                       RequireStarted(ExcelApp);
                       // With no opened workbook marked, all are dropped, which is also how those
                       // from NewWorkbook are closed. A second call after closing an opened
                       // workbook therefore clears the rest.
                       if (ExcelBooks == nullptr)
                       {
                           workbooks_.clear();
                           return;
                       }
                       std::erase_if(workbooks_,
                                     [&](const auto& book) { return book.get() == ExcelBooks; });
                       // Reset only after the removal, which compares against it; left set, it
                       // would point to a destroyed workbook.
                       ExcelBooks = nullptr;
                   });
}

TXlsxSheet* TExcelOLE::GetSheet(TXlsxWorkbook* workbook, const String& sheetName)
{
    TXlsxSheet* sheet = nullptr;
    Guarded(L"Fehler beim Ermitteln der Tabelle " + Quoted(sheetName),
            [&]
            {
                RequireStarted(ExcelApp);
                Require(workbook);
                sheet = workbook->Sheet(sheetName);
                // Turns an unknown sheet name into the same message and null result as a missing
                // workbook.
                Require(sheet);
            });
    return sheet;
}

void TExcelOLE::WriteCell(TXlsxWorkbook* workbook, const String& sheetName, int row, int column,
                          const TCellValue& value)
{
    TXlsxSheet* sheet = GetSheet(workbook, sheetName);
    // A failed lookup has already shown its message, so nothing more is reported here.
    if (sheet != nullptr)
        SetCellValue(sheet, row, column, value);
}

bool TExcelOLE::SetCellValue(TXlsxSheet* sheet, int row, int column, const TCellValue& value)
{
    return Guarded(L"Fehler beim Schreiben einer Zelle",
                   [&]
                   {
                       RequireStarted(ExcelApp);
                       Require(sheet);
                       // The last branch takes for granted that what is neither text nor integer
                       // is a double. A further alternative in TCellValue needs its own branch, or
                       // std::get throws and the write ends in an error message.
                       if (const auto* text = std::get_if<String>(&value))
                           sheet->WriteText(row, column, *text);
                       else if (const auto* whole = std::get_if<int64_t>(&value))
                           sheet->WriteInt(row, column, *whole);
                       else
                           sheet->WriteNumber(row, column, std::get<double>(value));
                   });
}

String TExcelOLE::ReadCell(TXlsxWorkbook* workbook, const String& sheetName, int row, int column)
{
    TXlsxSheet* sheet = GetSheet(workbook, sheetName);
    if (sheet == nullptr)
        return L"0";
    // Stays "0" when the read throws, so a caller cannot tell a failure from a cell holding 0.
    String text = L"0";
    Guarded(L"Fehler beim Lesen einer Zelle",
            [&] { text = sheet->ReadText(row, column, FormatSettings); });
    return text;
}

bool TExcelOLE::ReadRow(TXlsxSheet* sheet, int row, std::vector<String>& texts)
{
    return Guarded(L"Fehler beim Lesen einer Zelle",
                   [&]
                   {
                       RequireStarted(ExcelApp);
                       Require(sheet);
                       // Assigned only when the read succeeds, so after a failure the caller's
                       // list is unchanged.
                       texts = sheet->RowTexts(row, TFormatSettings::Invariant());
                   });
}

bool TExcelOLE::SaveWorkbookAs(TXlsxWorkbook* workbook, const String& fileName, bool /*alerts*/)
{
    return GuardedSave(workbook, fileName, ExcelApp, [&] { workbook->SaveAs(fileName); });
}

TExcelOLE::TSaveOutcome TExcelOLE::SaveHeldWorkbook(TXlsxWorkbook* workbook, const String& fileName,
                                                    TFileHold& hold, const TFileStamp& read)
{
    bool changed = false;
    const bool saved = GuardedSave(workbook, fileName, ExcelApp,
                                   [&]
                                   {
                                       try
                                       {
                                           workbook->SaveAs(fileName, hold, read);
                                       }
                                       catch (const EXlsxError& failure)
                                       {
                                           // ESTALE is singled out as the sign of a changed file
                                           // and swallowed here, so Guarded shows no message and
                                           // the caller decides what to do. Other failures are
                                           // thrown on, reported there and end as Failed.
                                           changed = failure.SystemError() == ESTALE;
                                           if (!changed)
                                               throw;
                                       }
                                   });
    // Tested before saved, which is true in this case as well because the exception was swallowed.
    if (changed)
        return TSaveOutcome::Changed;
    return saved ? TSaveOutcome::Saved : TSaveOutcome::Failed;
}

// Destroys every workbook without saving, so save first. A second call in a row fails the started
// check and shows the message.
void TExcelOLE::QuitExcel()
{
    Guarded(L"Fehler beim Beenden von Excel",
            [&]
            {
                RequireStarted(ExcelApp);
                workbooks_.clear();
                ExcelBooks = nullptr;
                ExcelApp = false;
            });
}

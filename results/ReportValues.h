#pragma once
// The named values of one HTML report, collected from the result store, the grids and a few
// facts of the running program, in the order the report's template keys list them: program,
// pictures, version, stamps, file and options names, digests, histogram captions, counts and
// areas, mean, median and SD of the 22 features, the picture URLs and the results mark-up.
//
// Values are plain text (the template escapes them once). A value the store does not hold, or
// holds empty, is "-"; so is an SD over fewer than two objects and an SD of -1 (not computed).
// With no object every count and area is "0" and every feature value "-".

#include "platform/core/SysUtils.h"

class TDataFrame;
class TResult;
class TStrings;
struct TObjectRecordList;
struct TResultGridViews;

// The unit of a report and its pixels per unit.
struct TReportUnit
{
    String Unit = L"px";
    double Scale = 1.0;
};

// With the unit option on: the selected unit line without its first six characters
// ("Pixel/mm" gives "mm") and the options' scale; otherwise, or without a usable line or a
// positive scale, "px" and 1.
TReportUnit ReportUnitFromOptions();

// What the report takes besides the store and the grids.
struct TReportFacts
{
    String Program = L"Vendrix";
    String Version;
    // The analysed picture and the current options file.
    String ImagePath;
    String OptionsFile;
    // The histogram's axis captions.
    String XLabel;
    String YLabel;
    TReportUnit Unit;
    // The line of the statistic beside the mean: 0 SD, 1 median.
    int StatisticLine = 0;
    // The kept picture copies beside the report.
    String Image1;
    String Image2;
    String Histogram;
    TFormatSettings Format = FormatSettings;
};

// Appends the report's pairs to the list: the values above, then "Image1Url", "Image2Url",
// "HistogramUrl" and "ResultsRows" (the general table, then the per-feature table on a page of
// its own).
void FillReportValues(TStrings& list, const TResultGridViews& views, const TReportFacts& facts);

// The report's per-object table: the columns "DateTime", "FileName", "FilePath", "Status", "X",
// "Y", "Unit" and the 22 features (areas / scale², lengths / scale), one row per included
// object found by the analysis (status 4, or 9 when it was not added by hand). The caller owns
// the table.
TDataFrame* NewObjectDataFrame(const TObjectRecordList& records, const TResult& store,
                               const String& imagePath, const String& unit, double scale);

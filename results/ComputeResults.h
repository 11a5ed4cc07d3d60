#pragma once
// The result computation after an analysis or a manual correction: the measured records become
// named results in the store (file and time stamp, unit, general values, three SHA-256
// digests, per-feature mean, SD and median with unit-converted variants), and the display items
// get their grid rows, units and decimals. The options are read from FormOptions.
//
// The store must hold the grid layout first (BuildResultGridLayout): its 14 global items and
// the Mean/SD items of the checked features keep their places, every other key is appended at
// its first write. That order is what the result digest hashes. Features without a statistic
// (no included object that was found by the analysis) store nothing, so their fields stay
// empty.

#include "platform/core/SysUtils.h"
#include "results/GridResult.h"

class TResult;
struct TObjectRecordList;

// Value and, with units, value converted by the scale (pixels per unit): "Area" and
// "ObjectArea" / scale², "Density" × scale², any other name / scale.
void SetGeneralResult(TResult& store, const String& name, double value, bool useUnits,
                      double scale);
// Nothing when ok is false; else Mean, SD and Median and, with units, their "Unit" variants
// divided by scale² for "Size" and by scale otherwise (an SD of exactly -1.0 stays -1.0).
void SetFeatureStatistics(TResult& store, const String& name, double mean, double sd, double median,
                          bool withUnits, double scale, bool ok);

// "SHAResult" over the texts of every item in store order but "Date" and "Time", each as
// Windows-1252 bytes, concatenated.
String ResultDigest(const TResult& store);

// Steps 2 to 10 of the computation: stamps, unit, general values, counts, digests of the
// picture file, of the options and of the results, and the feature statistics.
void FillResultStore(TResult& store, const TObjectRecordList& records, TDateTime now);

// The display settings of the computed items (units, decimals, grid rows of the checked
// features) and their texts in both grids' rows; the object grid's rows are rebuilt for the
// checked features of the options' check list, in its order. Then both grids' column widths.
void FormatComputedResults(const TResultGridViews& views);

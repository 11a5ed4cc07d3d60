#pragma once
// One measured object (TObjectRecord), its status codes, and the owned list of the records of
// one analysed picture (TObjectRecordList) with its counts (ObjectRecord.cpp) and its
// per-feature ranges and statistics (RecordStatistics.cpp).
//
// Included objects are those whose Status is 4 (osAuto) or 9 (osManualIncl); nothing else
// counts. Hand-made objects (OrigStatus 9) count in the counts but their measurements stay out
// of the summed size and of the statistics; only MinMaxSize takes them.

#include "platform/core/Classes.h"
#include "platform/core/String.h"

#include <array>
#include <cstdint>

class TAnalysisData;

// Codes of TObjectRecord::Status, OrigStatus and ManualStatus (3 is unused).
enum TObjectStatus : int32_t
{
    osEdge = 1,
    osForm = 2,
    osAuto = 4,
    osUnclassified = 5,
    osSize = 6,
    osPlasma = 7,
    osManualExcl = 8,
    osManualIncl = 9,
    osRestore = 10,
    osOutlier = 11,
    osBrightness = 12,
    osHold = 13,
};

// The name written for a status ("Edge", "Auto", ...); the empty text for 3, 5 and unknown codes.
String ObjectStatusName(int32_t status);

struct TObjectRecord;

// One measure of a record: the name of its field and the field.
template <class T> struct TRecordMeasure
{
    const wchar_t* Name;
    T TObjectRecord::*Field;
};

// A plain record; every measurement is -1.0 until the analysis sets it.
struct TObjectRecord
{
    TObjectRecord() = default;
    TObjectRecord(const TObjectRecord&) = delete;
    TObjectRecord& operator=(const TObjectRecord&) = delete;
    // Destroys Data.
    ~TObjectRecord();

    // Status := OrigStatus.
    void RestoreStatus();
    // Status 4 or 9: the object counts.
    bool IsIncluded() const { return Status == osAuto || Status == osManualIncl; }
    // Added by hand (OrigStatus 9): nothing of it is measured.
    bool IsHandMade() const { return OrigStatus == osManualIncl; }
    // Included and not added by hand: its measurements enter sums and statistics.
    bool IsMeasuredIncluded() const { return IsIncluded() && !IsHandMade(); }

    // Every measure once: the single-precision ones (centroid, form factor, brightness), and
    // the double ones in the order in which the analysis measures them.
    static const std::array<TRecordMeasure<float>, 4> FloatMeasures;
    static const std::array<TRecordMeasure<double>, 21> DoubleMeasures;

    uint8_t ManualChanged = 0;
    uint8_t TouchesBorder = 0;
    // The object's pixel data at its offset in the picture; owned.
    TAnalysisData* Data = nullptr;
    int32_t Status = osUnclassified;
    int32_t OrigStatus = -1;
    // Working status of the manual selection, which writes it before reading it.
    int32_t ManualStatus = -1;
    double Size = -1.0;
    float FormFactor = -1.0f;
    float Brightness = -1.0f;
    float X = -1.0f;
    float Y = -1.0f;
    int32_t ID = -1;
    double DiamFeretMin = -1.0;
    double DiamFeretMax = -1.0;
    double DiamFeretRatio = -1.0;
    double Perimeter = -1.0;
    double RadiusOuterCircle = -1.0;
    double RadiusInnerCircle = -1.0;
    double RadiiRatio = -1.0;
    double CircleDiameterFromArea = -1.0;
    double CircleDiameterFromPerimeter = -1.0;
    double WadellCircularityShapeRatio = -1.0;
    double AreaRootToPerimeterDiameter = -1.0;
    double DegreeOfCircularity = -1.0;
    double HortonCompactnessFactor = -1.0;
    double TickelRatio = -1.0;
    double PentlandProjectionSphericityRatio = -1.0;
    double ModificationRatio = -1.0;
    double ExtentRatio = -1.0;
    double ConvexityRatio = -1.0;
    double RugosityCoefficient = -1.0;
    double Solidity = -1.0;
};

// RadiusOuterCircle := radius of the circle around the centres of the object's mask pixels
// + 0.5. Leaves it at -1.0 for a record without data or without mask pixels.
void CalcRadiusOuterCircle(TObjectRecord* record);

struct TObjectRecordList
{
    TObjectRecordList() = default;
    TObjectRecordList(const TObjectRecordList&) = delete;
    TObjectRecordList& operator=(const TObjectRecordList&) = delete;

    // ---- records and counts (ObjectRecord.cpp) ----
    // Appends a record that owns data (from this call on, also when it throws): finds the
    // contour, sets Brightness to the mean of the mask pixels (-1 without any) and Status.
    TObjectRecord* AddRecord(TAnalysisData* data, int status);
    // The record at index; EListError for a bad one.
    TObjectRecord* Record(int index) const { return Items.Items(index); }

    int CountIncluded() const;
    // CountIncluded / RegionArea; -1.0 when RegionArea is below 1.
    double Density() const;
    int CountManualIncluded() const;
    int CountManualExcluded() const;
    // Sum of Size over the included records that were not added by hand.
    double TotalIncludedSize() const;
    // Share in percent of the included records that touch the border; 0.0 without any.
    double EdgePercent() const;
    void CopyStatusToOrig();

    // ---- ranges and statistics (RecordStatistics.cpp) ----
    // Range family: min := 1e37, max := -1e37, then the smallest and largest value of the
    // counted records; false when none counts. Statistics family: mean, sample deviation
    // (-1.0 for one value) and median of the counted records; false, outputs untouched, when
    // none counts. Counted: included and not hand-made; MinMaxSize takes hand-made ones too.
    bool MinMaxSize(double& min, double& max) const;
    bool MinMaxPerimeter(double& min, double& max) const;
    bool MinMaxDiamFeretMin(double& min, double& max) const;
    bool MinMaxDiamFeretMax(double& min, double& max) const;
    bool MinMaxDiamFeretRatio(double& min, double& max) const;
    bool MinMaxBrightness(double& min, double& max) const;
    bool MinMaxFormFactor(double& min, double& max) const;
    bool MinMaxRadiusInnerCircle(double& min, double& max) const;
    bool MinMaxRadiusOuterCircle(double& min, double& max) const;
    bool MinMaxRadiiRatio(double& min, double& max) const;
    bool MinMaxCircleDiameterFromArea(double& min, double& max) const;
    bool MinMaxCircleDiameterFromPerimeter(double& min, double& max) const;
    bool MinMaxWadellCircularityShapeRatio(double& min, double& max) const;
    bool MinMaxDegreeOfCircularity(double& min, double& max) const;
    bool MinMaxHortonCompactnessFactor(double& min, double& max) const;
    bool MinMaxTickelRatio(double& min, double& max) const;
    bool MinMaxPentlandProjectionSphericityRatio(double& min, double& max) const;
    bool MinMaxModificationRatio(double& min, double& max) const;
    bool MinMaxExtentRatio(double& min, double& max) const;
    bool MinMaxConvexityRatio(double& min, double& max) const;
    bool MinMaxRugosityCoefficient(double& min, double& max) const;
    bool MinMaxSolidity(double& min, double& max) const;
    bool MinMaxAreaRootToPerimeterDiameter(double& min, double& max) const;

    bool StatsSize(double& mean, double& sd, double& median) const;
    bool StatsPerimeter(double& mean, double& sd, double& median) const;
    bool StatsDiamFeretMin(double& mean, double& sd, double& median) const;
    bool StatsDiamFeretMax(double& mean, double& sd, double& median) const;
    bool StatsDiamFeretRatio(double& mean, double& sd, double& median) const;
    bool StatsBrightness(double& mean, double& sd, double& median) const;
    bool StatsFormFactor(double& mean, double& sd, double& median) const;
    bool StatsRadiusInnerCircle(double& mean, double& sd, double& median) const;
    bool StatsRadiusOuterCircle(double& mean, double& sd, double& median) const;
    bool StatsRadiiRatio(double& mean, double& sd, double& median) const;
    bool StatsCircleDiameterFromArea(double& mean, double& sd, double& median) const;
    bool StatsCircleDiameterFromPerimeter(double& mean, double& sd, double& median) const;
    bool StatsWadellCircularityShapeRatio(double& mean, double& sd, double& median) const;
    bool StatsDegreeOfCircularity(double& mean, double& sd, double& median) const;
    bool StatsHortonCompactnessFactor(double& mean, double& sd, double& median) const;
    bool StatsTickelRatio(double& mean, double& sd, double& median) const;
    bool StatsPentlandProjectionSphericityRatio(double& mean, double& sd, double& median) const;
    bool StatsModificationRatio(double& mean, double& sd, double& median) const;
    bool StatsExtentRatio(double& mean, double& sd, double& median) const;
    bool StatsConvexityRatio(double& mean, double& sd, double& median) const;
    bool StatsRugosityCoefficient(double& mean, double& sd, double& median) const;
    bool StatsSolidity(double& mean, double& sd, double& median) const;
    bool StatsAreaRootToPerimeterDiameter(double& mean, double& sd, double& median) const;

    // Sorts the count values ascending in place and returns the middle one (the mean of the
    // two middle ones for an even count). Below one value it shows an internal-error message
    // and returns 0.0.
    static double GetMedian(double* values, int count);
    // Quicksort of the positions lowest .. highest (both included), every exchange applied to
    // indices too; not stable.
    static void QuickSortWithIndex(double* values, int* indices, int count, int lowest,
                                   int highest);
    static void QuickSortWithIndex(double* values, int* indices, int count);

    // The records in the order added; destroying one destroys its data.
    TObjectList<TObjectRecord> Items;
    // Pixel count of the analysis region; 0 until the analysis sets it.
    int32_t RegionArea = 0;
};

// Mean and sample deviation (-1.0 for one value) of n values; false, outputs untouched, for
// n below 1.
bool MeanAndStdDevOfArray(const double* values, int n, double& mean, double& sd);
// The same quicksort on floats, and the median of n >= 1 floats (sorted in place); a count
// below 1 gives 0.
void QuickSortFloats(float* values, int n, int lowest, int highest);
void SortFloats(float* values, int n);
float MedianOfFloats(float* values, int n);

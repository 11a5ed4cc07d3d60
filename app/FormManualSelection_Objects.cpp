// The detail window's work on objects: the clicks that include, exclude, restore, add and hold
// them, and the grid with the measures of the object under the mouse or of the held one.

#include "analysis/AnalysisImage.h"
#include "app/FormMain.h"
#include "app/FormManualSelection.h"
#include "options/FormOptions.h"
#include "platform/core/SysUtils.h"
#include "results/ResultFeatures.h"
#include "results/ResultStore.h"
#include "support/KvUtil_Ini.h"

#include <cmath>
#include <initializer_list>

namespace
{
// Radius of a hand-made object: a filled circle of 29 pixels in a 7 x 7 square.
constexpr int HandMadeRadius = 3;

// The unit of length of the results: "mm" of "Pixel/mm". Without units, without a chosen unit
// or without a usable scale the measures stay in pixels, "px".
String LengthUnit()
{
    // The scale and unit live in the options dialog and are read on each call, so a change there
    // takes effect with the next object shown.
    const TComboBox* units = FormOptions->ComboBoxMeasureUnit;
    const int index = units->ItemIndex();
    const double scale = FormOptions->Scale();
    // Written as !(scale > 0.0), the test rejects NaN along with zero and negative scales;
    // isfinite then rejects infinity.
    if (!FormOptions->CheckBoxUseUnit->Checked() || !(scale > 0.0) || !std::isfinite(scale) ||
        index < 0 || index >= units->Items()->Count())
        return L"px";
    // Copy counts from 1 and "Pixel/" has six characters, so the unit starts at the seventh:
    // "Pixel/mm" gives "mm", and a shorter rest such as "m" is returned as it is.
    return Copy(units->Items()->Strings(index), 7, 2);
}

// Pixels per unit of length, by which measures are divided. It asks LengthUnit instead of testing
// the scale again, so a measure labelled "px" is always divided by 1.0.
double UnitScale()
{
    return LengthUnit() == L"px" ? 1.0 : FormOptions->Scale();
}

// A dimension of "0" has no unit and "2" gets the square sign, so "mm" becomes "mm²". In pixels an
// area keeps the plain "px".
String UnitOfDimension(const String& dimension, const String& unit)
{
    if (dimension == L"0")
        return String();
    if (dimension == L"2" && unit != L"px")
        return unit + L"\u00b2";
    return unit;
}

// The first item of the store under one of the names.
TResultItem* FindFirst(const TResult& store, std::initializer_list<String> names)
{
    // The order of the names is the order of preference: a later name counts only when the earlier
    // ones are not in the store.
    for (const String& name : names)
        if (TResultItem* item = store.Find(name))
            return item;
    return nullptr;
}
} // namespace

void TFormManualSelection::ImageManuellMouseMove(TObject* /*Sender*/, TShiftState /*Shift*/, int X,
                                                 int Y)
{
    TAnalysisImage* analysis = Analysis();
    if (!analysis)
        return;
    const TPoint p = PicturePoint(X, Y);
    // Null over empty ground, which ShowObjectParameters turns into a grid without values.
    CurrentRecord = analysis->FindObjectAt(p.x, p.y);
    const int view = RadioGroupView->ItemIndex();
    if (view == ViewMarked || view == ViewGreyMarked)
        ImageManuell->SetCursor(CurrentRecord ? crHandPoint : crDefault);
    // During a hold this call returns at once, so the grid keeps the held object's measures while
    // the mouse moves on.
    ShowObjectParameters(CurrentRecord);
}

void TFormManualSelection::ImageManuellMouseUp(TObject* /*Sender*/, TMouseButton /*Button*/,
                                               TShiftState /*Shift*/, int X, int Y)
{
    TAnalysisImage* analysis = Analysis();
    const int view = RadioGroupView->ItemIndex();
    // A zoom of 0 % shows no picture to click on.
    if (!analysis || view == ViewPlain || view == ViewGreyPlain || DetailZoom <= 0.0)
        return;
    const TPoint p = PicturePoint(X, Y);
    CurrentRecord = analysis->FindObjectAt(p.x, p.y);
    const int mode = RadioGroupObject->ItemIndex();
    if (mode == ModeInclExcl || mode == ModeReset)
    {
        TObjectRecord* record = CurrentRecord;
        // The default covers empty ground and objects whose status is neither osAuto nor
        // osManualIncl. An osAuto object is excluded instead, and a second click on an included
        // one restores it.
        int code = osManualIncl;
        if (record && record->ManualStatus == osAuto)
            code = osManualExcl;
        else if (record && record->ManualStatus == osManualIncl)
            code = osRestore;
        else if (!record)
            record = AddHandMadeObject(X, Y);
        // A change can destroy the record, so the local pointer must not be read after this call.
        analysis->ChangeObjectState(record, mode == ModeReset ? int(osRestore) : code, 0);
    }
    else if (mode == ModeInfo && CurrentRecord)
    {
        // Kept: an Info click on another object while one is held only releases the held one.
        if (HeldRecord && HeldRecord != CurrentRecord)
            ReleaseHeld(osRestore);
        else if (CurrentRecord->ManualStatus == osHold)
            ReleaseHeld(osRestore);
        else if (CurrentRecord->ManualStatus == osAuto)
        {
            // HeldRecord is set before the state change, because the next Info click compares
            // against it to decide whether to release.
            HeldRecord = CurrentRecord;
            analysis->ChangeObjectState(CurrentRecord, osHold, 0);
            ShowDetailView();
            ShowObjectParameters(CurrentRecord);
            // Set only after the measures are shown: ShowObjectParameters does nothing while
            // HoldActive is true, so setting it earlier would leave the grid without the held
            // object.
            HoldActive = true;
        }
    }
    ShowDetailView();
    // The pointer may not have moved since the window opened: the click shows what it hit.
    ShowObjectParameters(CurrentRecord);
}

TObjectRecord* TFormManualSelection::AddHandMadeObject(int X, int Y)
{
    const int side = 2 * HandMadeRadius + 1;
    auto* data = new TAnalysisData(side, side);
    // The square's corner lies one radius before the picture point, which puts the click at its
    // centre: X = 100 at zoom 2.0 gives 50 - 3 = 47, covering 47 to 53. The caller has already
    // ruled out a zoom of zero.
    data->X0 = static_cast<int>(X / DetailZoom - HandMadeRadius);
    data->Y0 = static_cast<int>(Y / DetailZoom - HandMadeRadius);
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
        {
            const int di = i - HandMadeRadius;
            const int dj = j - HandMadeRadius;
            // With the limit 3 * 3 = 9 the seven lines of the mask hold 1, 5, 5, 7, 5, 5 and 1
            // pixels, 29 in all.
            data->Mask[i][j] = di * di + dj * dj <= HandMadeRadius * HandMadeRadius ? 1 : 0;
        }
    TObjectRecord* record = Analysis()->Records->AddRecord(data, osAuto);
    // This status marks the object as hand-made; ShowObjectParameters tests it and leaves the grid
    // unchanged for such objects.
    record->OrigStatus = osManualIncl;
    addedNow_.push_back(record);
    return record;
}

void TFormManualSelection::ShowObjectParameters(TObjectRecord* record)
{
    if (HoldActive || (record && record->OrigStatus == osManualIncl))
        return;
    TResult store;
    if (!record)
    {
        // Each feature gets an empty item, because ShowObjectStatistics skips features it cannot
        // find and their rows would lose their labels.
        for (const TResultFeature& feature : ResultFeatures)
            store.AddString(feature.Name, String());
        ShowObjectStatistics(store);
        return;
    }
    // The three Feret diameters are written into the record here, so this must come before the
    // loop that reads the features from it.
    const double s = UnitScale();
    if (record->Data)
        record->Data->CalcFeretDiameters(90, record->DiamFeretMin, record->DiamFeretMax,
                                         record->DiamFeretRatio);
    for (const TResultFeature& feature : ResultFeatures)
    {
        const double value = feature.Value(*record);
        // The scale is applied once per dimension: at 4 pixels per mm a length of 20 becomes 5 mm
        // and an area of 160 becomes 160 / 16 = 10 mm². Dimension 0 divides by 1.
        store.AddDouble(feature.Name, value / std::pow(s, feature.Dimension));
    }
    ShowObjectStatistics(store);
}

void TFormManualSelection::ShowObjectStatistics(TResult& store)
{
    const TCheckListBox* list = FormOptions->CheckListResults;
    int checked = 0;
    for (int i = 0; i < list->Count(); ++i)
        checked += list->Checked(i) ? 1 : 0;
    // The rows are rebuilt on each call, one for each grid row, so that the drawing code can index
    // DetailRows by grid row.
    FreeDetailRows();
    ManualDrawGrid->SetRowCount(1 + checked);
    for (int i = 0; i < ManualDrawGrid->RowCount(); ++i)
        DetailRows.push_back(NewMainGridRow());
    DetailRows[0]->IsHeader = true;
    DetailRows[0]->Label = IniReadString(L"FormMain.ResObjectsSingle.Caption", L"FormMain",
                                         FormMain->LanguageFilePath, L"");

    const bool units = FormOptions->CheckBoxUseUnit->Checked();
    const String unit = LengthUnit();
    int row = 1;
    for (int i = 0; i < list->Count(); ++i)
    {
        const auto* feature =
            dynamic_cast<const TCheckListBoxResultItem*>(list->Items()->Objects(i));
        if (!list->Checked(i) || !feature)
            continue;
        const String& name = feature->FeatureName;
        // With units on, the names with a suffix win and the plain name is the last resort;
        // without units the plain name comes first.
        TResultItem* value = units ? FindFirst(store, {name + L"MeanUnit", name + L"Mean", name})
                                   : FindFirst(store, {name, name + L"Mean"});
        if (!value)
            continue;
        TResultItem* sd = units ? FindFirst(store, {name + L"SDUnit", name + L"SD"})
                                : FindFirst(store, {name + L"SD"});
        // Mean and standard deviation share one grid row and are told apart by IsSD. The deviation
        // may be missing.
        for (TResultItem* item : {value, sd})
        {
            if (!item)
                continue;
            item->GridRow = row;
            item->Unit = UnitOfDimension(feature->Dimension, unit);
            item->Caption = feature->Caption;
            item->Decimals = 2;
            item->IsSD = item == sd;
            FormatResultGridRow(*item, DetailRows);
        }
        // Only a feature with a value uses up a row, so skipped features leave their unfilled rows
        // at the bottom and not in between.
        ++row;
    }
    // The column widths come first, since the panel is then widened to fit the grid.
    SetDetailGridColumnWidths(*ManualDrawGrid, DetailRows);
    FitRightPanelToGrid();
    ManualDrawGrid->Invalidate();
}

void TFormManualSelection::ManualDrawGridDrawCell(TObject* /*Sender*/, int ACol, int ARow,
                                                  TRect Rect, TGridDrawState /*State*/)
{
    // The grid may be painted before any rows exist.
    if (DetailRows.empty())
        return;
    DetailDrawGridDrawCell(*ManualDrawGrid, DetailRows, ACol, ARow, Rect);
}

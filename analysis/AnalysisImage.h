#pragma once
// TAnalysisImage, the picture under analysis: a picture holder whose construction reads the
// picture's chosen colour channel into grey working data (WorkData), keeps a copy of it whose
// mask becomes the analysis region (RegionData), and holds the objects found and the record
// list of the measured objects. Pixel data passes between the picture and a TAnalysisData
// through the holder's Backup stream, as the bytes of a BMP file image.
// The options are read from FormOptions, which must exist.

#include "analysis/AnalysisData.h"
#include "analysis/ObjectRecord.h"
#include "analysis/VxImage.h"
#include "platform/core/Classes.h"

#include <functional>
#include <memory>

class TBitmap;
class TQROIL;
class TImage;

class TAnalysisImage : public TVxImage
{
public:
    // Loads the file into the owner as a 24-bit bitmap, reads WorkData from it (the owner then
    // shows the grey working picture) and copies it into RegionData. A picture that cannot be
    // read as 24- or 32-bit data is a failed load: LoadFailed, WorkData all zero.
    // Memory that runs out on the way is reported as a picture too large (ShowPictureTooLarge)
    // and makes a failed load.
    TAnalysisImage(TImage* owner, int kind, const String& fileName);
    ~TAnalysisImage() override;

    // Object marks, hit test and manual changes.
    // Contour and skeleton points lie at picture position (X0 + x, Y0 + y) of their data. The
    // owner control is hidden while the drawing operations that say so run, so that it does
    // not repaint per pixel.

    // The manual selection dialog's detail view while it exists (the dialog sets and clears
    // it); DrawObjectMarks colours by ManualStatus on this view, by Status on any other.
    static inline TVxImage* DetailView = nullptr;
    // Called with a record just before a manual change destroys it, so that whoever points at
    // it (the detail window's current and held record) lets go.
    static inline std::function<void(const TObjectRecord*)> OnRecordRemoved;

    // Marks every contour point with view->MarkPixel(single); owner hidden.
    void DrawContour(const TAnalysisData* data, TColor color, TVxImage* view, bool single) const;
    // A square of side 2h + 1 (h = size / 2, at least 1) of blocks around every contour point.
    void DrawThickContour(const TAnalysisData* data, TColor color, TVxImage* view, int size) const;
    void DrawSkeleton(const TAnalysisData* data, TColor color, TVxImage* view) const;
    // The contours / skeletons of a list of TAnalysisData, merged at picture size first.
    void DrawListContours(const TAnalysisDataList* list, TColor color, TVxImage* view,
                          bool single) const;
    void DrawListSkeletons(const TAnalysisDataList* list, TColor color, TVxImage* view) const;
    // Contour points 0-14 of every 30 drawn, 15-29 skipped.
    void DrawDashedContour(const TAnalysisData* data, TColor color, TVxImage* view,
                           bool single) const;
    // Every record's contour in the colour of its status; a status without a colour takes the
    // colour of the record drawn before it (ColorAutoExcl for the first).
    void DrawObjectMarks(TVxImage* view) const;
    // The contours of the included records (Status 4 or 9) in ColorAutoIncl.
    void DrawIncludedContours(TVxImage* view) const;
    // The first record in list order whose mask is set at picture position (x, y), or null.
    TObjectRecord* FindObjectAt(int x, int y) const;
    // The manual include (9), exclude (8), auto (4), hold (13) and restore (10) actions on one
    // record (scope 0) or on a group of records (scopes 1-8); works on ManualStatus and
    // ManualChanged. Excluding or restoring a hand-made record (OrigStatus 9) destroys it, as
    // does restoring every record (scope 8). Code -1 and scopes outside 0..8 do nothing.
    void ChangeObjectState(TObjectRecord* record, int code, int scope);
    // ManualStatus := code (ManualChanged 1), or OrigStatus for code 10 (ManualChanged 0).
    static void SetObjectState(TObjectRecord* record, int code);
    // A copy of the region's mask at (b, b) in a zeroed region b pixels larger on every side,
    // offset 0. Raises EInvalidOperation for a negative b.
    static std::unique_ptr<TQROIL> PadMask(const TQROIL* region, int b);
    // target's mask (x, y) := padded's mask (x + b, y + b), 0 where that lies outside padded.
    static void UnpadMask(const TQROIL* padded, TQROIL* target, int b);
    // Hands the text to the main window's status hook, when there is a main window.
    static void ShowAnalysisStatus(const String& text);

    // Grey values of the chosen channel (inverted under CheckBoxInvertImage) from the BMP in
    // Backup into data of picture size, rows flipped; the whole mask becomes 1. False, with a
    // message, for fewer than 3 bytes per pixel, a data size other than the picture's, or
    // pixels missing from the stream (those are skipped).
    bool LoadDataFromBitmap(TAnalysisData* data);
    // Paints data into the owner's picture at its offset: mask-1 pixels in its value, other
    // pixels of its rectangle in the background colour when background is set.
    void ShowData(const TAnalysisData* data, bool background);
    // Paints every TAnalysisData of the list at once.
    void ShowObjects(const TAnalysisDataList* list, bool background);
    // Grey values from a bitmap's top-down scan lines into data of picture size; reports
    // progress in slot 3 and stops when QStatus answers abort.
    void BitmapToData(TBitmap* bitmap, TAnalysisData* data);
    // Mask-1 pixels of data into a pf24bit bitmap (nothing for any other bitmap), after a
    // background fill when background is set.
    void DataToBitmap(TBitmap* bitmap, const TAnalysisData* data, bool background);
    // Fills the bitmap with the background colour; failures raise Exception.
    void DrawBackground(TBitmap* bitmap);

    // The analysis pipeline.
    // Background correction, filters, threshold, artefact pre-pass, labelling, separation,
    // one record per object, measuring and classification, on WorkData and RegionData; reads
    // the options from FormOptions, reports progress 5..89 to the main window and returns at
    // once, keeping what was done, when AnalysisAbortFlag is set at one of its pump points.
    void Analyse();
    // With StepView: paints WorkData and the record marks, and with StepWise asks OK/Cancel
    // with the caption; anything but OK sets AnalysisAbortFlag.
    void ShowStep(const String& caption);

private:
    // Steps of Analyse; false when the run ends there (abort, or a threshold text that is no
    // number).
    bool CorrectBackgroundAndFilter();
    bool RemoveArtefacts(int automatic);
    bool SeparateObjects(int level);
    void CreateRecords();
    bool MeasureRecords();
    void ClassifyRecords();

public:
    // 0 grey, 1 red, 2 green, 3 blue; copied from the options at construction.
    int ColorChannel = 0;
    // The objects of the last labelling or separation.
    std::unique_ptr<TAnalysisDataList> Objects = std::make_unique<TAnalysisDataList>();
    std::unique_ptr<TAnalysisData> WorkData;
    std::unique_ptr<TAnalysisData> RegionData;
    std::unique_ptr<TObjectRecordList> Records = std::make_unique<TObjectRecordList>();
    // When set, the pipeline shows every intermediate step in this control.
    TImage* StepView = nullptr;
    // With StepView: ask OK/Cancel after every shown step.
    bool StepWise = false;

private:
    // Finishes painting straight into the owner's bitmap as its snapshot's round trip would.
    void PaintedInPlace(TBitmap& bitmap);
    // WorkData from the loaded picture (all zero after a failed load), RegionData its copy.
    void ReadWorkData();
};

// Runs image.Analyse(); memory that runs out is reported as a picture too large for it, stops
// the run as an abort would (AnalysisAbortFlag) and gives false.
bool AnalyseWithinMemory(TAnalysisImage& image);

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

#include <memory>

class TBitmap;
class TImage;

class TAnalysisImage : public TVxImage
{
public:
    // Loads the file into the owner as a 24-bit bitmap, reads WorkData from it (the owner then
    // shows the grey working picture) and copies it into RegionData. A picture that cannot be
    // read as 24- or 32-bit data is a failed load: LoadFailed, WorkData all zero.
    TAnalysisImage(TImage* owner, int kind, const String& fileName);
    ~TAnalysisImage() override;

    // Grey values of the chosen channel (inverted under CheckBoxInvertImage) from the BMP in
    // Backup into data of picture size, rows flipped; the whole mask becomes 1. False, with a
    // message, for fewer than 3 bytes per pixel, a data size other than the picture's, or
    // pixels missing from the stream (those are skipped).
    bool LoadDataFromBitmap(TAnalysisData* data);
    // Paints data into the owner's picture at its offset: mask-1 pixels in its value, other
    // pixels of its rectangle in the background colour when background is set.
    void ShowData(const TAnalysisData* data, bool background);
    // Paints every TAnalysisData of the list at once.
    void ShowObjects(const TList* list, bool background);
    // Grey values from a bitmap's top-down scan lines into data of picture size; reports
    // progress in slot 3 and stops when QStatus answers abort.
    void BitmapToData(TBitmap* bitmap, TAnalysisData* data);
    // Mask-1 pixels of data into a pf24bit bitmap (nothing for any other bitmap), after a
    // background fill when background is set.
    void DataToBitmap(TBitmap* bitmap, const TAnalysisData* data, bool background);
    // Fills the bitmap with the background colour; failures raise Exception.
    void DrawBackground(TBitmap* bitmap);

    // 0 grey, 1 red, 2 green, 3 blue; copied from the options at construction.
    int ColorChannel = 0;
    // TAnalysisData* items, owned.
    std::unique_ptr<TList> Objects = std::make_unique<TList>();
    std::unique_ptr<TAnalysisData> WorkData;
    std::unique_ptr<TAnalysisData> RegionData;
    std::unique_ptr<TObjectRecordList> Records = std::make_unique<TObjectRecordList>();
    // When set, the pipeline shows every intermediate step in this control.
    TImage* StepView = nullptr;
    // With StepView: ask OK/Cancel after every shown step.
    bool StepWise = false;

private:
    void FreeObjects();
};

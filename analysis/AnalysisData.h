#pragma once
// TAnalysisData: the working pixel data of a whole picture or of one object — TVxImageData
// with hole filling, the Feret diameters and the analysis-region mask of the options.

#include "analysis/VxImageData.h"
#include "platform/core/Types.h"

#include <memory>

class TAnalysisData : public TVxImageData
{
public:
    // Both planes zero, offset (0, 0), no tables.
    TAnalysisData(int width, int height);
    // Deep copy of planes, offset, contour, skeleton and mean; no tables.
    explicit TAnalysisData(const TVxImageData* source);
    ~TAnalysisData() override;

    // Sets every background area of the mask that is not 8-connected to the outside. The
    // one-pixel frame of the mask is cleared first and stays cleared.
    void FillHoles();
    // Smallest and largest caliper width of the contour over 2 x N directions in a half turn,
    // and their ratio (min / max). Without contour points all three are -1.0. Always true.
    bool CalcFeretDiameters(int N, double& min, double& max, double& ratio);
    // Builds the cosine and sine tables of N angles over a quarter turn and keeps them.
    bool InitFeretTables(int N);
    // Clears the mask outside the analysis region of the options, then finds the contour.
    void ApplyAnalysisRegion();
    // The rectangle the exclusion margins of the options leave: where the analysis region cuts
    // an object off (with the inclusion circle, also along its arc).
    TRect AnalysisFrame() const;

    // The tables while InitFeretTables' result is kept, else null.
    const double* CosineTable() const { return cosineTable_.get(); }
    const double* SineTable() const { return sineTable_.get(); }

private:
    std::unique_ptr<double[]> cosineTable_;
    std::unique_ptr<double[]> sineTable_;
};

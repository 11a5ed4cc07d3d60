#pragma once
// TCalcGeneralCircumCircle: the smallest circle around the set pixels of a region, from which
// an object's outer-circle radius is taken.

#include "platform/core/Object.h"

class TQROIL;

class TCalcGeneralCircumCircle : public TObject
{
    VX_CLASS(TCalcGeneralCircumCircle, TObject)

public:
    TCalcGeneralCircumCircle() = default;
    ~TCalcGeneralCircumCircle() override = default;

    // The smallest circle that encloses the centres of the region's non-zero mask pixels, in
    // picture coordinates (X0 + x, Y0 + y). The radius is at least the computed distance from
    // the centre to every such pixel. False, with centre (0, 0) and radius -1, for a null
    // region or one without set pixels.
    bool Calculate(const TQROIL* region, double& centreX, double& centreY, double& radius) const;
};

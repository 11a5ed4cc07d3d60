#pragma once
// TQNormalizedCrossCorrelation locates a grey template in a grey picture: at every position where
// the template window fits it computes the Pearson coefficient between template and window, as
// a double region of the picture's size (mask 1 where a coefficient was written).

#include "platform/core/Object.h"

class TQROID;
class TQROIU;

class TQNormalizedCrossCorrelation : public TObject
{
    VX_CLASS(TQNormalizedCrossCorrelation, TObject)

public:
    TQNormalizedCrossCorrelation() = default;
    ~TQNormalizedCrossCorrelation() override;
    TQNormalizedCrossCorrelation(const TQNormalizedCrossCorrelation&) = delete;
    TQNormalizedCrossCorrelation& operator=(const TQNormalizedCrossCorrelation&) = delete;

    // Odd width and height only: otherwise the stored template is cleared (so Search returns
    // null) and Exception "Error #104 ..." is raised. True; false for a null template, which
    // clears the stored one likewise.
    bool SetTemplate(TQROIU* templ);
    bool SetImage(TQROIU* picture);
    // SetImage, SetTemplate (which may raise), Search.
    TQROID* Match(TQROIU* picture, TQROIU* templ);
    // The coefficients at the window centres whose windows lie inside the picture and are not
    // flat; 0 with mask 0 elsewhere. Null without template or picture. The caller owns it.
    TQROID* Search();

    // Deviation (root of the summed squared differences from the mean) and mean of the window
    // centred at (x, y), from the tables of a running search; false outside a search or when the
    // window does not lie inside the picture.
    bool WindowStatisticsAt(int x, int y, double& deviation, double& mean) const;
    // Sum of t(i, j) * v(x0 + i, y0 + j) - a * N * b over the window centred at (x, y); false
    // when it does not lie inside the picture.
    bool CovarianceSumAt(int x, int y, double a, double b, double& out) const;
    // False without a template.
    bool CalcTemplateStatistics();
    bool GetTemplateStatistics(int x, int y, double& deviation, double& mean) const;

    // Not owned.
    TQROIU* Template = nullptr;
    TQROIU* Image = nullptr;
    double TemplateDeviation = 0.0;
    double TemplateMean = 0.0;
    // Owned; alive only while Search runs.
    TQROID* SumTable = nullptr;
    TQROID* SquareTable = nullptr;

private:
    // The window's top-left corner; false when it does not lie inside the picture.
    bool WindowAt(int x, int y, int& x0, int& y0) const;
    void FreeTables();
};

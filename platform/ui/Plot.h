#pragma once
// The plot control of the histograms: a plot field with a left and a bottom axis (limits, tick
// count, label format, margin, grid) and bar series (Tsp_SpectrLines) whose points are drawn as
// vertical bars from the base line 0. The plot paints itself on a TCanvas, so the same drawing
// shows on screen (through the peer) and in a bitmap for the report (PaintTo).
//
// Geometry: the field is the client area less the room for the labels (the widest left label,
// one text line below) and each axis's Margin on its side. Ticks lie evenly from Min to Max,
// TicksCount of them including both ends. A value maps linearly onto the field; an axis whose
// range is empty or not finite maps every value to the field's left or bottom edge.

#include "platform/graphics/Graphics.h"
#include "platform/ui/Control.h"

#include <functional>
#include <memory>
#include <vector>

class Tsp_XYPlot;
class Tsp_SpectrLines;

// Colour, style, width and visibility of a line: an axis's grid or a series' bars. Every change
// tells its owner.
class Tsp_LineAttr
{
public:
    explicit Tsp_LineAttr(std::function<void()> changed) : changed_(std::move(changed)) {}
    Tsp_LineAttr(const Tsp_LineAttr&) = delete;
    Tsp_LineAttr& operator=(const Tsp_LineAttr&) = delete;

    TColor Color() const { return color_; }
    void SetColor(TColor value);
    TPenStyle Style() const { return style_; }
    void SetStyle(TPenStyle value);
    // Pixels; a bar is at least one pixel wide.
    int Width() const { return width_; }
    void SetWidth(int value);
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    // Copies the values (not the owner).
    void Assign(const Tsp_LineAttr& source);

private:
    void Changed() const;

    std::function<void()> changed_;
    TColor color_ = clBlack;
    TPenStyle style_ = psSolid;
    int width_ = 1;
    bool visible_ = true;
};

class Tsp_Axis : public TObject
{
    VX_CLASS(Tsp_Axis, TObject)

public:
    explicit Tsp_Axis(Tsp_XYPlot* plot);
    Tsp_Axis(const Tsp_Axis&) = delete;
    Tsp_Axis& operator=(const Tsp_Axis&) = delete;

    double Min() const { return min_; }
    double Max() const { return max_; }
    void SetMin(double value);
    void SetMax(double value);
    void SetMinMax(double minimum, double maximum);
    // Labelled ticks from Min to Max, both ends included; 1 gives Min only, 0 or less none.
    int TicksCount() const { return ticksCount_; }
    void SetTicksCount(int value);
    // A FormatFloat pattern ("###0.##", "0.00").
    const String& LabelFormat() const { return labelFormat_; }
    void SetLabelFormat(const String& value);
    // Extra pixels between the plot's edge and the labels on the axis's side.
    int Margin() const { return margin_; }
    void SetMargin(int value);
    // The grid lines drawn across the field at the ticks (hidden by default).
    Tsp_LineAttr* GridAttr() { return &gridAttr_; }
    const Tsp_LineAttr* GridAttr() const { return &gridAttr_; }

    // Copies every setting of another axis.
    void Assign(const Tsp_Axis& source);
    // The tick values, Min first.
    std::vector<double> TickValues() const;
    // The text of a label.
    String LabelText(double value) const;

private:
    void Changed();

    Tsp_XYPlot* plot_ = nullptr;
    double min_ = 0.0;
    double max_ = 1.0;
    int ticksCount_ = 5;
    String labelFormat_ = L"###0.##";
    int margin_ = 4;
    Tsp_LineAttr gridAttr_{[this] { Changed(); }};
};

class Tsp_XYPlot : public TCustomControl
{
    VX_CLASS(Tsp_XYPlot, TCustomControl)

public:
    explicit Tsp_XYPlot(TComponent* AOwner);
    ~Tsp_XYPlot() override;

    Tsp_Axis* LeftAxis() { return &leftAxis_; }
    const Tsp_Axis* LeftAxis() const { return &leftAxis_; }
    Tsp_Axis* BottomAxis() { return &bottomAxis_; }
    const Tsp_Axis* BottomAxis() const { return &bottomAxis_; }
    // The series drawn in this plot, in the order they were attached.
    int SeriesCount() const { return static_cast<int>(series_.size()); }
    Tsp_SpectrLines* Series(int index) const;

    // The plot field in client coordinates (Right and Bottom excluded); empty when the control
    // is too small for its labels.
    TRect FieldRect() const;
    // Client x of a bottom-axis value and client y of a left-axis value.
    int XToPixel(double value) const;
    int YToPixel(double value) const;
    // Sizes the bitmap to the client area (24 bits) and draws the plot into it.
    void PaintTo(TBitmap& bitmap) const;

private:
    friend class Tsp_SpectrLines;
    void AttachSeries(Tsp_SpectrLines* series);
    void DetachSeries(Tsp_SpectrLines* series);
    TRect FieldRect(const TCanvas& canvas) const;
    int XToPixel(double value, const TRect& field) const;
    int YToPixel(double value, const TRect& field) const;
    void DrawGrid(TCanvas& canvas, const TRect& field) const;
    void DrawBars(TCanvas& canvas, const TRect& field) const;
    void DrawAxes(TCanvas& canvas, const TRect& field) const;

    Tsp_Axis leftAxis_{this};
    Tsp_Axis bottomAxis_{this};
    std::vector<Tsp_SpectrLines*> series_;
};

struct Tsp_Point
{
    double X = 0.0;
    double Y = 0.0;
};

// A bar series: every point is a vertical bar at X from the base line 0 to Y, LineAttr's width
// wide and in its colour.
class Tsp_SpectrLines : public TComponent
{
    VX_CLASS(Tsp_SpectrLines, TComponent)

public:
    explicit Tsp_SpectrLines(TComponent* AOwner);
    ~Tsp_SpectrLines() override;

    Tsp_XYPlot* Plot() const { return plot_; }
    void SetPlot(Tsp_XYPlot* value);
    Tsp_LineAttr* LineAttr() { return &lineAttr_; }
    const Tsp_LineAttr* LineAttr() const { return &lineAttr_; }

    int Count() const { return static_cast<int>(points_.size()); }
    // EListError out of range.
    double XValue(int index) const { return Point(index).X; }
    double YValue(int index) const { return Point(index).Y; }
    void AddXY(double x, double y);
    void Clear();
    // Room reserved for points; a capacity below Count drops the points beyond it.
    int Capacity() const { return capacity_; }
    void SetCapacity(int value);

private:
    friend class Tsp_XYPlot;
    const Tsp_Point& Point(int index) const;
    void Changed() const;

    Tsp_XYPlot* plot_ = nullptr;
    Tsp_LineAttr lineAttr_{[this] { Changed(); }};
    std::vector<Tsp_Point> points_;
    int capacity_ = 0;
};

// The histogram plot: axes, bar series and the drawing of both on a canvas.
// Drawing order: background, grid lines, bars (clipped to the field), axis lines, ticks and
// labels. Cost: O(ticks + points) per paint plus the text of the labels.

#include "platform/ui/Plot.h"

#include "platform/core/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace
{
// Pixel sizes shared by FieldRect, which reserves the room, and DrawAxes, which draws into it.
// Change them here only, so that both stay in step.
constexpr int kTickLength = 4;
constexpr int kLabelGap = 2;

// A pixel coordinate from a computed position; far-off and non-finite positions are clamped
// before the conversion.
int PixelOf(double position)
{
    // NaN needs its own test: std::clamp would pass it through, and converting it to int is
    // undefined. Infinities are caught by the clamp below.
    if (std::isnan(position))
        return 0;
    // Adding 0.5 before floor rounds halves upwards on both sides of zero: 2.5 gives 3 and -2.5
    // gives -2.
    return static_cast<int>(std::floor(std::clamp(position, -1.0e6, 1.0e6) + 0.5));
}

// Where value lies between the axis limits (0 at Min, 1 at Max); ok is false when the axis
// cannot place it (an empty or non-finite range, a non-finite value).
double AxisRatio(const Tsp_Axis& axis, double value, bool& ok)
{
    // A Min above Max counts as an empty range, so axes cannot be reversed. The ratio is not
    // limited to 0..1: on an axis from 0 to 10 the value 12 gives 1.2, and DrawBars relies on
    // clipping for such points.
    const double range = axis.Max() - axis.Min();
    ok = std::isfinite(range) && range > 0.0 && std::isfinite(value);
    return ok ? (value - axis.Min()) / range : 0.0;
}

// Rectangles that do not overlap give a negative width or height, so callers must test both for
// being above zero before filling.
TRect Intersect(const TRect& a, const TRect& b)
{
    return TRect(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                 std::min(a.Bottom, b.Bottom));
}

void PreparePen(TCanvas& canvas, const Tsp_LineAttr& attr)
{
    canvas.Pen.Color = attr.Color();
    canvas.Pen.Style = attr.Style();
    canvas.Pen.Width = attr.Width();
    canvas.Pen.Mode = pmCopy;
}

void Line(TCanvas& canvas, int x1, int y1, int x2, int y2)
{
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
}
} // namespace

// ---- Tsp_LineAttr ----------------------------------------------------------------------------

void Tsp_LineAttr::Changed() const
{
    // An empty std::function would throw when called, so an attribute without a callback stays
    // silent.
    if (changed_)
        changed_();
}

void Tsp_LineAttr::SetColor(TColor value)
{
    color_ = value;
    Changed();
}

void Tsp_LineAttr::SetStyle(TPenStyle value)
{
    style_ = value;
    Changed();
}

void Tsp_LineAttr::SetWidth(int value)
{
    // Zero and negative widths become 1, which keeps bars visible. DrawBars uses this value
    // directly as the bar width.
    width_ = std::max(1, value);
    Changed();
}

void Tsp_LineAttr::SetVisible(bool value)
{
    visible_ = value;
    Changed();
}

void Tsp_LineAttr::Assign(const Tsp_LineAttr& source)
{
    // The fields are copied directly, not through the setters, so the owner gets one notification
    // instead of four. changed_ stays as it is, so this object keeps reporting to its own owner.
    color_ = source.color_;
    style_ = source.style_;
    width_ = source.width_;
    visible_ = source.visible_;
    Changed();
}

// ---- Tsp_Axis --------------------------------------------------------------------------------

Tsp_Axis::Tsp_Axis(Tsp_XYPlot* plot) : plot_(plot)
{
    // These setters already run the callback and reach plot_->Invalidate(). For an axis that is a
    // member of its plot, this happens during the plot's construction, when the plot's base class
    // is complete but its series list is not yet built.
    gridAttr_.SetVisible(false);
    gridAttr_.SetColor(clGray);
}

void Tsp_Axis::Changed()
{
    if (plot_)
        plot_->Invalidate();
}

void Tsp_Axis::SetMin(double value)
{
    min_ = value;
    Changed();
}

void Tsp_Axis::SetMax(double value)
{
    max_ = value;
    Changed();
}

void Tsp_Axis::SetMinMax(double minimum, double maximum)
{
    // Both limits change before the one repaint request, so no half-updated range is announced.
    // The order of the limits is not checked; AxisRatio handles a range that is empty or reversed.
    min_ = minimum;
    max_ = maximum;
    Changed();
}

void Tsp_Axis::SetTicksCount(int value)
{
    ticksCount_ = value;
    Changed();
}

void Tsp_Axis::SetLabelFormat(const String& value)
{
    labelFormat_ = value;
    Changed();
}

void Tsp_Axis::SetMargin(int value)
{
    margin_ = std::max(0, value);
    Changed();
}

void Tsp_Axis::Assign(const Tsp_Axis& source)
{
    min_ = source.min_;
    max_ = source.max_;
    ticksCount_ = source.ticksCount_;
    labelFormat_ = source.labelFormat_;
    margin_ = source.margin_;
    // This comes last because its callback runs Changed() for the axis, which requests the repaint
    // for the fields above too. plot_ is not copied.
    gridAttr_.Assign(source.gridAttr_);
}

std::vector<double> Tsp_Axis::TickValues() const
{
    std::vector<double> ticks;
    if (ticksCount_ <= 0)
        return ticks;
    ticks.push_back(min_);
    // With 5 ticks from 0 to 1 the step is 0.25, giving 0, 0.25, 0.5, 0.75 and 1. The lower bound
    // of 1 avoids a division by zero for a single tick.
    const double step = (max_ - min_) / std::max(1, ticksCount_ - 1);
    // The last tick is max_ itself, not a computed sum, so rounding errors cannot shift the end
    // label or its position.
    for (int i = 1; i < ticksCount_; ++i)
        ticks.push_back(i == ticksCount_ - 1 ? max_ : min_ + i * step);
    return ticks;
}

String Tsp_Axis::LabelText(double value) const
{
    return FormatFloat(labelFormat_, value);
}

// ---- Tsp_XYPlot ------------------------------------------------------------------------------

Tsp_XYPlot::Tsp_XYPlot(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetBounds(0, 0, 250, 200);
    SetColor(clWhite);
}

Tsp_XYPlot::~Tsp_XYPlot()
{
    // The plot does not free its series here. Clearing their back pointers stops a series that
    // lives longer from calling DetachSeries on a destroyed plot.
    for (Tsp_SpectrLines* series : series_)
        series->plot_ = nullptr;
}

Tsp_SpectrLines* Tsp_XYPlot::Series(int index) const
{
    if (index < 0 || index >= SeriesCount())
        ThrowListIndexError(index);
    return series_[static_cast<size_t>(index)];
}

// Reached from SetPlot, which has already set the series' plot_ and returns early for an unchanged
// plot, so a series is not entered twice.
void Tsp_XYPlot::AttachSeries(Tsp_SpectrLines* series)
{
    series_.push_back(series);
    Invalidate();
}

void Tsp_XYPlot::DetachSeries(Tsp_SpectrLines* series)
{
    // The series' own plot_ is left alone; SetPlot overwrites it afterwards, and in the destructor
    // it no longer matters.
    std::erase(series_, series);
    Invalidate();
}

TRect Tsp_XYPlot::FieldRect() const
{
    // Text can only be measured on a canvas, so a throwaway bitmap gets the same font as in
    // PaintTo and yields the same field. This is repeated on every call, which is why the drawing
    // code passes a field it computed once.
    TBitmap scratch;
    scratch.Canvas()->Font.Assign(EffectiveFont());
    return FieldRect(*scratch.Canvas());
}

TRect Tsp_XYPlot::FieldRect(const TCanvas& canvas) const
{
    const int textHeight = canvas.TextHeight(L"0");
    int labelWidth = 0;
    for (double tick : leftAxis_.TickValues())
        labelWidth = std::max(labelWidth, canvas.TextWidth(leftAxis_.LabelText(tick)));
    // The outermost bottom labels are centred on the field's ends: the field leaves room for
    // their halves, so no label runs over the plot's edge.
    const std::vector<double> bottomTicks = bottomAxis_.TickValues();
    const auto halfLabel = [&](double tick)
    { return (canvas.TextWidth(bottomAxis_.LabelText(tick)) + 1) / 2; };
    const int firstHalf = bottomTicks.empty() ? 0 : halfLabel(bottomTicks.front());
    const int lastHalf = bottomTicks.empty() ? 0 : halfLabel(bottomTicks.back());

    // Example: client area 250 x 200, text height 13, widest left label 20, margins 4, end labels
    // 8 wide. Left is 4+20+2+4+1 = 31, top 13/2+1 = 7, right 250-4-2 = 244 and bottom
    // 200-(1+4+2+13+4) = 176.
    const int left = std::max(leftAxis_.Margin() + labelWidth + kLabelGap + kTickLength + 1,
                              firstHalf + kLabelGap);
    const TRect field(left, textHeight / 2 + 1, ClientWidth() - std::max(lastHalf, 4) - kLabelGap,
                      ClientHeight() -
                          (1 + kTickLength + kLabelGap + textHeight + bottomAxis_.Margin()));
    if (field.Right <= field.Left || field.Bottom <= field.Top)
        return TRect();
    return field;
}

int Tsp_XYPlot::XToPixel(double value) const
{
    return XToPixel(value, FieldRect());
}

int Tsp_XYPlot::YToPixel(double value) const
{
    return YToPixel(value, FieldRect());
}

int Tsp_XYPlot::XToPixel(double value, const TRect& field) const
{
    bool ok = false;
    const double ratio = AxisRatio(bottomAxis_, value, ok);
    // Width() - 1 puts Max on the last column inside the field: with Left 31 and Right 244, Min
    // lands on 31 and Max on 243.
    return ok ? PixelOf(field.Left + ratio * (field.Width() - 1)) : field.Left;
}

int Tsp_XYPlot::YToPixel(double value, const TRect& field) const
{
    bool ok = false;
    const double ratio = AxisRatio(leftAxis_, value, ok);
    // Pixel rows grow downwards, so the ratio is subtracted: Min lies on the row Bottom - 1 and
    // Max on Top.
    return ok ? PixelOf(field.Bottom - 1 - ratio * (field.Height() - 1)) : field.Bottom - 1;
}

void Tsp_XYPlot::PaintTo(TBitmap& bitmap) const
{
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(ClientWidth(), ClientHeight());
    if (bitmap.Empty())
        return;
    TCanvas& canvas = *bitmap.Canvas();
    canvas.Font.Assign(EffectiveFont());
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = Color();
    // The background is filled before the field is checked, so a plot too small for its labels
    // still comes out as a plain area.
    canvas.FillRect(TRect(0, 0, bitmap.Width(), bitmap.Height()));
    // The font must already be assigned here, because the field depends on the measured label
    // sizes.
    const TRect field = FieldRect(canvas);
    if (field.Width() <= 0)
        return;
    DrawGrid(canvas, field);
    DrawBars(canvas, field);
    DrawAxes(canvas, field);
}

void Tsp_XYPlot::DrawGrid(TCanvas& canvas, const TRect& field) const
{
    if (bottomAxis_.GridAttr()->Visible())
    {
        PreparePen(canvas, *bottomAxis_.GridAttr());
        for (double tick : bottomAxis_.TickValues())
        {
            const int x = XToPixel(tick, field);
            Line(canvas, x, field.Top, x, field.Bottom);
        }
    }
    if (leftAxis_.GridAttr()->Visible())
    {
        PreparePen(canvas, *leftAxis_.GridAttr());
        for (double tick : leftAxis_.TickValues())
        {
            const int y = YToPixel(tick, field);
            Line(canvas, field.Left, y, field.Right, y);
        }
    }
}

void Tsp_XYPlot::DrawBars(TCanvas& canvas, const TRect& field) const
{
    // Bars stand on the value 0, or on the nearer end of the axis when 0 lies outside it.
    const double base = std::clamp(0.0, std::min(leftAxis_.Min(), leftAxis_.Max()),
                                   std::max(leftAxis_.Min(), leftAxis_.Max()));
    const int baseY = YToPixel(base, field);
    // Series are painted in attachment order, so later ones cover earlier ones where bars overlap.
    for (const Tsp_SpectrLines* series : series_)
    {
        if (!series->LineAttr()->Visible())
            continue;
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = series->LineAttr()->Color();
        const int width = series->LineAttr()->Width();
        for (const Tsp_Point& point : series->points_)
        {
            // The bar is centred on its column: width 3 at column 100 covers 99 to 101, width 4
            // covers 98 to 101.
            const int left = XToPixel(point.X, field) - width / 2;
            const int y = YToPixel(point.Y, field);
            // Sorting the two rows lets values below the base hang downwards. The extra 1 includes
            // the lower row, so a point lying exactly on the base still shows as a bar one pixel
            // high.
            const TRect bar(left, std::min(y, baseY), left + width, std::max(y, baseY) + 1);
            const TRect visible = Intersect(bar, field);
            if (visible.Width() > 0 && visible.Height() > 0)
                canvas.FillRect(visible);
        }
    }
}

void Tsp_XYPlot::DrawAxes(TCanvas& canvas, const TRect& field) const
{
    // Starts from a default pen, because DrawGrid may have left its own colour, style and width on
    // the canvas.
    canvas.Pen = TPen();
    canvas.Pen.Color = Font()->Color;
    // Both axis lines lie just outside the field, so bars clipped to the field cannot touch them.
    const int axisX = field.Left - 1;
    const int axisY = field.Bottom;
    Line(canvas, axisX, field.Top, axisX, axisY + 1);
    Line(canvas, axisX, axisY, field.Right, axisY);

    // A clear brush keeps the labels from painting a background box; the solid style is put back
    // at the end.
    canvas.Brush.Style = bsClear;
    const int textHeight = canvas.TextHeight(L"0");
    for (double tick : leftAxis_.TickValues())
    {
        const int y = YToPixel(tick, field);
        Line(canvas, axisX - kTickLength, y, axisX, y);
        const String text = leftAxis_.LabelText(tick);
        // Left labels are right-aligned against their ticks and centred vertically on them.
        canvas.TextOut(axisX - kTickLength - kLabelGap - canvas.TextWidth(text), y - textHeight / 2,
                       text);
    }
    for (double tick : bottomAxis_.TickValues())
    {
        const int x = XToPixel(tick, field);
        Line(canvas, x, axisY, x, axisY + kTickLength + 1);
        const String text = bottomAxis_.LabelText(tick);
        canvas.TextOut(x - canvas.TextWidth(text) / 2, axisY + kTickLength + kLabelGap, text);
    }
    canvas.Brush.Style = bsSolid;
}

// ---- Tsp_SpectrLines -------------------------------------------------------------------------

Tsp_SpectrLines::Tsp_SpectrLines(TComponent* AOwner) : TComponent(AOwner)
{
}

Tsp_SpectrLines::~Tsp_SpectrLines()
{
    // Leaves the plot's list first, so the plot never draws a destroyed series.
    if (plot_)
        plot_->DetachSeries(this);
}

void Tsp_SpectrLines::SetPlot(Tsp_XYPlot* value)
{
    if (value == plot_)
        return;
    // The old plot drops the series before the new one takes it, so it is in one list at most.
    // Passing nullptr just detaches it.
    if (plot_)
        plot_->DetachSeries(this);
    plot_ = value;
    if (plot_)
        plot_->AttachSeries(this);
}

void Tsp_SpectrLines::Changed() const
{
    if (plot_)
        plot_->Invalidate();
}

const Tsp_Point& Tsp_SpectrLines::Point(int index) const
{
    if (index < 0 || index >= Count())
        ThrowListIndexError(index);
    return points_[static_cast<size_t>(index)];
}

void Tsp_SpectrLines::AddXY(double x, double y)
{
    points_.push_back({x, y});
    // capacity_ is the published figure, kept apart from the vector's own capacity. It never falls
    // below Count, and Clear leaves it unchanged.
    capacity_ = std::max(capacity_, Count());
    Changed();
}

void Tsp_SpectrLines::Clear()
{
    points_.clear();
    Changed();
}

void Tsp_SpectrLines::SetCapacity(int value)
{
    capacity_ = std::max(0, value);
    // With 10 points, a capacity of 4 keeps the first 4; zero or a negative value drops them all.
    if (capacity_ < Count())
        points_.resize(static_cast<size_t>(capacity_));
    // reserve never reduces an allocation, so the surplus is given up first and the requested room
    // is then reserved.
    points_.shrink_to_fit();
    points_.reserve(static_cast<size_t>(capacity_));
    Changed();
}

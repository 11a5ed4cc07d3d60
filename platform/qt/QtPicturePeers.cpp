/*
 * Shows pixels that the model holds or paints. The widgets run a paint function inside Qt's paint
 * event, which fetches the model's picture or bitmap, converts it with ToQImage and draws it. The
 * image peer keeps the converted picture until Invalidate marks it stale, while paint boxes and
 * grids let the model paint anew on each paint event. The grid also has two scroll bars: user
 * input goes from bar or wheel to the model, and SyncState carries the model's state back to the
 * bars.
 */
#include "platform/qt/QtPicturePeers.h"

#include "platform/graphics/Graphics.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/Grids.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <memory>

// The QImage built over the bitmap's rows does not own them, so the final copy() is what lets the
// result outlive the bitmap. The stride must be passed because of the padding: a row 3 pixels wide
// has 9 bytes of colour but takes 12.
QImage ToQImage(const TBitmap& bitmap)
{
    if (bitmap.Empty())
        return QImage();
    // The source is const, so a copy is converted. The recursion is one level deep, since the copy
    // is already pf24bit.
    if (bitmap.PixelFormat() != pf24bit)
    {
        TBitmap copy;
        copy.Assign(bitmap);
        copy.SetPixelFormat(pf24bit);
        return ToQImage(copy);
    }
    // Rows are B,G,R padded to 4 bytes: QImage's BGR888 with the bitmap's stride.
    return QImage(bitmap.ScanLine(0), bitmap.Width(), bitmap.Height(), bitmap.BytesPerLine(),
                  QImage::Format_BGR888)
        .copy();
}

QImage ToQImage(const TGraphic& graphic)
{
    if (graphic.Empty())
        return QImage();
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(&graphic))
        return ToQImage(*bitmap);
    // A graphic that is not a bitmap has no rows to read, so it is first assigned to a temporary
    // one.
    TBitmap rendered;
    graphic.AssignTo(rendered);
    return ToQImage(rendered);
}

namespace
{
// A widget that paints through a function of its peer.
class TPaintWidget : public QWidget
{
public:
    // The function may hold a bare pointer to its peer, as the lambdas below do, so the widget
    // must not paint after that peer is gone.
    explicit TPaintWidget(std::function<void(QPainter&)> paint) : paint_(std::move(paint)) {}

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        // Qt allows painting on a widget only during its paint event, so the painter is made here
        // and ends with the call.
        QPainter painter(this);
        paint_(painter);
    }

private:
    std::function<void(QPainter&)> paint_;
};

void DrawBitmap(QPainter& painter, const TBitmap* bitmap)
{
    if (bitmap && !bitmap->Empty())
        painter.drawImage(0, 0, ToQImage(*bitmap));
}
} // namespace

QWidget* NewModelPaintWidget(std::function<void(TBitmap& bitmap)> paint)
{
    // The bitmap lives as long as the paint function and is shared by its copies, so paint finds
    // the content and size of the previous call in it. The widget has no parent yet; the caller
    // must see to its ownership.
    return new TPaintWidget(
        [paint = std::move(paint), bitmap = std::make_shared<TBitmap>()](QPainter& painter)
        {
            paint(*bitmap);
            DrawBitmap(painter, bitmap.get());
        });
}

// ---- Image -----------------------------------------------------------------------------------

QWidget* TQtImagePeer::CreateWidget()
{
    return new TPaintWidget([this](QPainter& painter) { Paint(painter); });
}

void TQtImagePeer::Invalidate()
{
    // Only marked here; the conversion waits for the next paint, so several changes in between
    // cost one conversion.
    stale_ = true;
    TQtControlPeer::Invalidate();
}

void TQtImagePeer::SyncState()
{
    Invalidate();
}

bool TQtImagePeer::HandleEvent(QObject* watched, QEvent* event)
{
    // The base class handles the event before the click is looked at, and its answer is what the
    // caller gets.
    const bool consumed = TQtControlPeer::HandleEvent(watched, event);
    ClickOnLeftRelease(event);
    return consumed;
}

void TQtImagePeer::Paint(QPainter& painter)
{
    const auto& model = ModelOf<TImage>(*this);
    if (stale_)
    {
        // Without a picture or graphic the cache becomes a null image, so an old picture does not
        // stay visible.
        const TGraphic* graphic = model.Picture() ? model.Picture()->Graphic() : nullptr;
        image_ = graphic ? ToQImage(*graphic) : QImage();
        stale_ = false;
    }
    if (image_.isNull())
        return;
    // Read at each paint, so a new placement needs no new conversion.
    const TRect dest = model.DestRect();
    // Nearest neighbour, like the platform's stretching of pictures.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(dest.Left, dest.Top, dest.Width(), dest.Height()), image_);
}

// ---- Paint box -------------------------------------------------------------------------------

QWidget* TQtPaintBoxPeer::CreateWidget()
{
    return new TPaintWidget(
        [this](QPainter& painter)
        {
            auto& model = ModelOf<TPaintBox>(*this);
            // The model has to paint first: this fills the canvas bitmap that the next line shows.
            model.Paint();
            DrawBitmap(painter, model.CanvasBitmap());
        });
}

void TQtPaintBoxPeer::SyncState()
{
    Widget()->update();
}

// ---- Grids -----------------------------------------------------------------------------------

QWidget* TQtGridPeer::CreateWidget()
{
    // The function uses both scroll bars, which are created only below; that works because it
    // first runs at a paint event, after this method has set them.
    auto* widget = new TPaintWidget(
        [this](QPainter& painter)
        {
            auto& model = ModelOf<TCustomGrid>(*this);
            model.Paint();
            DrawBitmap(painter, model.CanvasBitmap());
            // The corner between two bars.
            if (model.VertScrollBarShown() && model.HorzScrollBarShown())
                painter.fillRect(model.ClientWidth(), model.ClientHeight(), vertical_->width(),
                                 horizontal_->height(), Widget()->palette().window());
        });
    widget->setFocusPolicy(Qt::StrongFocus);
    // The bars are children of the widget, which deletes them.
    vertical_ = new QScrollBar(Qt::Vertical, widget);
    horizontal_ = new QScrollBar(Qt::Horizontal, widget);
    // Clicking a bar leaves the focus where it was, as the platform's bars do.
    for (QScrollBar* bar : {vertical_, horizontal_})
        bar->setFocusPolicy(Qt::NoFocus);
    return widget;
}

void TQtGridPeer::ConnectInput()
{
    auto& model = ModelOf<TCustomGrid>(*this);
    // A bar's value is the row or column index itself, so it goes to the model unscaled.
    QObject::connect(vertical_, &QScrollBar::valueChanged, Context(),
                     GuardedInput([&model](int row) { model.SetTopRow(row); }));
    QObject::connect(horizontal_, &QScrollBar::valueChanged, Context(),
                     GuardedInput([&model](int col) { model.SetLeftCol(col); }));
}

void TQtGridPeer::SyncState()
{
    LayOutScrollBars();
    Widget()->update();
}

void TQtGridPeer::ApplyBounds()
{
    // The widget gets its new bounds first, then the bars are placed inside it.
    TQtControlPeer::ApplyBounds();
    LayOutScrollBars();
}

void TQtGridPeer::LayOutScrollBars()
{
    const auto& model = ModelOf<TCustomGrid>(*this);
    const int w = model.ClientWidth();
    const int h = model.ClientHeight();
    // The bars take the thickness the model left for them.
    vertical_->setGeometry(w, 0, model.Width() - w, h);
    // A grid of 316 by 216 with a client area of 300 by 200 gets a vertical bar 16 wide at x 300
    // and a horizontal one 16 high at y 200; the 16 by 16 corner is filled when painting.
    horizontal_->setGeometry(0, h, w, model.Height() - h);
    // Without the blockers these updates would come back as user scrolling. If a bar at 40 gets a
    // new maximum of 10, setRange alone would report 10 and overwrite the model's TopRow before
    // setValue reads it.
    const QSignalBlocker blockVertical(vertical_);
    const QSignalBlocker blockHorizontal(horizontal_);
    vertical_->setRange(model.FixedRows(), model.MaxTopRow());
    // A grid too small for one whole row still pages by 1.
    vertical_->setPageStep(std::max(1, model.VisibleRowCount()));
    vertical_->setValue(model.TopRow());
    horizontal_->setRange(model.FixedCols(), model.MaxLeftCol());
    horizontal_->setPageStep(std::max(1, model.VisibleColCount()));
    horizontal_->setValue(model.LeftCol());
    vertical_->setVisible(model.VertScrollBarShown());
    horizontal_->setVisible(model.HorzScrollBarShown());
}

bool TQtGridPeer::HandleEvent(QObject* watched, QEvent* event)
{
    auto& model = ModelOf<TCustomGrid>(*this);
    if (event->type() == QEvent::MouseButtonPress)
    {
        // The cell is selected before OnMouseDown runs, as on the platform.
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        // Fixed cells are not selected: with one fixed column, a press in column 0 skips ClickCell
        // but still goes on to the base class.
        int col = -1;
        int row = -1;
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            model.MouseToCell(p.x(), p.y(), col, row) && col >= model.FixedCols() &&
            row >= model.FixedRows())
            model.ClickCell(col, row);
    }
    else if (event->type() == QEvent::Wheel)
    {
        // Three rows a notch; the model keeps the last rows filling the grid.
        const int steps = static_cast<QWheelEvent*>(event)->angleDelta().y() / 120;
        // Qt reports 120 for a notch away from the user, so TopRow 10 becomes 7; two notches the
        // other way give -240 and row 16.
        if (steps != 0)
            model.SetTopRow(model.TopRow() - 3 * steps);
        return true;
    }
    return TQtControlPeer::HandleEvent(watched, event);
}

/*
 * Shows a shape editor as a frame holding a painted view and two scroll bars, while the model
 * keeps the scroll position and zoom. Bars and wheel ask the model to scroll; Invalidate copies
 * its position and limits back to the bars and repaints the view. LayOut uses the child widgets
 * unchecked, so CreateWidget has to run first.
 */
#include "platform/qt/ShapeEditorPeer.h"

#include "platform/graphics/Graphics.h"
#include "platform/qt/QtPicturePeers.h"
#include "platform/ui/ShapeEditor.h"

#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <tuple>

namespace
{
// Graph pixels scrolled by one notch of the wheel or one arrow of a bar, at 100 %.
constexpr int kWheelStep = 40;
} // namespace

QWidget* TQtShapeEditorPeer::CreateWidget()
{
    auto* frame = new QWidget;
    view_ = NewModelPaintWidget([this](TBitmap& bitmap)
                                { ModelOf<TShapeEditor>(*this).PaintTo(bitmap); });
    view_->setParent(frame);
    horizontal_ = new QScrollBar(Qt::Horizontal, frame);
    vertical_ = new QScrollBar(Qt::Vertical, frame);
    return frame;
}

void TQtShapeEditorPeer::ConnectInput()
{
    WatchInput(view_); // hover moves set the handle cursors
    // The handlers hold a reference to the model, so it has to outlive these connections. Each bar
    // sets its own axis and takes the other from the model.
    auto& model = ModelOf<TShapeEditor>(*this);
    QObject::connect(
        horizontal_, &QScrollBar::valueChanged, Context(),
        GuardedInput([&model](int x) { model.ScrollTo(TPoint(x, model.ScrollPos().y)); }));
    QObject::connect(
        vertical_, &QScrollBar::valueChanged, Context(),
        GuardedInput([&model](int y) { model.ScrollTo(TPoint(model.ScrollPos().x, y)); }));
}

void TQtShapeEditorPeer::Invalidate()
{
    // Zoom, scrolling and a new picture all repaint: the bars follow them here.
    SyncScrollBars();
    TQtControlPeer::Invalidate();
    if (view_)
        view_->update();
}

void TQtShapeEditorPeer::SyncState()
{
    LayOut();
    Invalidate();
}

void TQtShapeEditorPeer::ApplyBounds()
{
    TQtControlPeer::ApplyBounds();
    LayOut();
}

void TQtShapeEditorPeer::LayOut()
{
    auto& model = ModelOf<TShapeEditor>(*this);
    const bool bars = model.ScrollBarsVisible();
    const int extent = bars ? Widget()->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    // Set before the client size is read, so that it can leave room for the bars. A client area of
    // 284 by 184 with an extent of 16 puts them at y 184 and x 284.
    model.SetViewInsets(TRect(0, 0, extent, extent));
    const int w = model.ClientWidth();
    const int h = model.ClientHeight();
    view_->setGeometry(0, 0, w, h);
    horizontal_->setGeometry(0, h, w, extent);
    vertical_->setGeometry(w, 0, extent, h);
    horizontal_->setVisible(bars);
    vertical_->setVisible(bars);
}

void TQtShapeEditorPeer::SyncScrollBars()
{
    if (!horizontal_ || !vertical_)
        return;
    const auto& model = ModelOf<TShapeEditor>(*this);
    const TPoint limit = model.MaxScrollPos();
    const TPoint page = model.ViewExtent();
    const TPoint scroll = model.ScrollPos();
    // At 200 % zoom an arrow moves 20; above 4000 % the division gives 0, which is raised to 1.
    const int step = std::max(1, kWheelStep * 100 / model.Zoom());
    for (auto [bar, max, pageStep, value] : {std::tuple{horizontal_, limit.x, page.x, scroll.x},
                                             std::tuple{vertical_, limit.y, page.y, scroll.y}})
    {
        // Without the blocker, updating the bar would call ScrollTo from within the sync. The
        // range goes first, since it clamps the value.
        const QSignalBlocker blocker(bar);
        bar->setRange(0, max);
        bar->setPageStep(std::max(1, pageStep));
        bar->setSingleStep(step);
        bar->setValue(value);
    }
}

bool TQtShapeEditorPeer::HandleEvent(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel)
        return Scroll(*static_cast<QWheelEvent*>(event));
    return TQtControlPeer::HandleEvent(watched, event);
}

bool TQtShapeEditorPeer::Scroll(const QWheelEvent& wheel)
{
    auto& model = ModelOf<TShapeEditor>(*this);
    // One notch is 120 units, positive away from the user: at 200 % zoom it gives a step of -20,
    // towards the top.
    const int notches = wheel.angleDelta().y() / 120;
    const int step = -notches * kWheelStep * 100 / model.Zoom();
    TPoint scroll = model.ScrollPos();
    if (wheel.modifiers() & Qt::ShiftModifier)
        scroll.x += step;
    else
        scroll.y += step;
    model.ScrollTo(scroll);
    return true;
}

#include "platform/qt/ShapeEditorPeer.h"

#include "platform/graphics/Graphics.h"
#include "platform/qt/QtPicturePeers.h"
#include "platform/ui/ShapeEditor.h"

#include <QWheelEvent>

namespace
{
// Graph pixels scrolled by one notch of the wheel, at 100 %.
constexpr int kWheelStep = 40;
} // namespace

QWidget* TQtShapeEditorPeer::CreateWidget()
{
    QWidget* widget = NewModelPaintWidget([this](TBitmap& bitmap)
                                          { ModelOf<TShapeEditor>(*this).PaintTo(bitmap); });
    widget->setMouseTracking(true); // hover moves set the handle cursors
    return widget;
}

void TQtShapeEditorPeer::SyncState()
{
    Widget()->update();
}

bool TQtShapeEditorPeer::HandleEvent(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return TQtControlPeer::HandleEvent(watched, event);
    auto& model = ModelOf<TShapeEditor>(*this);
    const auto* wheel = static_cast<QWheelEvent*>(event);
    const int notches = wheel->angleDelta().y() / 120;
    const int step = -notches * kWheelStep * 100 / model.Zoom();
    TPoint scroll = model.ScrollPos();
    if (wheel->modifiers() & Qt::ShiftModifier)
        scroll.x += step;
    else
        scroll.y += step;
    model.ScrollTo(scroll);
    return true;
}

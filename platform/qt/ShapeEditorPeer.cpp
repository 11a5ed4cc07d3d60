#include "platform/qt/ShapeEditorPeer.h"

#include "platform/graphics/Graphics.h"
#include "platform/qt/QtPicturePeers.h"
#include "platform/ui/ShapeEditor.h"

#include <QPainter>
#include <QWheelEvent>

namespace
{
// Graph pixels scrolled by one notch of the wheel, at 100 %.
constexpr int kWheelStep = 40;

class TShapeEditorWidget : public QWidget
{
public:
    explicit TShapeEditorWidget(const TShapeEditor& editor) : editor_(editor)
    {
        setMouseTracking(true); // hover moves set the handle cursors
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        editor_.PaintTo(bitmap_);
        if (bitmap_.Empty())
            return;
        QPainter painter(this);
        painter.drawImage(0, 0, ToQImage(bitmap_));
    }

private:
    const TShapeEditor& editor_;
    TBitmap bitmap_;
};
} // namespace

QWidget* TQtShapeEditorPeer::CreateWidget()
{
    return new TShapeEditorWidget(ModelOf<TShapeEditor>(*this));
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

#include "platform/qt/PlotPeer.h"

#include "platform/graphics/Graphics.h"
#include "platform/qt/QtPicturePeers.h"
#include "platform/ui/Plot.h"

#include <QMouseEvent>
#include <QPainter>

namespace
{
class TPlotWidget : public QWidget
{
public:
    explicit TPlotWidget(const Tsp_XYPlot& plot) : plot_(plot) {}

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        plot_.PaintTo(bitmap_);
        if (bitmap_.Empty())
            return;
        QPainter painter(this);
        painter.drawImage(0, 0, ToQImage(bitmap_));
    }

private:
    const Tsp_XYPlot& plot_;
    TBitmap bitmap_;
};
} // namespace

QWidget* TQtPlotPeer::CreateWidget()
{
    return new TPlotWidget(ModelOf<Tsp_XYPlot>(*this));
}

void TQtPlotPeer::SyncState()
{
    Widget()->update();
}

bool TQtPlotPeer::HandleEvent(QObject* watched, QEvent* event)
{
    const bool consumed = TQtControlPeer::HandleEvent(watched, event);
    ClickOnLeftRelease(event);
    return consumed;
}

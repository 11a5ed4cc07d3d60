/*
 * Builds the plot's widget around a callback that has the model paint the bitmap, so syncing state
 * only requests a repaint.
 */
#include "platform/qt/PlotPeer.h"

#include "platform/graphics/Graphics.h"
#include "platform/qt/QtPicturePeers.h"
#include "platform/ui/Plot.h"

QWidget* TQtPlotPeer::CreateWidget()
{
    return NewModelPaintWidget([this](TBitmap& bitmap)
                               { ModelOf<Tsp_XYPlot>(*this).PaintTo(bitmap); });
}

void TQtPlotPeer::SyncState()
{
    Widget()->update();
}

bool TQtPlotPeer::HandleEvent(QObject* watched, QEvent* event)
{
    // The base handles the event first, and its result stands whether or not a click follows.
    const bool consumed = TQtControlPeer::HandleEvent(watched, event);
    ClickOnLeftRelease(event);
    return consumed;
}

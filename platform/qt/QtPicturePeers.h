#pragma once
// Peers of the controls that show model pixels: TImage (the picture, placed by the model's
// DestRect), TPaintBox and the grids (TDrawGrid, TStringGrid, TValueListEditor), whose cells
// the model paints through its own TCanvas on a TBitmap that the peer then shows.

#include "platform/qt/QtControlPeer.h"

#include <QImage>

#include <functional>

class TBitmap;
class TGraphic;

// A copy of the bitmap's pixels as a 24-bit QImage (other pixel formats are converted).
QImage ToQImage(const TBitmap& bitmap);
// Any graphic rendered to a QImage; a null image for an empty graphic.
QImage ToQImage(const TGraphic& graphic);
// A widget that shows, on every paint, what paint draws into a bitmap (controls that paint
// themselves: the plot, the shape editor).
QWidget* NewModelPaintWidget(std::function<void(TBitmap& bitmap)> paint);

class TQtImagePeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;
    void Invalidate() override;

protected:
    QWidget* CreateWidget() override;
    void SyncState() override;
    bool HandleEvent(QObject* watched, QEvent* event) override;

private:
    void Paint(class QPainter& painter);
    QImage image_;
    bool stale_ = true;
};

class TQtPaintBoxPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void SyncState() override;
};

// The cells fill the client area; the model's scroll bars stand right of and below it, and the
// user's scrolling (bars, wheel) sets TopRow and LeftCol.
class TQtGridPeer : public TQtControlPeer
{
public:
    using TQtControlPeer::TQtControlPeer;

protected:
    QWidget* CreateWidget() override;
    void ConnectInput() override;
    void SyncState() override;
    void ApplyBounds() override;
    bool HandleEvent(QObject* watched, QEvent* event) override;

private:
    void LayOutScrollBars();
    class QScrollBar* vertical_ = nullptr;
    class QScrollBar* horizontal_ = nullptr;
};

/*
 * Keeps Qt widgets in step with the models of the common controls. CreateWidget builds the bare
 * widget, SyncState copies the model's current values onto it, and ConnectInput, where present,
 * carries user input back to the model. The status bar differs in that its widget holds no copied
 * state and reads the model at each paint. Tool buttons depend on their parent bar for images and
 * captions, so a change to the bar is passed on to its buttons.
 */
#include "platform/qt/QtCommonPeers.h"

#include "platform/graphics/Graphics.h"
#include "platform/qt/QtConvert.h"
#include "platform/qt/QtPicturePeers.h"
#include "platform/qt/QtStandardPeers.h"
#include "platform/ui/CommonControls.h"

#include <QFrame>
#include <QPainter>
#include <QProgressBar>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <qdrawutil.h>

#include <functional>

namespace
{
class TStatusWidget : public QWidget
{
public:
    explicit TStatusWidget(const TStatusBar* bar) : bar_(bar) {}

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        // Simple mode, or a bar without panels, gives the whole width to one text.
        if (bar_->SimplePanel() || bar_->Panels()->Count() == 0)
        {
            painter.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             ToQString(bar_->SimpleText()));
            return;
        }
        for (int i = 0; i < bar_->Panels()->Count(); ++i)
        {
            const TRect r = bar_->PanelRect(i);
            const QRect box(r.Left, r.Top, r.Width(), r.Height());
            // The bevel leaves one pixel free at the top, right and bottom: a 100 by 20 panel at
            // 0,0 gets a 99 by 18 bevel at 0,1.
            qDrawShadePanel(&painter, box.adjusted(0, 1, -1, -1), palette(), true, 1);
            const TStatusPanel* panel = bar_->Panels()->Items(i);
            painter.drawText(box.adjusted(4, 0, -4, 0),
                             ToQtAlignment(panel->Alignment()) | Qt::AlignVCenter,
                             ToQString(panel->Text()));
        }
    }

private:
    // Not owned; the model must stay alive for as long as this widget can paint.
    const TStatusBar* bar_ = nullptr;
};
} // namespace

// ---- Progress and track bars -----------------------------------------------------------------

QWidget* TQtProgressBarPeer::CreateWidget()
{
    auto* bar = new QProgressBar;
    bar->setTextVisible(false);
    return bar;
}

void TQtProgressBarPeer::SyncState()
{
    auto* bar = static_cast<QProgressBar*>(Widget());
    const auto& model = ModelOf<TProgressBar>(*this);
    // The range goes first because QProgressBar ignores a value outside it: moving from 0..100 to
    // 0..500 at position 300 would otherwise keep the old value.
    bar->setRange(model.Min(), model.Max());
    bar->setValue(model.Position());
}

QWidget* TQtTrackBarPeer::CreateWidget()
{
    auto* slider = new QSlider;
    slider->setTickPosition(QSlider::TicksBelow);
    return slider;
}

void TQtTrackBarPeer::ConnectInput()
{
    QObject::connect(
        static_cast<QSlider*>(Widget()), &QSlider::valueChanged, Context(),
        GuardedInput([this](int value) { ModelOf<TTrackBar>(*this).SetPosition(value); }));
}

void TQtTrackBarPeer::SyncState()
{
    auto* slider = static_cast<QSlider*>(Widget());
    const auto& model = ModelOf<TTrackBar>(*this);
    slider->setOrientation(model.Orientation() == trVertical ? Qt::Vertical : Qt::Horizontal);
    // Set before the value, which QSlider clamps to the current range: with 0..10 still in place,
    // a position of 30 would end up as 10.
    slider->setRange(model.Min(), model.Max());
    slider->setTickInterval(model.Frequency());
    slider->setSingleStep(model.LineSize());
    slider->setPageStep(model.PageSize());
    slider->setValue(model.Position());
}

// ---- Status bar ------------------------------------------------------------------------------

QWidget* TQtStatusBarPeer::CreateWidget()
{
    return new TStatusWidget(&ModelOf<TStatusBar>(*this));
}

void TQtStatusBarPeer::SyncState()
{
    Widget()->update();
}

// ---- Tool bar and tool buttons ---------------------------------------------------------------

QWidget* TQtToolBarPeer::CreateWidget()
{
    return new QWidget;
}

void TQtToolBarPeer::SyncState()
{
    // The buttons show the bar's images and captions.
    const auto& bar = ModelOf<TToolBar>(*this);
    // Buttons that have no peer yet are skipped.
    for (int i = 0; i < bar.ButtonCount(); ++i)
        if (TQtControlPeer* button = Of(bar.Buttons(i)))
            button->PropertyChanged(L"Images");
}

QWidget* TQtToolButtonPeer::CreateWidget()
{
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    auto* layout = new QVBoxLayout(button);
    layout->setContentsMargins(2, 2, 2, 2);
    // Adding the line to the layout makes it a child of the button, which then deletes it.
    separator_ = new QFrame;
    separator_->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    layout->addWidget(separator_, 0, Qt::AlignHCenter);
    return button;
}

void TQtToolButtonPeer::ConnectInput()
{
    QObject::connect(static_cast<QToolButton*>(Widget()), &QToolButton::clicked, Context(),
                     GuardedInput(
                         [this]
                         {
                             Control()->Click();
                             // Qt has already toggled a checkable button by the time clicked
                             // arrives, so the model's Down state is applied again after its
                             // Click.
                             PropertyChanged(L"Down");
                         }));
}

void TQtToolButtonPeer::SyncState()
{
    auto* button = static_cast<QToolButton*>(Widget());
    const auto& model = ModelOf<TToolButton>(*this);
    // Null when the parent is not a tool bar; the button then has neither images nor captions
    // below.
    const auto* bar = dynamic_cast<const TToolBar*>(model.Parent());
    const bool line = model.Style() == tbsSeparator || model.Style() == tbsDivider;
    separator_->setVisible(line && model.Style() == tbsDivider);
    button->setEnabled(!line && model.Enabled());
    const TImageList* images = bar ? bar->Images() : nullptr;
    // An index outside the list means no glyph: with 5 images, -1 and 5 both fall back to text
    // only.
    const TBitmap* glyph =
        images && !line && model.ImageIndex() >= 0 && model.ImageIndex() < images->Count()
            ? images->Bitmap(model.ImageIndex())
            : nullptr;
    button->setIcon(glyph ? QIcon(QPixmap::fromImage(ToQImage(*glyph))) : QIcon());
    const bool captions = bar && bar->ShowCaptions();
    button->setText(line ? QString() : ToQString(model.Caption()));
    button->setToolButtonStyle(!glyph     ? Qt::ToolButtonTextOnly
                               : captions ? Qt::ToolButtonTextUnderIcon
                                          : Qt::ToolButtonIconOnly);
    // Must precede setChecked, which has no effect on a button that is not checkable.
    button->setCheckable(model.Style() == tbsCheck);
    button->setChecked(model.Down());
}

// The region selection dialog in an (offscreen) window: the graph shows the picture with the
// circle node, and a real mouse drag on its widget writes the new diameter into the edit.

#include "app/FormRegionSelection.h"
#include "platform/core/Classes.h"
#include "platform/qt/QtControlPeer.h"
#include "tests/platform/qt/QtTestEnvironment.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

namespace
{
void Send(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST(RegionSelectionPeer, ARealDragOnTheGraphRewritesTheDiameter)
{
    std::unique_ptr<TFormRegionSelection> dialog(NewForm<TFormRegionSelection>(nullptr));
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(400, 300);
    picture.Canvas()->Brush.Color = clGray;
    picture.Canvas()->FillRect(TRect(0, 0, 400, 300));
    TMemoryStream stream;
    picture.SaveToStream(stream);
    dialog->SetRegionBackground(stream);
    dialog->CheckBoxInclusion->SetChecked(true); // diameter 100 about 200, 200
    dialog->Show();
    QApplication::processEvents();

    QWidget* graph = WidgetOf(dialog->Graph);
    ASSERT_NE(graph, nullptr);
    dialog->Graph->ClearSelection(); // no handle over the outline
    QApplication::processEvents();
    const QImage shown = graph->grab().toImage();
    EXPECT_EQ(shown.pixelColor(120, 120), QColor(128, 128, 128)); // the picture
    EXPECT_EQ(shown.pixelColor(200, 150), QColor(Qt::green));     // the circle's top, in lime

    dialog->InclusionNode->SetSelected(true);
    Send(graph, QEvent::MouseButtonPress, QPoint(250, 200), Qt::LeftButton);
    Send(graph, QEvent::MouseMove, QPoint(265, 200), Qt::LeftButton);
    Send(graph, QEvent::MouseMove, QPoint(280, 200), Qt::LeftButton);
    Send(graph, QEvent::MouseButtonRelease, QPoint(280, 200), Qt::NoButton);
    EXPECT_EQ(dialog->EditInclDiameter->Text(), L"130");
    EXPECT_EQ(dialog->EditInclCenterX->Text(), L"215");
}
} // namespace

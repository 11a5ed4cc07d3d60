// The grid peer's scroll bar: where it stands, and the user's bar clicks, wheel and keys moving
// the model's rows, which the painting then shows.

#include "platform/graphics/Graphics.h"
#include "platform/qt/QtControlPeer.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/Grids.h"
#include "tests/platform/qt/QtTestEnvironment.h"
#include "tests/testing/ShownForm.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace
{
// A 120 x 100 grid of 15 rows of 18 pixels under a vertical bar; each row paints in its own
// colour.
class TGridForm : public TForm
{
public:
    explicit TGridForm(TComponent* owner) : TForm(owner)
    {
        SetBounds(0, 0, 300, 200);
        Grid = Build<TDrawGrid>(this, this, L"Grid",
                                {{L"Left", 10},
                                 {L"Top", 10},
                                 {L"Width", 120},
                                 {L"Height", 100},
                                 {L"ColCount", 1},
                                 {L"RowCount", 15},
                                 {L"FixedCols", 0},
                                 {L"FixedRows", 0},
                                 {L"DefaultRowHeight", 18},
                                 {L"ScrollBars", ssVertical}});
        Grid->OnDrawCell = [this](TObject*, int, int row, TRect rect, TGridDrawState)
        {
            Grid->Canvas()->Brush.Color = RowColour(row);
            Grid->Canvas()->FillRect(rect);
        };
    }
    static TColor RowColour(int row) { return static_cast<TColor>(0x100000 * row + 0x40); }
    TDrawGrid* Grid = nullptr;
};

class GridPeer : public ShownForm<TGridForm>
{
protected:
    QWidget* GridWidget() { return WidgetOf(form->Grid); }
    QScrollBar* VerticalBar()
    {
        for (QScrollBar* bar : GridWidget()->findChildren<QScrollBar*>())
            if (bar->orientation() == Qt::Vertical)
                return bar;
        return nullptr;
    }
    // The colour the window shows at the top left of the grid's cells.
    QColor TopColour()
    {
        QApplication::processEvents();
        return GridWidget()->grab().toImage().pixelColor(3, 3);
    }
    static QColor Colour(int row)
    {
        const TColor c = TGridForm::RowColour(row);
        return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    }
};

TEST_F(GridPeer, TheBarStandsBesideTheCellsWithTheModelsRange)
{
    QScrollBar* bar = VerticalBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->geometry(),
              QRect(form->Grid->ClientWidth(), 0, 120 - form->Grid->ClientWidth(), 100));
    EXPECT_LT(form->Grid->ClientWidth(), 120);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), form->Grid->MaxTopRow());
    EXPECT_EQ(bar->pageStep(), form->Grid->VisibleRowCount());
    // Rows that fit hide the bar and give its room back to the cells.
    form->Grid->SetRowCount(3);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(form->Grid->ClientWidth(), 120);
}

TEST_F(GridPeer, ClickingTheBarScrollsTheRowsAndThePaintingFollows)
{
    QScrollBar* bar = VerticalBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(TopColour(), Colour(0));
    // A click below the thumb pages down.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 20));
    EXPECT_EQ(form->Grid->TopRow(), form->Grid->VisibleRowCount());
    EXPECT_EQ(TopColour(), Colour(form->Grid->TopRow()));
    bar->setValue(bar->maximum());
    EXPECT_EQ(form->Grid->TopRow(), form->Grid->MaxTopRow());
    // The last row shows whole at the bottom.
    const TRect last = form->Grid->CellRect(0, 14);
    ASSERT_LE(last.Bottom, form->Grid->ClientHeight());
    QApplication::processEvents();
    EXPECT_EQ(GridWidget()->grab().toImage().pixelColor(3, last.Bottom - 2), Colour(14));
    // Scrolling in code moves the bar.
    form->Grid->SetTopRow(2);
    EXPECT_EQ(bar->value(), 2);
}

TEST_F(GridPeer, TheWheelAndTheKeysScrollTheRows)
{
    QWidget* widget = GridWidget();
    const QPointF at(10, 10);
    QWheelEvent down(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &down);
    EXPECT_EQ(form->Grid->TopRow(), 3);
    EXPECT_EQ(VerticalBar()->value(), 3);
    EXPECT_EQ(TopColour(), Colour(3));

    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(form->Grid->Row(), 14);
    EXPECT_EQ(form->Grid->TopRow(), form->Grid->MaxTopRow());
    QTest::keyClick(widget, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(form->Grid->TopRow(), 0);
    QTest::keyClick(widget, Qt::Key_PageDown);
    EXPECT_EQ(form->Grid->Row(), form->Grid->VisibleRowCount());
}
} // namespace

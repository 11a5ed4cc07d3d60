// The scroll box peer's positions both ways, mouse enter and leave from Qt, and the Qt
// clipboard.

#include "platform/graphics/Graphics.h"
#include "platform/qt/QtControlPeer.h"
#include "platform/ui/ExtControls.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/UIServices.h"
#include "tests/platform/qt/QtTestEnvironment.h"
#include "tests/testing/ShownForm.h"

#include <QClipboard>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace
{
// A 200 x 100 scroll box holding an 800 x 400 panel.
class TScrollForm : public TForm
{
public:
    explicit TScrollForm(TComponent* owner) : TForm(owner)
    {
        SetBounds(0, 0, 300, 200);
        Box = Build<TScrollBox>(this, this, L"Box",
                                {{L"Left", 0}, {L"Top", 0}, {L"Width", 200}, {L"Height", 100}});
        Content = Build<TPanel>(this, Box, L"Content",
                                {{L"Left", 0}, {L"Top", 0}, {L"Width", 800}, {L"Height", 400}});
    }
    TScrollBox* Box = nullptr;
    TPanel* Content = nullptr;
};

class ScrollPeer : public ShownForm<TScrollForm>
{
protected:
    QScrollArea* Area() { return qobject_cast<QScrollArea*>(WidgetOf(form->Box)); }
};

TEST_F(ScrollPeer, TheViewFollowsTheModelAndTheUsersScrollingComesBack)
{
    ASSERT_NE(Area(), nullptr);
    // The view less the frame and the shown scroll bars is the model's client area.
    EXPECT_EQ(form->Box->ClientWidth(), Area()->viewport()->width());
    EXPECT_EQ(form->Box->ClientHeight(), Area()->viewport()->height());
    EXPECT_LT(form->Box->ClientWidth(), 200);

    form->Box->HorzScrollBar()->SetPosition(150);
    form->Box->VertScrollBar()->SetPosition(90);
    EXPECT_EQ(Area()->horizontalScrollBar()->value(), 150);
    EXPECT_EQ(Area()->verticalScrollBar()->value(), 90);

    Area()->horizontalScrollBar()->setValue(60);
    EXPECT_EQ(form->Box->HorzScrollBar()->Position(), 60);
    // The end of Qt's range is reachable in the model too.
    Area()->verticalScrollBar()->setValue(Area()->verticalScrollBar()->maximum());
    EXPECT_EQ(form->Box->VertScrollBar()->Position(), Area()->verticalScrollBar()->maximum());
    EXPECT_EQ(form->Box->VertScrollBar()->Position(), form->Box->VertScrollBar()->MaxPosition());
}

TEST_F(ScrollPeer, AGrownChildGrowsTheScrolledContent)
{
    form->Content->SetWidth(1500);
    form->Box->HorzScrollBar()->SetPosition(1200);
    EXPECT_EQ(Area()->horizontalScrollBar()->value(), 1200);
}

TEST_F(ScrollPeer, EnteringAndLeavingAWidgetFireTheModelsEvents)
{
    std::vector<std::string> fired;
    form->Content->OnMouseEnter = [&](TObject*) { fired.push_back("enter"); };
    form->Content->OnMouseLeave = [&](TObject*) { fired.push_back("leave"); };
    QWidget* widget = WidgetOf(form->Content);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(widget, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
    EXPECT_EQ(fired, (std::vector<std::string>{"enter", "leave"}));
    // Closing the window sends leave events too; fired is gone by then.
    form->Content->OnMouseEnter = nullptr;
    form->Content->OnMouseLeave = nullptr;
}

TEST(QtClipboard, ThePictureReachesTheSystemClipboard)
{
    TBitmap picture;
    picture.SetSize(4, 3);
    picture.SetPixelColor(3, 2, clRed);
    ClipboardService().SetBitmap(picture);
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(4, 3));
    EXPECT_EQ(copied.pixelColor(3, 2), QColor(255, 0, 0));
}
} // namespace

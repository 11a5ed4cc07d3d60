// The main window shown through the Qt peers (offscreen): every component has its widget, the
// menus and tool buttons show the actions, and the progress bar and plot follow the model.

#include "app/FormMain.h"
#include "platform/qt/QtControlPeer.h"
#include "tests/platform/qt/QtTestEnvironment.h"
#include "tests/testing/ShownForm.h"

#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace
{
class FormMainPeers : public ShownForm<TFormMain>
{
protected:
    void SetUp() override
    {
        // Set ahead of the base SetUp, since the first test expects the window to carry this
        // title.
        Application->SetTitle(L"Vendrix");
        ShownForm::SetUp();
    }

    // The texts of a menu's visible entries, separators as "-".
    static QStringList VisibleEntries(const QMenu* menu)
    {
        QStringList entries;
        for (const QAction* action : menu->actions())
            if (action->isVisible())
                entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return entries;
    }
};

// Walks the ownership tree but checks the parent tree: a control's widget must lie inside the
// widget of its Parent, whoever owns it.
void ExpectWidgetsOfOwnedControls(const TComponent* owner)
{
    for (int i = 0; i < owner->ComponentCount(); ++i)
    {
        const TComponent* component = owner->Components(i);
        // Recursing before the filter below means that components owned by a non-control or an
        // unparented control are still visited.
        ExpectWidgetsOfOwnedControls(component);
        const auto* control = dynamic_cast<const TControl*>(component);
        if (!control || !control->Parent())
            continue;
        SCOPED_TRACE(ToUtf8(control->Name()));
        QWidget* widget = WidgetOf(control);
        // A failure here leaves only this level of the recursion; the callers go on with their
        // remaining components.
        ASSERT_NE(widget, nullptr);
        // Holds at any depth, so a peer may put helper widgets between parent and child.
        EXPECT_TRUE(WidgetOf(control->Parent())->isAncestorOf(widget));
    }
}

TEST_F(FormMainPeers, EveryControlHasAWidgetInItsParentsWidget)
{
    ExpectWidgetsOfOwnedControls(form);
    QWidget* window = WidgetOf(form);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Vendrix"));
    EXPECT_TRUE(WidgetOf(form->sp_XYPlotSize)->isVisible());
    EXPECT_FALSE(WidgetOf(form->LabelClickDetail)->isVisible());
}

TEST_F(FormMainPeers, TheMenuBarShowsTheMenusAndHidesTheHiddenItems)
{
    QMenuBar* bar = WidgetOf(form)->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QStringList titles;
    for (const QAction* action : bar->actions())
        titles << action->text();
    EXPECT_EQ(titles, QStringList({"Datei", "Analyse", "Optionen", "Ergebnisse", "Hilfe"}));
    // Positions follow the title list checked above: 2 is Optionen, 0 is Datei.
    const QMenu* options = bar->actions().at(2)->menu();
    ASSERT_NE(options, nullptr);
    EXPECT_FALSE(VisibleEntries(options).contains(QStringLiteral("Druckvorlage ändern")));
    EXPECT_FALSE(VisibleEntries(options).contains(QStringLiteral("Allgemeine Einstellungen")));
    EXPECT_TRUE(VisibleEntries(options).contains(QStringLiteral("SHA-Werte anzeigen")));
    const QMenu* file = bar->actions().at(0)->menu();
    ASSERT_NE(file, nullptr);
    // Taken from the unfiltered action list, so hidden entries would count towards the index here,
    // unlike in VisibleEntries.
    EXPECT_EQ(file->actions().at(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    EXPECT_FALSE(file->actions().at(0)->isEnabled());
}

TEST_F(FormMainPeers, ToolButtonsShowTheirActionsState)
{
    auto* start = qobject_cast<QToolButton*>(WidgetOf(form->ToolButton4));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->text(), QStringLiteral("Start"));
    EXPECT_FALSE(start->isEnabled());
    // The left edge 105 is three times the width 35, room for exactly three such buttons before
    // this one.
    EXPECT_EQ(start->geometry(), QRect(105, 0, 35, 35));
    form->ActionStart->SetEnabled(true);
    // Lets pending events run, so that the widget is read after the action's change has reached
    // it.
    QApplication::processEvents();
    EXPECT_TRUE(start->isEnabled());
}

TEST_F(FormMainPeers, TheProgressBarAndThePlotFollowTheModel)
{
    auto* bar = qobject_cast<QProgressBar*>(WidgetOf(form->ProgressBar()));
    ASSERT_NE(bar, nullptr);
    AnalysisHost->SetProgress(40);
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 40);
    const TRect panel = form->StatusBarMain->PanelRect(5);
    // Only the left edge is compared, so the bar's width and height within the panel stay free.
    EXPECT_EQ(bar->geometry().left(), panel.Left);

    // Fixed ranges keep the added point from rescaling the axes, so 5 and 4 map to known places in
    // the plot.
    form->sp_XYPlotSize->LeftAxis()->SetMinMax(0, 10);
    form->sp_XYPlotSize->BottomAxis()->SetMinMax(0, 10);
    form->sp_SpectrLinesSize->AddXY(5, 8);
    QApplication::processEvents();
    const QImage shown = WidgetOf(form->sp_XYPlotSize)->grab().toImage();
    // The value at x = 5 is 8, so y = 4 is halfway up the bar, clear of its top edge and of the
    // axis line.
    const QColor bar5 =
        shown.pixelColor(form->sp_XYPlotSize->XToPixel(5), form->sp_XYPlotSize->YToPixel(4));
    // RGB puts red in the lowest byte, so 0x8C5014 reads as red 20, green 80, blue 140.
    EXPECT_EQ(RGB(static_cast<uint8_t>(bar5.red()), static_cast<uint8_t>(bar5.green()),
                  static_cast<uint8_t>(bar5.blue())),
              0x8C5014u);
}
} // namespace

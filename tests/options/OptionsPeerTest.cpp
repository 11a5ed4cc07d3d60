// The options form shown through the Qt peers (offscreen): every page and control has its
// widget with the design state, and user input reaches the enabling rules.

#include "options/FormOptions.h"
#include "platform/qt/QtControlPeer.h"
#include "tests/options/OptionsFormControls.h"
#include "tests/testing/ShownForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>
#include <vector>

namespace
{

using OptionsPeers = ShownForm<TFormOptions>;

// A click on the box itself (the widget is wider than its text).
void ClickBox(const TCheckBox* box)
{
    QWidget* widget = WidgetOf(box);
    // mouseClick without a point hits the widget's centre, which in a wide check box can lie right
    // of the text, where Qt does not toggle it. Six pixels from the left edge, at half the height,
    // stays on the box.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2));
}

// The widget's own enabled flag, apart from its parents' (as the model keeps it).
bool EnabledOnItsOwn(const QWidget* widget)
{
    // isEnabled() is also false when an ancestor is disabled. Qt sets WA_ForceDisabled on the
    // widget that was itself switched off, so an enabled input inside a disabled group still
    // counts as enabled here.
    return !widget->testAttribute(Qt::WA_ForceDisabled);
}

TEST_F(OptionsPeers, EveryControlHasAWidgetInItsParentsWidget)
{
    int controls = 0;
    for (int i = 0; i < form->ComponentCount(); ++i)
    {
        const auto* control = dynamic_cast<const TControl*>(form->Components(i));
        // Components that are not controls, and controls without a parent, have no place in the
        // widget tree to compare.
        if (!control || !control->Parent())
            continue;
        SCOPED_TRACE(ToUtf8(control->Name()));
        QWidget* widget = WidgetOf(control);
        ASSERT_NE(widget, nullptr);
        // isAncestorOf accepts a descendant at any depth, so a widget between parent and child
        // does not fail the test.
        EXPECT_TRUE(WidgetOf(control->Parent())->isAncestorOf(widget));
        ++controls;
    }
    // Guards against a loop that skipped everything and so passed without checking: the form must
    // hold more parented controls than the expectation table lists.
    EXPECT_GT(controls, static_cast<int>(ExpectedOptionControls().size()));
    EXPECT_TRUE(WidgetOf(form)->isWindow());
    EXPECT_EQ(WidgetOf(form)->windowTitle(), QStringLiteral("Optionen"));
}

TEST_F(OptionsPeers, EveryVisiblePageHasItsTabWithItsCaption)
{
    auto* tabs = qobject_cast<QTabWidget*>(WidgetOf(form->PageControl1));
    ASSERT_NE(tabs, nullptr);
    std::vector<const TTabSheet*> visible;
    for (int i = 0; i < form->PageControl1->PageCount(); ++i)
        if (form->PageControl1->Pages(i)->TabVisible())
            visible.push_back(form->PageControl1->Pages(i));
    // Has to stop the test on a mismatch, because the loop below uses the tab index to read the
    // vector of visible pages.
    ASSERT_EQ(tabs->count(), static_cast<int>(visible.size()));
    for (int i = 0; i < tabs->count(); ++i)
    {
        // Tab numbers count visible pages, not page numbers: with page 2 hidden, page 3 would be
        // tab 2. That is why the filtered vector is indexed and not Pages(i).
        EXPECT_EQ(tabs->tabText(i).toStdWString(), visible[i]->Caption());
        EXPECT_EQ(tabs->widget(i), WidgetOf(visible[i]));
    }
    EXPECT_EQ(tabs->currentIndex(), 0);
}

// The hidden page left the tab bar before the form was first shown.
TEST_F(OptionsPeers, TheValuePageShowsNoTab)
{
    auto* tabs = qobject_cast<QTabWidget*>(WidgetOf(form->PageControl1));
    ASSERT_NE(tabs, nullptr);
    EXPECT_FALSE(form->TabSheet1->TabVisible());
    // indexOf returns -1 for a widget that is not among the tabs, so the page's widget may exist
    // but must not be in the bar.
    EXPECT_EQ(tabs->indexOf(WidgetOf(form->TabSheet1)), -1);
}

TEST_F(OptionsPeers, OptionWidgetsShowTheDesignState)
{
    for (const TExpectedControl& expected : ExpectedOptionControls())
    {
        SCOPED_TRACE(ToUtf8(expected.Name));
        const auto* control = dynamic_cast<const TControl*>(form->FindComponent(expected.Name));
        ASSERT_NE(control, nullptr);
        QWidget* widget = WidgetOf(control);
        ASSERT_NE(widget, nullptr);
        // Compares the own flag, since a control that is enabled by design may sit in a disabled
        // parent.
        EXPECT_EQ(EnabledOnItsOwn(widget), expected.Enabled);
        const auto* edit = dynamic_cast<const TCustomEdit*>(control);
        auto* line = qobject_cast<QLineEdit*>(widget);
        // Both casts must succeed: an edit whose widget is not a QLineEdit is passed over here,
        // not failed.
        if (edit && line)
        {
            EXPECT_EQ(line->text().toStdWString(), edit->Text());
        }
        if (const auto* box = dynamic_cast<const TCheckBox*>(control))
        {
            auto* check = qobject_cast<QCheckBox*>(widget);
            ASSERT_NE(check, nullptr);
            EXPECT_EQ(check->isChecked(), box->Checked());
            EXPECT_EQ(check->text().toStdWString(), box->Caption());
        }
        if (const auto* combo = dynamic_cast<const TCustomCombo*>(control))
        {
            auto* list = qobject_cast<QComboBox*>(widget);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->count(), combo->Items()->Count());
            // QComboBox reports -1 when nothing is selected, so this also compares the unselected
            // state.
            EXPECT_EQ(list->currentIndex(), combo->ItemIndex());
        }
        auto* label = qobject_cast<QLabel*>(widget);
        if (dynamic_cast<const TLabel*>(control) && label)
        {
            EXPECT_EQ(label->text().toStdWString(), control->Caption());
        }
    }
}

TEST_F(OptionsPeers, ClickingTheSwitchesEnablesTheirInputs)
{
    form->PageControl1->SetActivePage(form->TabSheetWaterShed);
    // Runs the pending layout and show events of the new page, so that ClickBox takes its point
    // from the box's final height.
    QApplication::processEvents();
    ClickBox(form->CheckBoxSeparation);
    EXPECT_TRUE(form->CheckBoxSeparation->Checked());
    EXPECT_TRUE(WidgetOf(form->EditWaterShedPercentile)->isEnabled());
    EXPECT_TRUE(WidgetOf(form->CheckBoxArea)->isEnabled());
    // The rules are chained: separation releases the area check box, but the area input waits
    // until that box is checked too.
    EXPECT_FALSE(WidgetOf(form->EditAreaExclusion)->isEnabled());

    ClickBox(form->CheckBoxArea);
    EXPECT_TRUE(WidgetOf(form->EditAreaExclusion)->isEnabled());

    form->PageControl1->SetActivePage(form->TabSheetAnalysisI);
    QApplication::processEvents();
    auto* kind = qobject_cast<QComboBox*>(WidgetOf(form->ComboBoxThresholdKind));
    ASSERT_NE(kind, nullptr);
    kind->setFocus();
    // Down in a closed, focused combo box selects the next entry, so three presses lead from index
    // 0 to 3.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(kind, Qt::Key_Down);
    EXPECT_EQ(form->ComboBoxThresholdKind->ItemIndex(), 3);
    // Index 3 swaps the inputs: the fixed threshold opens and the relative one closes.
    EXPECT_TRUE(WidgetOf(form->EditThresFixed)->isEnabled());
    EXPECT_FALSE(WidgetOf(form->EditRelThresCol)->isEnabled());
}

TEST_F(OptionsPeers, SwatchesShowTheirColours)
{
    const QColor shown = WidgetOf(form->PanelButtonColorManualExcl)
                             ->palette()
                             .color(WidgetOf(form->PanelButtonColorManualExcl)->backgroundRole());
    // The colour number keeps red in its lowest byte and blue in the third, so 0x00FFFF splits
    // into red FF, green FF and blue 00. Read in the usual RGB order it would be cyan.
    EXPECT_EQ(shown, QColor(0xFF, 0xFF, 0x00)) << "0x00FFFF is yellow";
}

} // namespace

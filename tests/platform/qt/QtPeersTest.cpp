/*
 * Shows a form with many kinds of control in a Qt window and checks the link between model and
 * widgets in both directions. A test either changes the model and reads the widget found through
 * WidgetOf, or sends input to the widget and reads the model back, often counting handler calls in
 * the fixture. Controls on a tab page need that page made active, and events processed, before
 * they are grabbed or clicked. Further tests cover closing, maximizing and releasing the window,
 * exceptions in handlers, and menu short-cuts that take a key ahead of the focused control.
 */
#include "platform/graphics/Graphics.h"
#include "platform/qt/QtControlPeer.h"
#include "tests/platform/qt/QtTestEnvironment.h"
#include "tests/platform/ui/AllControlsForm.h"
#include "tests/testing/ShownForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

namespace
{

// The test form shown in a real (offscreen) window, with a counter of the events it fires.
class Peers : public ShownForm<TAllControlsForm>
{
protected:
    // A widget of another class casts to null. That is recorded as a failure but does not stop the
    // test, so the null still reaches the caller.
    template <class W> W* Widget(const TControl* control)
    {
        auto* widget = qobject_cast<W*>(WidgetOf(control));
        EXPECT_NE(widget, nullptr) << "no widget of the expected kind";
        return widget;
    }

    // Starts at zero for each test, because the test framework builds a new fixture object every
    // time.
    int fired = 0;
};

TEST_F(Peers, EveryControlHasAWidgetInItsParentsWidget)
{
    for (int i = 0; i < form->ComponentCount(); ++i)
    {
        const auto* control = dynamic_cast<const TControl*>(form->Components(i));
        // Components that are not controls, and controls without a parent, have no parent widget
        // to be checked against.
        if (!control || !control->Parent())
            continue;
        SCOPED_TRACE(ToUtf8(control->Name()));
        QWidget* widget = WidgetOf(control);
        ASSERT_NE(widget, nullptr);
        // Ancestor, not direct parent: Qt puts widgets of its own in between, such as the viewport
        // of a scroll area or the page stack of a tab widget.
        EXPECT_TRUE(WidgetOf(control->Parent())->isAncestorOf(widget));
    }
    EXPECT_TRUE(WidgetOf(form)->isWindow());
    EXPECT_TRUE(WidgetOf(form)->isVisible());
}

TEST_F(Peers, ModelChangesShowInTheWidgets)
{
    // No events are processed between these changes and the checks below, so the widgets have to
    // follow at once and not at the next turn of the event loop.
    form->SetCaption(L"Optionen");
    form->Edit1->SetText(L"2.5");
    form->Label1->SetCaption(L"Schwelle");
    form->CheckBox1->SetChecked(true);
    form->ComboBox1->SetItemIndex(2);
    form->TrackBar1->SetPosition(70);
    form->ProgressBar1->SetPosition(40);
    form->Memo1->Lines()->Add(L"Dritte Zeile");
    form->ListBox1->Items()->SetStrings(1, L"Zwo");
    form->ListBox1->SetItemIndex(2);
    form->RadioGroup1->SetItemIndex(3);
    form->Button1->SetEnabled(false);
    form->Edit1->SetBounds(10, 40, 90, 21);

    EXPECT_EQ(WidgetOf(form)->windowTitle(), QStringLiteral("Optionen"));
    EXPECT_EQ(Widget<QLineEdit>(form->Edit1)->text(), QStringLiteral("2.5"));
    EXPECT_EQ(WidgetOf(form->Edit1)->geometry(), QRect(10, 40, 90, 21));
    EXPECT_EQ(Widget<QLabel>(form->Label1)->text(), QStringLiteral("Schwelle"));
    EXPECT_TRUE(Widget<QCheckBox>(form->CheckBox1)->isChecked());
    EXPECT_EQ(Widget<QComboBox>(form->ComboBox1)->currentText(), QStringLiteral("Bimodal log"));
    EXPECT_EQ(Widget<QSlider>(form->TrackBar1)->value(), 70);
    EXPECT_EQ(Widget<QProgressBar>(form->ProgressBar1)->value(), 40);
    EXPECT_EQ(Widget<QPlainTextEdit>(form->Memo1)->toPlainText(),
              QStringLiteral("Erste Zeile\nZweite Zeile\nDritte Zeile"));
    auto* list = Widget<QListWidget>(form->ListBox1);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Zwo"));
    EXPECT_EQ(list->currentRow(), 2);
    const QList<QRadioButton*> radios = WidgetOf(form->RadioGroup1)->findChildren<QRadioButton*>();
    // The count is asserted before indexing, since the last button is read as radios[3].
    ASSERT_EQ(radios.size(), 4);
    EXPECT_TRUE(radios[3]->isChecked());
    EXPECT_FALSE(radios[0]->isChecked());
    EXPECT_FALSE(WidgetOf(form->Button1)->isEnabled());
}

TEST_F(Peers, AWrappingAutoSizedLabelGrowsDownToShowItsWholeText)
{
    form->Label1->SetWordWrap(true);
    form->Label1->SetBounds(8, 8, 65, 17);
    form->Label1->SetCaption(L"Schwelle : TP: 118; T: 121");
    auto* label = Widget<QLabel>(form->Label1);
    // The width stays as set and only the height may grow. Being more than two text lines high
    // shows that the caption really wrapped.
    EXPECT_EQ(label->width(), 65);
    EXPECT_GE(label->height(), label->heightForWidth(65));
    EXPECT_GT(label->height(), 2 * label->fontMetrics().height());
    form->Label1->SetAutoSize(false);
    form->Label1->SetBounds(8, 8, 65, 17); // a fixed size stays as designed
    EXPECT_EQ(label->geometry(), QRect(8, 8, 65, 17));
}

TEST_F(Peers, EditsShowATextSetInCodeFromItsStartAndTheSelectionMadeInCode)
{
    QLineEdit* edit = Widget<QLineEdit>(form->Edit1);
    form->Edit1->SetText(L"2f9a0c7e61d54b3a8e0f2c4d6b8a1e3f5c7d9b0a2e4f6c8d0b1a3c5e7f9d2b4a");
    // QLineEdit puts its cursor at the end when a text is set, which would show the tail of a long
    // text, so the peer has to move it back to the start.
    EXPECT_EQ(edit->cursorPosition(), 0);
    form->Edit1->SelectAll();
    EXPECT_EQ(edit->selectedText(), edit->text());
    // What the user selects goes back to the model.
    edit->setSelection(2, 3);
    EXPECT_EQ(form->Edit1->SelStart(), 2);
    // Positions count from zero: three characters from position 2 of "2f9a0c..." are "9a0".
    EXPECT_EQ(form->Edit1->SelText(), L"9a0");
    edit->setCursorPosition(5);
    // Moving the cursor drops the selection, so the model's start becomes the cursor position and
    // its length zero.
    EXPECT_EQ(form->Edit1->SelStart(), 5);
    EXPECT_EQ(form->Edit1->SelLength(), 0);
}

TEST_F(Peers, ABitBtnShowsThePictureOfItsImageList)
{
    auto* button = Widget<QPushButton>(form->BitBtnOk);
    EXPECT_TRUE(button->icon().isNull());
    TImageList images(nullptr);
    TBitmap picture;
    picture.SetSize(16, 16);
    picture.Canvas()->Brush.Color = clGreen;
    picture.Canvas()->FillRect(TRect(0, 0, 16, 16));
    images.Add(&picture, nullptr);
    form->BitBtnOk->SetImages(&images);
    form->BitBtnOk->SetImageIndex(0);
    ASSERT_FALSE(button->icon().isNull());
    // clGreen is the dark green with a green part of 128, not Qt::green, which has 255.
    EXPECT_EQ(button->icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(0, 128, 0));
    // The image list is local to this test and is destroyed before the fixture's form, so the
    // button has to let go of it first.
    form->BitBtnOk->SetImages(nullptr);
}

TEST(PeerFonts, AWindowWithoutAFontOfItsOwnShowsThePlatformsDefaultFont)
{
    // The label is owned by the window, so releasing the window is enough.
    std::unique_ptr<TForm> window(NewForm<TForm>(nullptr));
    auto* label = new TLabel(window.get());
    label->SetParent(window.get());
    window->Show();
    EXPECT_EQ(WidgetOf(window.get())->font().pointSize(), 8);
    EXPECT_EQ(WidgetOf(label)->font().pointSize(), 8);
    EXPECT_EQ(WidgetOf(label)->font().family(), QStringLiteral("Tahoma"));
    TFont large;
    large.SetSize(14);
    window->SetFont(&large);
    // The label has no font of its own, so it takes over the one its window is given, even after
    // being shown.
    EXPECT_EQ(WidgetOf(label)->font().pointSize(), 14);
}

// A disabled control looks disabled: the window's own font colour and a control's background
// colour are the enabled look and leave the style's greyed text and background alone.
TEST(PeerColours, ADisabledEditLooksDisabledUnderAWindowWithItsOwnFont)
{
    std::unique_ptr<TForm> window(NewForm<TForm>(nullptr));
    TFont font;
    font.Name = L"Tahoma";
    font.Color = clWindowText;
    window->SetFont(&font);
    auto* edit = new TEdit(window.get());
    edit->SetParent(window.get());
    // The options' help memos and image panels are cream.
    auto* cream = new TEdit(window.get());
    cream->SetParent(window.get());
    // The colour is stored with blue in the high byte: 0xF0FBFF is red FF, green FB, blue F0, the
    // order in which the last check spells it out.
    cream->SetColor(0xF0FBFF);
    window->Show();
    // The application's palette is the reference for what the style itself would show.
    const QPalette style = QApplication::palette();
    for (TEdit* control : {edit, cream})
    {
        control->SetEnabled(false);
        const QPalette shown = WidgetOf(control)->palette();
        EXPECT_EQ(shown.color(QPalette::Disabled, QPalette::Text),
                  style.color(QPalette::Disabled, QPalette::Text));
        EXPECT_EQ(shown.color(QPalette::Disabled, QPalette::Base),
                  style.color(QPalette::Disabled, QPalette::Base));
        // A palette keeps its colour groups apart, so the enabled look can be read while the
        // control is disabled. The window's font colour must still be there.
        EXPECT_EQ(shown.color(QPalette::Active, QPalette::Text), QColor(Qt::black));
    }
    EXPECT_EQ(WidgetOf(edit)->palette().color(QPalette::Active, QPalette::Base),
              style.color(QPalette::Active, QPalette::Base));
    EXPECT_EQ(WidgetOf(cream)->palette().color(QPalette::Active, QPalette::Base),
              QColor(0xFF, 0xFB, 0xF0));
}

TEST_F(Peers, HidingAParentHidesTheChildWidgets)
{
    form->GroupBox1->SetVisible(false);
    EXPECT_FALSE(WidgetOf(form->GroupBox1)->isVisible());
    // The radio button itself was not hidden; Qt reports a widget as invisible while an ancestor
    // is hidden, and it comes back with the group box.
    EXPECT_FALSE(WidgetOf(form->RadioButton1)->isVisible());
    form->GroupBox1->SetVisible(true);
    EXPECT_TRUE(WidgetOf(form->RadioButton1)->isVisible());
}

TEST_F(Peers, TypingIntoAnEditSetsTheTextAndFiresOnChangePerKey)
{
    form->Edit1->OnChange = [&](TObject* sender)
    {
        EXPECT_EQ(sender, form->Edit1);
        ++fired;
    };
    QLineEdit* edit = Widget<QLineEdit>(form->Edit1);
    // With the old text selected, the first key replaces it in a single change, so the four keys
    // of "0,75" give exactly four OnChange calls.
    edit->selectAll();
    QTest::keyClicks(edit, "0,75");
    EXPECT_EQ(form->Edit1->Text(), L"0,75");
    EXPECT_TRUE(form->Edit1->Modified());
    EXPECT_EQ(fired, 4);
    // Setting the same text from the model leaves the widget (and its cursor) alone.
    const int cursor = edit->cursorPosition();
    form->Edit1->SetText(L"0,75");
    EXPECT_EQ(edit->cursorPosition(), cursor);
}

TEST_F(Peers, ClickingACheckBoxTogglesTheModelAndFiresOnClickOnce)
{
    form->CheckBox1->OnClick = [&](TObject*) { ++fired; };
    QTest::mouseClick(Widget<QCheckBox>(form->CheckBox1), Qt::LeftButton);
    EXPECT_TRUE(form->CheckBox1->Checked());
    QTest::mouseClick(Widget<QCheckBox>(form->CheckBox1), Qt::LeftButton);
    EXPECT_FALSE(form->CheckBox1->Checked());
    // Two clicks, two calls: if setting the model's state came back from the widget as another
    // click, the count would be higher.
    EXPECT_EQ(fired, 2);
}

TEST_F(Peers, ClickingARadioButtonChecksItAndUnchecksItsSibling)
{
    form->RadioButton1->OnClick = [&](TObject*) { ++fired; };
    QTest::mouseClick(Widget<QRadioButton>(form->RadioButton1), Qt::LeftButton);
    EXPECT_TRUE(form->RadioButton1->Checked());
    EXPECT_FALSE(form->RadioButton2->Checked());
    EXPECT_FALSE(Widget<QRadioButton>(form->RadioButton2)->isChecked());
    // Clicking the checked button again keeps it checked, in the model and on screen.
    QTest::mouseClick(Widget<QRadioButton>(form->RadioButton1), Qt::LeftButton);
    EXPECT_TRUE(Widget<QRadioButton>(form->RadioButton1)->isChecked());
    // The second click changed nothing, so the count is still that of the first.
    EXPECT_EQ(fired, 1);
}

TEST_F(Peers, ChoosingInARadioGroupSetsItemIndexAndFiresOnClick)
{
    form->RadioGroup1->OnClick = [&](TObject*) { ++fired; };
    // The group's buttons are reached as child widgets, in the order of the group's items.
    const QList<QRadioButton*> radios = WidgetOf(form->RadioGroup1)->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 4);
    // On the round box: a radio button takes clicks on its box and text only.
    QTest::mouseClick(radios[2], Qt::LeftButton, {}, QPoint(6, radios[2]->height() / 2));
    EXPECT_EQ(form->RadioGroup1->ItemIndex(), 2);
    EXPECT_FALSE(radios[0]->isChecked());
    EXPECT_EQ(fired, 1);
}

TEST_F(Peers, ButtonClickRunsOnClick)
{
    form->Button1->OnClick = [&](TObject* sender)
    {
        EXPECT_EQ(sender, form->Button1);
        ++fired;
    };
    QTest::mouseClick(Widget<QPushButton>(form->Button1), Qt::LeftButton);
    EXPECT_EQ(fired, 1);
}

TEST_F(Peers, ChoosingAComboItemByKeyFiresTheUserEventsButNotForCodeChanges)
{
    form->ComboBox1->OnChange = [&](TObject*) { ++fired; };
    form->ComboBox1->SetItemIndex(1); // in code: nothing fires
    EXPECT_EQ(fired, 0);
    QComboBox* combo = Widget<QComboBox>(form->ComboBox1);
    combo->setFocus();
    // On a closed combo box the Down key moves straight to the next item, here from index 1 to 2,
    // without opening the list.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(form->ComboBox1->ItemIndex(), 2);
    EXPECT_EQ(form->ComboBox1->Text(), L"Bimodal log");
    EXPECT_EQ(fired, 1);
}

TEST_F(Peers, ListAndCheckListInput)
{
    form->ListBox1->OnClick = [&](TObject*) { ++fired; };
    QListWidget* list = Widget<QListWidget>(form->ListBox1);
    // Item views take mouse input on their viewport, and visualItemRect is given in the viewport's
    // coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(form->ListBox1->ItemIndex(), 1);
    EXPECT_EQ(fired, 1);

    int checks = 0;
    form->CheckListBox1->OnClickCheck = [&](TObject*) { ++checks; };
    QListWidget* checkList = Widget<QListWidget>(form->CheckListBox1);
    ASSERT_EQ(checkList->item(1)->checkState(), Qt::Checked);
    checkList->item(0)->setCheckState(Qt::Checked); // what the user's click on the box does
    EXPECT_TRUE(form->CheckListBox1->Checked(0));
    EXPECT_EQ(checks, 1);
    // A change made in code reaches the widget's check mark but does not fire OnClickCheck, so the
    // count stays at 1.
    form->CheckListBox1->SetChecked(1, false);
    EXPECT_EQ(checkList->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(checks, 1);
}

TEST_F(Peers, TrackBarKeysMoveThePositionAndFireOnChange)
{
    form->TrackBar1->OnChange = [&](TObject*) { ++fired; };
    QSlider* slider = Widget<QSlider>(form->TrackBar1);
    slider->setFocus();
    // One press of the arrow moves the slider by one step and must give one OnChange, not a second
    // one when the model's new position is written back.
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(form->TrackBar1->Position(), 51);
    EXPECT_EQ(fired, 1);
}

TEST_F(Peers, PickingATabSelectsThePageUnlessOnChangingRefuses)
{
    QTabWidget* tabs = Widget<QTabWidget>(form->PageControl1);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Erweitert"));
    form->PageControl1->OnChange = [&](TObject*) { ++fired; };
    // tabRect is given in the tab bar's coordinates, so the click goes to the bar and not to the
    // tab widget.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    EXPECT_EQ(form->PageControl1->ActivePage(), form->TabSheetExtended);
    EXPECT_EQ(fired, 1);

    // Refusing keeps the model's page, and the widget has to show the old tab again. OnChange must
    // not fire for a change that did not happen.
    form->PageControl1->OnChanging = [](TObject*, bool& allow) { allow = false; };
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(2).center());
    EXPECT_EQ(form->PageControl1->ActivePage(), form->TabSheetExtended);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(fired, 1);
}

TEST_F(Peers, HiddenTabsLeaveTheTabBarAndComeBackInPageOrder)
{
    QTabWidget* tabs = Widget<QTabWidget>(form->PageControl1);
    form->TabSheetExtended->SetTabVisible(false);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Tabellen"));
    EXPECT_FALSE(WidgetOf(form->TabSheetExtended)->isVisible());
    // With one page hidden, tab and page numbers differ: tab 1 is now the third page, and the
    // click has to select that one.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    EXPECT_EQ(form->PageControl1->ActivePage(), form->TabSheetGrids);

    form->TabSheetExtended->SetTabVisible(true);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Erweitert"));
    // The returning tab pushes the grids page from tab 1 to tab 2. Comparing widgets and not
    // indexes shows that the selected page itself did not change.
    EXPECT_EQ(tabs->currentWidget(), WidgetOf(form->TabSheetGrids));
}

// Aligned controls of a page size themselves by the page; a page as large as the whole control
// would put their lower part under the bottom edge, out of sight.
TEST_F(Peers, PagesAreAsLargeAsTheAreaInsideTheTabs)
{
    for (TTabSheet* page : {form->TabSheetStandard, form->TabSheetGrids})
    {
        form->PageControl1->SetActivePage(page);
        // Gives Qt the chance to lay out the newly shown page before its size is read.
        QApplication::processEvents();
        const QWidget* sheet = WidgetOf(page);
        EXPECT_EQ(page->Width(), sheet->width());
        EXPECT_EQ(page->Height(), sheet->height());
        // The model's top inset has to equal the distance from the control's top edge to the page,
        // measured on the real widgets.
        EXPECT_EQ(form->PageControl1->PageInsets().Top,
                  sheet->mapTo(WidgetOf(form->PageControl1), QPoint(0, 0)).y());
    }
}

TEST_F(Peers, ImageMouseEventsComeInControlCoordinates)
{
    form->PageControl1->SetActivePage(form->TabSheetExtended);
    QApplication::processEvents();
    // The starting values differ from the expected ones, (-1, -1) and the left button, so a
    // handler that never ran cannot pass.
    TPoint down{-1, -1};
    TMouseButton button = mbLeft;
    form->Image1->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int x, int y)
    {
        button = b;
        down = {x, y};
    };
    TPoint moved{-1, -1};
    form->Image1->OnMouseMove = [&](TObject*, TShiftState, int x, int y) { moved = {x, y}; };
    QWidget* image = WidgetOf(form->Image1);
    QTest::mouseClick(image, Qt::RightButton, {}, QPoint(17, 23));
    EXPECT_EQ(down, TPoint(17, 23));
    EXPECT_EQ(button, mbRight);
    // The move is built by hand with no button held. sendEvent delivers it directly, so the result
    // can be checked without processing events.
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 12), image->mapToGlobal(QPointF(30, 12)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(image, &move);
    EXPECT_EQ(moved, TPoint(30, 12));
}

TEST_F(Peers, ImageShowsThePicturesPixels)
{
    form->PageControl1->SetActivePage(form->TabSheetExtended);
    // Without stretching, picture pixels fall one to one on widget pixels from the top left
    // corner, which the checks at (0, 0), (1, 0) and (2, 1) rely on.
    form->Image1->SetStretch(false);
    TBitmap picture;
    picture.SetSize(3, 2);
    picture.Canvas()->SetPixels(1, 0, clRed);
    picture.Canvas()->SetPixels(2, 1, clBlue);
    form->Image1->Picture()->Assign(picture);
    QApplication::processEvents();
    const QImage shot = WidgetOf(form->Image1)->grab().toImage();
    // A pixel that was never set shows as white.
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(1, 0), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(2, 1), QColor(Qt::blue));
}

TEST_F(Peers, GridCellsArePaintedByTheModelAndClicksSelectACell)
{
    form->PageControl1->SetActivePage(form->TabSheetGrids);
    QApplication::processEvents();
    int drawn = 0;
    form->DrawGrid1->OnDrawCell = [&](TObject*, int col, int row, TRect rect, TGridDrawState)
    {
        ++drawn;
        if (col == 1 && row == 2)
        {
            form->DrawGrid1->Canvas()->Brush.Color = clLime;
            form->DrawGrid1->Canvas()->FillRect(rect);
        }
    };
    QWidget* grid = WidgetOf(form->DrawGrid1);
    // Grabbing makes the widget paint, and this is when OnDrawCell is called.
    const QImage shot = grid->grab().toImage();
    EXPECT_GT(drawn, 0);
    const TRect cell = form->DrawGrid1->CellRect(1, 2);
    // Sampled two pixels inside the cell to stay clear of its edge. clLime is the full green that
    // Qt calls green.
    EXPECT_EQ(shot.pixelColor(cell.Left + 2, cell.Top + 2), QColor(Qt::green));

    form->DrawGrid1->OnClick = [&](TObject*) { ++fired; };
    const TRect target = form->DrawGrid1->CellRect(2, 3);
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(target.Left + 3, target.Top + 3));
    EXPECT_EQ(form->DrawGrid1->Col(), 2);
    EXPECT_EQ(form->DrawGrid1->Row(), 3);
    EXPECT_EQ(fired, 1);
}

TEST_F(Peers, MainMenuFollowsTheModelAndRunsItsItems)
{
    QMenuBar* bar = WidgetOf(form)->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_FALSE(bar->actions().isEmpty());
    EXPECT_EQ(bar->actions().front()->text(), QStringLiteral("&Datei"));
    // The client area lies below the bar.
    EXPECT_EQ(form->Height() - form->ClientHeight(), bar->sizeHint().height());

    form->MFile->SetCaption(L"&File");
    QApplication::processEvents();
    EXPECT_EQ(bar->actions().front()->text(), QStringLiteral("&File"));

    form->MOpen->OnClick = [&](TObject*) { ++fired; };
    QMenu* file = bar->actions().front()->menu();
    ASSERT_NE(file, nullptr);
    // Triggering the action stands for picking the item, with no need to open the menu. The first
    // item of the first menu is MOpen.
    file->actions().front()->trigger();
    EXPECT_EQ(fired, 1);
}

TEST_F(Peers, ClosingTheWindowAsksTheModel)
{
    bool asked = false;
    form->OnCloseQuery = [&](TObject*, bool& canClose)
    {
        asked = true;
        canClose = false;
    };
    // The handler's veto has to reach Qt's close event. Otherwise the window would vanish while
    // the model still counts as visible.
    WidgetOf(form)->close();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(form->Visible());
    EXPECT_TRUE(WidgetOf(form)->isVisible());
}

TEST_F(Peers, AMaximizedFormTakesTheAreaTheWindowManagerLeavesIt)
{
    // The platform frames a maximized window inside the work area, so the window is smaller
    // than the work area the model first assumes; the bottom of the form must stay in sight.
    const TRect normal = form->BoundsRect();
    form->SetWindowState(wsMaximized);
    QApplication::processEvents();
    const QWidget* window = WidgetOf(form);
    ASSERT_TRUE(window->windowState() & Qt::WindowMaximized);
    const QRect given = window->geometry();
    // QRect's right and bottom name the last pixel inside, while TRect's lie one past it: a window
    // at 0 and 800 wide has right() 799, and TRect needs 800.
    EXPECT_EQ(form->BoundsRect(),
              TRect(given.left(), given.top(), given.right() + 1, given.bottom() + 1));
    EXPECT_EQ(form->WindowState(), wsMaximized);
    EXPECT_EQ(form->RestoredBounds(), normal);
}

TEST_F(Peers, AFormReleasedByItsOwnButtonIsFreedAndItsWindowGoes)
{
    // A QPointer turns null when its widget is deleted, so the widgets can be watched beyond their
    // lifetime.
    QPointer<QWidget> window = WidgetOf(form);
    QPointer<QWidget> button = WidgetOf(form->Button1);
    bool destroyed = false;
    form->OnDestroy = [&](TObject*) { destroyed = true; };
    // Release is called while the button's click is still being handled, so the form may not be
    // freed on the spot. Processing messages afterwards frees it.
    form->Button1->OnClick = [&](TObject*) { form->Release(); };
    QTest::mouseClick(button, Qt::LeftButton);
    Application->ProcessMessages();
    ASSERT_TRUE(destroyed);
    // The form no longer exists, so the fixture must not keep pointing to it.
    form = nullptr;
    // The widgets are deleted later, when no handler of theirs can be running.
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isVisible());
    // Deferred deletes wait for an event loop that the test body does not run, so they are
    // delivered explicitly here.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_FALSE(button);
}

TEST_F(Peers, AnExceptionInAHandlerStaysInTheModelsGuard)
{
    String shown;
    Application->OnException = [&](TObject*, const std::exception& e)
    { shown = FromUtf8(e.what()); };
    // Qt does not support exceptions passing through its event handling, so this one has to be
    // caught between the handler and the widget's event.
    form->Button1->OnClick = [](TObject*) { throw EInvalidOperation(L"kaputt"); };
    QTest::mouseClick(Widget<QPushButton>(form->Button1), Qt::LeftButton);
    // The handler refers to a local of this test, while the application object outlives it, so it
    // is removed before the test ends.
    Application->OnException = nullptr;
    EXPECT_EQ(shown, L"kaputt");
}

} // namespace

namespace
{
TEST_F(Peers, TheScrolledAreaFollowsAChildThatGrowsLater)
{
    auto* area = Widget<QScrollArea>(form->ScrollBox1);
    ASSERT_NE(area, nullptr);
    form->PageControl1->SetActivePage(form->TabSheetExtended);
    // With automatic sizing left on, the label could replace the bounds set below with the size of
    // its text.
    form->LabelInScrollBox->SetAutoSize(false);
    QApplication::processEvents();
    form->LabelInScrollBox->SetBounds(10, 20, 900, 700);
    // Runs the event loop for a moment, so a resize that is only queued can still arrive.
    QTest::qWait(20);
    // The child ends at 10 + 900 = 910 across and 20 + 700 = 720 down, and the scrolled widget has
    // to reach at least that far.
    EXPECT_GE(area->widget()->width(), 910);
    EXPECT_GE(area->widget()->height(), 720);
}
} // namespace

namespace
{
// A form's menu short-cut is the form's before the focused control sees the key, also where the
// control's own keys know the same one (select-all in edits and grids).
class MenuShortCut : public Peers, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(MenuShortCut, WinsOverTheFocusedControlsOwnKey)
{
    // The same keystroke as the Ctrl+A sent to the focused control below.
    constexpr TShortCut ctrlA = 0x4000 | 'A';
    // The parameter is a component's name, looked up at run time. An unknown name or a component
    // that is not a windowed control gives null and stops the test.
    auto* control = dynamic_cast<TWinControl*>(form->FindComponent(FromUtf8(GetParam())));
    ASSERT_NE(control, nullptr);
    form->MOpen->SetShortCut(ctrlA);
    form->MOpen->OnClick = [&](TObject*) { ++fired; };
    // A control on a tab page that is not shown cannot take the focus, so its page is brought to
    // the front first.
    if (auto* sheet = dynamic_cast<TTabSheet*>(control->Parent()))
        form->PageControl1->SetActivePage(sheet);
    QApplication::processEvents();
    QWidget* widget = WidgetOf(control);
    QWidget* window = WidgetOf(form);
    // In Qt a widget has the focus only inside the active window, and it may arrive late, hence
    // the wait before the key is sent.
    QApplication::setActiveWindow(window);
    widget->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget->hasFocus(); }));
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    // Exactly one call: the short-cut has to run the menu item, and run it only once.
    EXPECT_EQ(fired, 1);
}

// Runs the test once for each name, which has to match a component of the form.
INSTANTIATE_TEST_SUITE_P(Controls, MenuShortCut,
                         ::testing::Values("Edit1", "Memo1", "ComboBox1", "StringGrid1", "ListBox1",
                                           "Button1"));
} // namespace

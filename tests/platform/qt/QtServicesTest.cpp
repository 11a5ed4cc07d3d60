/*
 * Exercises the message boxes, modal forms, timer, file dialogs and colour dialog of the platform
 * layer against real Qt widgets. The modal tests arm AnswerModal first and then make the blocking
 * call; the answer runs from a polling timer inside that call's own event loop, so arming it
 * afterwards would be too late. Answers record what they saw in locals of the test, captured by
 * reference, and then close the dialog. Most expectations follow once the call has returned and
 * its result is known.
 */
#include "platform/core/Folders.h"
#include "platform/core/Services.h"
#include "platform/qt/QtControlPeer.h"
#include "platform/qt/QtConvert.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdControls.h"
#include "platform/ui/Timers.h"
#include "tests/platform/qt/QtTestEnvironment.h"
#include "tests/testing/ScratchFolder.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <gtest/gtest.h>

namespace
{

// One box and how it is answered. The rows with Flags 35 expect Yes, No and Cancel with the
// question icon, those with 65 expect OK and Cancel with the information icon.
struct TBoxCase
{
    const char* Name;
    int Flags;
    // The button to press, or NoButton to answer with a key.
    QMessageBox::StandardButton Press;
    // Read only when Press is NoButton; rows that press a button fill it with Qt::Key_unknown.
    Qt::Key Key;
    int Expected;
    QMessageBox::Icon Icon;
};

class MessageBoxTest : public ::testing::TestWithParam<TBoxCase>
{
};

TEST_P(MessageBoxTest, AnswersWithThePlatformsButtonIds)
{
    const TBoxCase& c = GetParam();
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;
    AnswerModal(
        [&](QWidget* modal)
        {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // ASSERT_NE leaves the enclosing function with a plain return, so it ends this lambda
            // and not the test, and the lambda has to return void.
            ASSERT_NE(box, nullptr);
            icon = box->icon();
            caption = box->windowTitle();
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            // Pressing a button by its standard id does not depend on its label or position. The
            // key path instead tests which button Return and Escape stand for: with MB_DEFBUTTON2
            // on a Yes/No box, Return has to give IDNO.
            if (c.Press != QMessageBox::NoButton)
                box->button(c.Press)->click();
            else
                QTest::keyClick(box, c.Key);
        });
    // Blocks until the answer above has closed the box, so icon and caption are filled in when the
    // next lines compare them.
    EXPECT_EQ(ShowMessageBox(L"Möchten Sie die Optionen speichern?", L"Vendrix", c.Flags),
              c.Expected);
    EXPECT_EQ(icon, c.Icon);
    EXPECT_EQ(caption, QStringLiteral("Vendrix"));
}

// The Name of a row becomes the suffix of its test name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Flags, MessageBoxTest,
    ::testing::Values(TBoxCase{"YesNoCancelYes", 35, QMessageBox::Yes, Qt::Key_unknown, IDYES,
                               QMessageBox::Question},
                      TBoxCase{"YesNoCancelNo", 35, QMessageBox::No, Qt::Key_unknown, IDNO,
                               QMessageBox::Question},
                      TBoxCase{"YesNoCancelCancel", 35, QMessageBox::Cancel, Qt::Key_unknown,
                               IDCANCEL, QMessageBox::Question},
                      TBoxCase{"YesNoCancelEscape", 35, QMessageBox::NoButton, Qt::Key_Escape,
                               IDCANCEL, QMessageBox::Question},
                      TBoxCase{"OkCancelOk", 65, QMessageBox::Ok, Qt::Key_unknown, IDOK,
                               QMessageBox::Information},
                      TBoxCase{"OkCancelCancel", 65, QMessageBox::Cancel, Qt::Key_unknown, IDCANCEL,
                               QMessageBox::Information},
                      TBoxCase{"OkEnter", MB_OK | MB_ICONERROR, QMessageBox::NoButton,
                               Qt::Key_Return, IDOK, QMessageBox::Critical},
                      TBoxCase{"SecondIsDefault", MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING,
                               QMessageBox::NoButton, Qt::Key_Return, IDNO, QMessageBox::Warning},
                      TBoxCase{"RetryCancelRetry", MB_RETRYCANCEL, QMessageBox::Retry,
                               Qt::Key_unknown, IDRETRY, QMessageBox::NoIcon},
                      TBoxCase{"AbortRetryIgnoreIgnore", MB_ABORTRETRYIGNORE, QMessageBox::Ignore,
                               Qt::Key_unknown, IDIGNORE, QMessageBox::NoIcon}),
    [](const ::testing::TestParamInfo<TBoxCase>& param) { return std::string(param.param.Name); });

TEST(MessageBox, ShowMessageHasOneOkButtonAndTheApplicationTitle)
{
    // The title belongs to the global Application object, so the old one is kept and put back
    // right after the box closes; later tests then see it unchanged.
    const String oldTitle = Application->Title();
    Application->SetTitle(L"Vendrix");
    int buttonCount = 0;
    QString caption;
    QString text;
    AnswerModal(
        [&](QWidget* modal)
        {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            buttonCount = static_cast<int>(box->buttons().size());
            caption = box->windowTitle();
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
    ShowMessage(L"Bild  nicht gefunden.");
    Application->SetTitle(oldTitle);
    EXPECT_EQ(buttonCount, 1);
    EXPECT_EQ(caption, QStringLiteral("Vendrix"));
    // The two blanks between the words must survive: the text may not be trimmed or reflowed on
    // its way to the box.
    EXPECT_EQ(text, QStringLiteral("Bild  nicht gefunden."));
}

// A dialog form whose OK button ends the modal loop through its ModalResult.
class ModalForm : public ::testing::Test
{
protected:
    // The button and the edit are created with the form as owner, which is why TearDown deletes
    // the form alone.
    void SetUp() override
    {
        form = NewForm<TForm>(nullptr);
        form->SetName(L"DialogForm");
        form->SetBounds(10, 10, 300, 200);
        ok = new TButton(form);
        ok->SetName(L"ButtonOk");
        ok->SetCaption(L"OK");
        ok->SetModalResult(mrOk);
        ok->SetBounds(20, 20, 80, 25);
        ok->SetParent(form);
        edit = new TEdit(form);
        edit->SetName(L"EditValue");
        edit->SetBounds(20, 60, 120, 22);
        edit->SetParent(form);
    }
    void TearDown() override { delete form; }

    TForm* form = nullptr;
    TButton* ok = nullptr;
    TEdit* edit = nullptr;
};

TEST_F(ModalForm, IsAnsweredByClickingItsButton)
{
    bool wasModal = false;
    AnswerModal(
        [&](QWidget* modal)
        {
            // The modal widget must be the form's own widget, not a wrapper dialog around it.
            wasModal = modal == WidgetOf(form);
            // Typed into the Qt widget and read back through edit->Text() after the loop, which
            // shows that keystrokes reach the model and outlast the closing of the window.
            QTest::keyClicks(WidgetOf(edit), "2,5");
            QTest::mouseClick(WidgetOf(ok), Qt::LeftButton);
        });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(edit->Text(), L"2,5");
    // Model and widget are checked separately, since one could be hidden while the other still
    // counts as visible.
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(WidgetOf(form)->isVisible());
}

// Counts the times a window was shown and hidden.
class TShowCounter : public QObject
{
public:
    int Shows = 0;
    int Hides = 0;
    // Adds each comparison as 0 or 1. Returning false passes the event on, so the watched window
    // still handles its own show and hide.
    bool eventFilter(QObject*, QEvent* event) override
    {
        Shows += event->type() == QEvent::Show;
        Hides += event->type() == QEvent::Hide;
        return false;
    }
};

TEST_F(ModalForm, IsShownOnceAndAlreadyModal)
{
    // A window shown, hidden and shown again at once may be left withdrawn by the window
    // manager, with the modal loop waiting for it.
    TShowCounter counter;
    // Creates the widget before ShowModal, so that the filter is in place for the very first show
    // event.
    form->HandleNeeded();
    WidgetOf(form)->installEventFilter(&counter);
    // The -1 tells an answer that never ran apart from a window that was shown zero times.
    int shows = -1;
    int hides = -1;
    AnswerModal(
        [&](QWidget* modal)
        {
            // Copied while the form is still open, because closing it adds a hide event of its
            // own.
            shows = counter.Shows;
            hides = counter.Hides;
            EXPECT_EQ(modal, WidgetOf(form));
            QTest::mouseClick(WidgetOf(ok), Qt::LeftButton);
        });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(hides, 0);
    // The counter is a local and goes before TearDown deletes the form, so it is detached first.
    WidgetOf(form)->removeEventFilter(&counter);
}

TEST_F(ModalForm, ClosingTheWindowCancelsAndOnCloseQueryCanRefuseOnce)
{
    int queries = 0;
    // The first query raises queries to 1 and refuses, the second raises it to 2 and accepts.
    form->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++queries > 1; };
    // The first close is refused and the loop runs again; the second one is accepted.
    AnswerModal(
        [&](QWidget* modal)
        {
            modal->close();
            // The second close comes from the event loop after this answer has returned. With
            // modal as the context object, the timer's call is dropped if the window is destroyed
            // first.
            QTimer::singleShot(10, modal, [modal] { modal->close(); });
        });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_EQ(queries, 2);
}

TEST(Timer, TicksThroughQtTimers)
{
    TTimer timer(nullptr);
    // Kept off while the handler and the interval are set, so that ticking starts at a known
    // point.
    timer.SetEnabled(false);
    int ticks = 0;
    timer.OnTimer = [&](TObject*)
    {
        if (++ticks == 3)
            timer.SetEnabled(false); // a tick that stops its own timer
    };
    timer.SetInterval(5);
    timer.SetEnabled(true);
    // Waits by running the event loop, without which Qt timers do not fire; the 2000 ms are only
    // an upper limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 2000));
    // Thirty milliseconds hold about six intervals of 5 ms, so a timer that ignored being switched
    // off inside its own tick would push the count past 3.
    QTest::qWait(30);
    EXPECT_EQ(ticks, 3);
}

// The filter captions the dialog shows.
QStringList ShownFilters(QFileDialog* box)
{
    QStringList shown;
    // Finds the combo box by the object name it has inside Qt's own file dialog. Without such a
    // child the list stays empty and the caller's comparison fails.
    if (auto* combo = box->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        for (int i = 0; i < combo->count(); ++i)
            shown << combo->itemText(i);
    return shown;
}

// Types a name into the dialog's name field and presses Enter there.
void TypeName(QFileDialog* box, const QString& name)
{
    auto* edit = box->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    // setText replaces the whole name at once and does not count as typing, so it does not bring
    // up the completion list the way keyClicks does.
    edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
}

TEST(FileDialog, OkFillsTheFileNameAndFilterIndex)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    TSaveDialog dialog(nullptr);
    dialog.SetFilter(L"Bitmap (*.bmp)|*.bmp|JPEG|*.jpg;*.jpeg|Alle Dateien|*.*");
    // The index counts from 1, so 2 preselects JPEG, the second caption and pattern pair of the
    // filter string.
    dialog.SetFilterIndex(2);
    dialog.SetInitialDir(folder.wstring());
    QStringList shown;
    QStringList patterns;
    QString selectedFilter;
    AnswerModal(
        [&](QWidget* modal)
        {
            auto* box = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(box, nullptr);
            // Read before the name is entered, since Return ends the dialog and box is not to be
            // used after Execute.
            shown = ShownFilters(box);
            patterns = box->nameFilters();
            selectedFilter = box->selectedNameFilter();
            box->selectFile(QStringLiteral("marked.jpg"));
            QTest::keyClick(box, Qt::Key_Return);
        });
    ASSERT_TRUE(dialog.Execute());
    // Each caption as the filter gives it, once.
    EXPECT_EQ(shown, QStringList({"Bitmap (*.bmp)", "JPEG", "Alle Dateien"}));
    // Qt takes the patterns from the last parentheses of a name filter. "Bitmap (*.bmp)" therefore
    // gets a second pair, so that its own pair stays part of the caption; the semicolon in
    // "*.jpg;*.jpeg" becomes a blank and "*.*" becomes "*".
    EXPECT_EQ(patterns,
              QStringList({"Bitmap (*.bmp) (*.bmp)", "JPEG (*.jpg *.jpeg)", "Alle Dateien (*)"}));
    EXPECT_EQ(selectedFilter, QStringLiteral("JPEG"));
    EXPECT_EQ(std::filesystem::path(dialog.FileName()).filename(), "marked.jpg");
    EXPECT_EQ(dialog.FilterIndex(), 2);
}

struct TTypedCase
{
    const char* Name;
    int ChosenFilter; // 1-based; the filter the user picks before OK
    const char* Saved;
};

class TypedSaveName : public ::testing::TestWithParam<TTypedCase>
{
};

TEST_P(TypedSaveName, GetsTheChosenFiltersExtension)
{
    const TTypedCase& c = GetParam();
    TSaveDialog dialog(nullptr);
    dialog.SetFilter(L"Text files|*.txt|Excel files|*.xlsx|Alle Dateien|*.*");
    // Differs from the extensions of the filters, so the saved name tells which source supplied
    // it: filter 2 turns "ergebnis" into "ergebnis.xlsx", while "*.*" names no extension and
    // leaves "dat" to be used.
    dialog.SetDefaultExt(L"dat");
    dialog.SetInitialDir(std::filesystem::temp_directory_path().wstring());
    AnswerModal(
        [&](QWidget* modal)
        {
            auto* box = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(box, nullptr);
            // ChosenFilter counts from 1 and Qt's list from 0, hence the subtraction.
            box->selectNameFilter(box->nameFilters().value(c.ChosenFilter - 1));
            TypeName(box, QStringLiteral("ergebnis"));
        });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(std::filesystem::path(dialog.FileName()).filename(), c.Saved);
    // The index was not set before Execute, so this value has to come from the user's pick in the
    // dialog.
    EXPECT_EQ(dialog.FilterIndex(), c.ChosenFilter);
}

INSTANTIATE_TEST_SUITE_P(Filters, TypedSaveName,
                         ::testing::Values(TTypedCase{"Text", 1, "ergebnis.txt"},
                                           TTypedCase{"Workbook", 2, "ergebnis.xlsx"},
                                           TTypedCase{"AllFilesTakesTheDefault", 3,
                                                      "ergebnis.dat"}),
                         [](const auto& row) { return std::string(row.param.Name); });

// Runs the dialog with typed entered, which it must refuse with a box of its own; keeps the
// box's text and whether the dialog was still open after it, then cancels. Execute's answer.
bool ExecuteRefused(TOpenDialog& dialog, const QString& typed, QString& message, bool& stayedOpen)
{
    // Two answers are nested. The inner one must be armed before TypeName, because Return opens
    // the refusal box from within that call. Its poll looks for a QMessageBox, so it passes over
    // the file dialog while that is still the active modal widget.
    AnswerModal(
        [&](QWidget* modal)
        {
            auto* box = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(box, nullptr);
            // The refusal is a modal box of its own, answered once it is up.
            AnswerModal<QMessageBox>(
                [&, box](QMessageBox* refusal)
                {
                    message = refusal->text();
                    refusal->accept();
                    // Looks at the dialog 20 ms later, when the refusal has been closed and
                    // handled. box is captured by value because the outer answer may have returned
                    // by then; message and stayedOpen belong to the caller and live until Execute
                    // returns.
                    QTimer::singleShot(20, box,
                                       [&, box]
                                       {
                                           stayedOpen = box->isVisible();
                                           // Ends the dialog that stayed open, so that Execute can
                                           // return false.
                                           box->reject();
                                       });
                });
            TypeName(box, typed);
        });
    return dialog.Execute();
}

TEST(FileDialog, AMissingFileIsNamedAndTheOpenDialogStaysOpen)
{
    TOpenDialog dialog(nullptr);
    dialog.SetFilter(L"Einstellungen (*.ini)|*.ini|Alle Dateien|*.*");
    // ofFileMustExist is the option that makes the dialog refuse a name without a file behind it.
    dialog.SetOptions(ofHideReadOnly | ofFileMustExist | ofEnableSizing);
    dialog.SetInitialDir(std::filesystem::temp_directory_path().wstring());
    QString message;
    bool stayedOpen = false;
    EXPECT_FALSE(
        ExecuteRefused(dialog, QStringLiteral("keine-solche-datei.ini"), message, stayedOpen));
    EXPECT_TRUE(message.contains(QStringLiteral("keine-solche-datei.ini")))
        << message.toStdString();
    EXPECT_TRUE(stayedOpen);
}

// Typed is what goes into the name field, Opened the folder the dialog must then show. With
// Complete set, Typed is only a beginning: "plai" has to lead to "plainfolder".
struct TFolderCase
{
    const char* Name;
    bool Save;
    const char* Typed;
    // Typed, then the first completion taken with Down and Return.
    bool Complete;
    const char* Opened;
};

// Folders beside the files the dialog might save, in a folder other than the program's working
// folder.
class TypedFolderName : public ::testing::TestWithParam<TFolderCase>
{
protected:
    void SetUp() override
    {
        for (const char* name : {"plainfolder", "Ergebnisse äöü ß"})
            std::filesystem::create_directory(folder.Native() / name);
    }
    ScratchFolder folder;
};

TEST_P(TypedFolderName, OpensTheFolderAndKeepsTheDialogOpen)
{
    const TFolderCase& c = GetParam();
    TSaveDialog save(nullptr);
    TOpenDialog open(nullptr);
    // A reference to the common base, so both kinds run through the same steps without copying or
    // slicing either dialog.
    TOpenDialog& dialog = c.Save ? save : open;
    dialog.SetFilter(L"Text files|*.txt|Excel files|*.xlsx");
    // With a default extension set, "plainfolder" could also be read as the file
    // "plainfolder.txt"; the existing folder has to win.
    dialog.SetDefaultExt(L"txt");
    if (!c.Save)
        dialog.SetOptions(ofHideReadOnly | ofFileMustExist | ofEnableSizing);
    dialog.SetInitialDir(folder.Path());
    const QString typed = QString::fromUtf8(c.Typed);
    QString shownFolder;
    QString nameLeft;
    QString refusal;
    bool stayedOpen = false;
    bool listLeft = false;
    AnswerModal(
        [&](QWidget* modal)
        {
            auto* box = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(box, nullptr);
            auto* edit = box->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            // A refusal ("file not found") is answered and kept; the watch goes with the box.
            auto* watch = new QTimer(box);
            QObject::connect(
                watch, &QTimer::timeout, watch,
                [&refusal]
                {
                    // Also fires while a refusal runs its own loop, so an unexpected box ends up
                    // in refusal and fails the test below instead of blocking it.
                    if (auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                    {
                        refusal = shown->text();
                        shown->accept();
                    }
                });
            watch->start(5);
            if (!c.Complete)
                TypeName(box, typed);
            else
            {
                // The completion list shows for the line edit with the focus only, and only
                // when the folder is read when the name is typed, as it is for the user.
                QApplication::setActiveWindow(box);
                edit->setFocus();
                auto* list = box->findChild<QAbstractItemView*>(QStringLiteral("listView"));
                ASSERT_NE(list, nullptr);
                // Qt's file system model reads folders in the background. The two rows are the
                // folders made in SetUp, and typing has to wait until both are listed.
                EXPECT_TRUE(QTest::qWaitFor(
                    [list] { return list->model()->rowCount(list->rootIndex()) == 2; }, 3000));
                // Sends single key presses, because completion reacts to typing and not to
                // setText.
                QTest::keyClicks(edit, typed);
                QAbstractItemView* popup = edit->completer()->popup();
                const bool listed = QTest::qWaitFor([popup] { return popup->isVisible(); }, 3000);
                EXPECT_TRUE(listed);
                // Without a visible list the keys are not sent; the failed expectation is recorded
                // and the dialog is still rejected below, so Execute returns.
                if (listed)
                {
                    // Down moves to the first match and Return takes it. Each beginning used by
                    // the rows fits just one of the two folders.
                    QTest::keyClick(popup, Qt::Key_Down);
                    QTest::keyClick(popup, Qt::Key_Return);
                }
            }
            // Gives the dialog and the watch timer time to react before the state is read; all of
            // it must be read before reject closes the dialog.
            QTest::qWait(20);
            stayedOpen = box->isVisible();
            listLeft = edit->completer()->popup()->isVisible();
            shownFolder = box->directory().absolutePath();
            nameLeft = edit->text();
            box->reject();
        });
    // False because of the reject above. Had the dialog accepted the typed name as a file, Execute
    // would return true and the message would show that name.
    EXPECT_FALSE(dialog.Execute()) << ToUtf8(dialog.FileName());
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(shownFolder.toStdString(), (folder.Native() / c.Opened).string());
    EXPECT_EQ(nameLeft.toStdString(), "");
    EXPECT_EQ(refusal.toStdString(), "");
    EXPECT_FALSE(listLeft) << "no empty completion list over the filters";
    EXPECT_EQ(folder.EntryCount(), 2) << "nothing saved beside the folders";
}

INSTANTIATE_TEST_SUITE_P(
    Names, TypedFolderName,
    ::testing::Values(
        TFolderCase{"Save", true, "plainfolder", false, "plainfolder"},
        TFolderCase{"SaveWithUmlauts", true, "Ergebnisse äöü ß", false, "Ergebnisse äöü ß"},
        TFolderCase{"SaveWithSlash", true, "plainfolder/", false, "plainfolder"},
        TFolderCase{"SaveCompleted", true, "plai", true, "plainfolder"},
        TFolderCase{"SaveCompletedWithUmlauts", true, "Erg", true, "Ergebnisse äöü ß"},
        TFolderCase{"Open", false, "plainfolder", false, "plainfolder"},
        TFolderCase{"OpenCompleted", false, "plai", true, "plainfolder"}),
    [](const auto& row) { return std::string(row.param.Name); });

TEST(FileDialog, ANameEndingInASlashIsAFolderAndAMissingOneIsNamed)
{
    ScratchFolder folder;
    TSaveDialog dialog(nullptr);
    dialog.SetFilter(L"Text files|*.txt|Excel files|*.xlsx");
    dialog.SetInitialDir(folder.Path());
    QString message;
    bool stayedOpen = false;
    // The trailing slash alone marks the name as a folder, so even a save dialog, which accepts
    // new file names, must refuse it when no such folder exists.
    EXPECT_FALSE(ExecuteRefused(dialog, QStringLiteral("Ergebnisse W/"), message, stayedOpen))
        << ToUtf8(dialog.FileName());
    EXPECT_TRUE(message.contains(QStringLiteral("Ergebnisse W/"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Directory not found"))) << message.toStdString();
    EXPECT_TRUE(stayedOpen);
    // Neither a file nor the missing folder may have been created.
    EXPECT_EQ(folder.EntryCount(), 0);
}

// Answers the next file dialog with fileName, typed; keeps the folder it opened in.
void AnswerWithName(const QString& fileName, QString& openedIn)
{
    // fileName is copied because callers pass temporaries that are gone before the poll fires.
    // openedIn is a reference and has to outlive the Execute call that follows.
    AnswerModal(
        [fileName, &openedIn](QWidget* modal)
        {
            auto* box = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(box, nullptr);
            // Taken before the name is typed, since a name with a path may change the folder.
            openedIn = box->directory().absolutePath();
            TypeName(box, fileName);
        });
}

TEST(FileDialog, OpensWhereADialogOfItsNameWasLastUsedNotWhereTheLastDialogWas)
{
    ScratchFolder folder;
    for (const char* name : {"Ergebnisse", "Bilder"})
        std::filesystem::create_directory(folder.Native() / name);
    const QString root = QString::fromStdString(folder.Native().string());
    const String settings = folder.File("VxGeneral.ini");
    // The folders are kept per dialog name in this file; two dialogs with different names are
    // needed to show that neither takes over the folder of the other.
    SetDialogFoldersFile(settings);
    TSaveDialog results(nullptr);
    results.SetName(L"SaveDialogResults");
    results.SetFilter(L"Text files|*.txt|Excel files|*.xlsx");
    TSavePictureDialog picture(nullptr);
    picture.SetName(L"SavePictureDialog1");
    picture.SetFilter(L"Bitmaps (*.bmp)|*.bmp");
    QString openedIn;
    AnswerWithName(root + "/Ergebnisse/r.txt", openedIn);
    ASSERT_TRUE(results.Execute());
    // The home folder ends in a slash and Qt's absolutePath does not, so one is added for the
    // comparison.
    EXPECT_EQ((openedIn + "/").toStdString(), ToUtf8(UserHomeFolder())) << "first use: home";
    AnswerWithName(root + "/Bilder/b.bmp", openedIn);
    ASSERT_TRUE(picture.Execute());
    // The next start.
    SetDialogFoldersFile(settings);
    // The name left from the first save holds a full path; it is cleared so that only the
    // remembered folder can decide where the dialog opens.
    results.SetFileName(L"");
    // A bare name resolves against the folder shown. It must end up in Ergebnisse, although the
    // picture dialog was used later and in Bilder.
    AnswerWithName(QStringLiteral("s.txt"), openedIn);
    ASSERT_TRUE(results.Execute());
    EXPECT_EQ(openedIn.toStdString(), (folder.Native() / "Ergebnisse").string());
    EXPECT_EQ(results.FileName(), FromQString(root + "/Ergebnisse/s.txt"));
    // The path is set by a free function and not on a dialog, so it would otherwise carry over
    // into later tests.
    SetDialogFoldersFile(L"");
}

TEST(FileDialog, CancelLeavesTheFileName)
{
    TOpenDialog dialog(nullptr);
    dialog.SetFileName(L"/tmp/before.ini");
    AnswerModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_FALSE(dialog.Execute());
    // A cancelled dialog must not touch the name that was set before it.
    EXPECT_EQ(dialog.FileName(), L"/tmp/before.ini");
}

TEST(ColorDialog, StartsAtTheModelsColourAndReturnsTheChosenOne)
{
    TColorDialog dialog(nullptr);
    dialog.SetColor(clRed);
    QColor initial;
    AnswerModal(
        [&](QWidget* modal)
        {
            auto* box = qobject_cast<QColorDialog*>(modal);
            ASSERT_NE(box, nullptr);
            initial = box->currentColor();
            // Three different channel values, so that a swap of red and blue shows: RGB puts red
            // in the lowest byte, which makes this colour 0x563412.
            box->setCurrentColor(QColor(0x12, 0x34, 0x56));
            box->accept();
        });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(initial, QColor(255, 0, 0));
    EXPECT_EQ(dialog.Color(), RGB(0x12, 0x34, 0x56));
}

} // namespace

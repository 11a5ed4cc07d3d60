#include "platform/qt/QtServices.h"

#include "platform/core/Classes.h"
#include "platform/qt/QtControlPeer.h"
#include "platform/qt/QtConvert.h"
#include "platform/qt/QtInput.h"
#include "platform/qt/QtPicturePeers.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Timers.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWindow>

// ---- Forms -----------------------------------------------------------------------------------

void TQtFormService::ShowForm(TCustomForm* form)
{
    form->HandleNeeded();
    if (QWidget* window = WidgetOf(form))
    {
        // A modal form is mapped once, already modal (the peer shows it so too).
        if (form->Modal() && !window->isVisible())
            window->setWindowModality(Qt::ApplicationModal);
        window->show();
        window->raise();
        window->activateWindow();
    }
}

void TQtFormService::HideForm(TCustomForm* form)
{
    if (QWidget* window = WidgetOf(form))
        window->hide();
}

namespace
{
// Watches a modal window while its loop runs: one that the window manager has not shown
// (or has withdrawn) a while after it was mapped is mapped again, since nothing else of the
// program can be reached while it is modal.
class TModalWindowWatch
{
public:
    explicit TModalWindowWatch(QWidget* window) : window_(window)
    {
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Check(); });
        timer_.start(CheckIntervalMs);
    }

private:
    static constexpr int CheckIntervalMs = 250;
    static constexpr int UnseenChecks = 4;

    void Check()
    {
        if (!window_)
            return;
        QWindow* handle = window_->windowHandle();
        const bool seen =
            !handle || handle->isExposed() || (window_->windowState() & Qt::WindowMinimized);
        if (hidden_)
        {
            hidden_ = false;
            window_->show();
            window_->raise();
            window_->activateWindow();
        }
        else if (seen || !window_->isVisible())
            unseen_ = 0;
        else if (++unseen_ >= UnseenChecks)
        {
            // Withdrawn for good: unmap, and map again on the next check.
            unseen_ = 0;
            hidden_ = true;
            window_->hide();
        }
    }

    QPointer<QWidget> window_;
    QTimer timer_;
    int unseen_ = 0;
    bool hidden_ = false;
};
} // namespace

void TQtFormService::RunModal(TCustomForm* form)
{
    form->HandleNeeded();
    QPointer<QWidget> window = WidgetOf(form);
    if (!window)
        return;
    // The peer goes away with the form: when it does, the form is gone too.
    const QPointer<QObject> alive = window.data();
    if (window->windowModality() != Qt::ApplicationModal)
    {
        if (window->isVisible())
            window->hide();
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
        window->raise();
        window->activateWindow();
    }
    {
        const TModalWindowWatch watch(window);
        while (alive && window->property("vxPeer").isValid() && form->ModalResult() == mrNone &&
               !(Application && Application->Terminated()))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Qt drops a window from its modal list only when it hides while still modal; a modality
    // reset on a shown window would leave every other window blocked.
    if (alive)
    {
        window->hide();
        window->setWindowModality(Qt::NonModal);
    }
}

void TQtFormService::RunMainLoop(TApplication& application)
{
    while (!application.Terminated())
    {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Widgets of freed controls go here, where no event handler is running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// ---- Screen ----------------------------------------------------------------------------------

namespace
{
TRect FromQRect(const QRect& r)
{
    return TRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}
} // namespace

TRect TQtScreenService::WorkArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? FromQRect(screen->availableGeometry()) : TRect();
}

TRect TQtScreenService::ScreenRect()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? FromQRect(screen->geometry()) : TRect();
}

void TQtScreenService::SetCursor(TCursor cursor)
{
    if (cursor == crDefault)
    {
        if (overridden_)
            QApplication::restoreOverrideCursor();
        overridden_ = false;
    }
    else if (overridden_)
        QApplication::changeOverrideCursor(ToQtCursor(cursor));
    else
    {
        QApplication::setOverrideCursor(ToQtCursor(cursor));
        overridden_ = true;
    }
}

// ---- Timers ----------------------------------------------------------------------------------

TQtTimerService::TQtTimerService() = default;

TQtTimerService::~TQtTimerService()
{
    for (auto& [timer, qtimer] : timers_)
        delete qtimer;
}

void TQtTimerService::Start(TTimer* timer, int intervalMs)
{
    QTimer*& qtimer = timers_[timer];
    if (!qtimer)
    {
        qtimer = new QTimer;
        QObject::connect(qtimer, &QTimer::timeout, qtimer, [timer] { timer->Tick(); });
    }
    qtimer->start(intervalMs > 0 ? intervalMs : 1);
}

void TQtTimerService::Stop(TTimer* timer)
{
    const auto it = timers_.find(timer);
    if (it == timers_.end())
        return;
    // The tick that stops its own timer is still running inside the QTimer's signal.
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
}

// ---- Dialogs ---------------------------------------------------------------------------------

namespace
{
// "Text files|*.txt;*.text" -> "Text files (*.txt *.text)".
QStringList NameFilters(const String& filter)
{
    QStringList result;
    for (const TFilterEntry& entry : ParseFilter(filter))
    {
        QString patterns = ToQString(entry.Patterns);
        patterns.replace(';', ' ');
        result << QStringLiteral("%1 (%2)").arg(ToQString(entry.Description), patterns);
    }
    return result;
}
} // namespace

bool TQtDialogService::ExecuteOpen(TOpenDialog& dialog)
{
    return ExecuteFile(dialog, false);
}

bool TQtDialogService::ExecuteSave(TOpenDialog& dialog)
{
    return ExecuteFile(dialog, true);
}

bool TQtDialogService::ExecuteFile(TOpenDialog& dialog, bool save)
{
    QFileDialog box(QApplication::activeWindow(), ToQString(dialog.Title()),
                    ToQString(dialog.InitialDir()));
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (save)
        box.setFileMode(QFileDialog::AnyFile);
    else if (dialog.Options() & ofAllowMultiSelect)
        box.setFileMode(QFileDialog::ExistingFiles);
    else
        box.setFileMode((dialog.Options() & ofFileMustExist) ? QFileDialog::ExistingFile
                                                             : QFileDialog::AnyFile);
    box.setOption(QFileDialog::DontConfirmOverwrite, !(dialog.Options() & ofOverwritePrompt));
    const QStringList filters = NameFilters(dialog.Filter());
    if (!filters.isEmpty())
    {
        box.setNameFilters(filters);
        const int index = dialog.FilterIndex() - 1;
        box.selectNameFilter(filters.value(index >= 0 && index < filters.size() ? index : 0));
    }
    if (!dialog.FileName().empty())
        box.selectFile(ToQString(dialog.FileName()));
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return false;
    const QStringList chosen = box.selectedFiles();
    dialog.SetFileName(FromQString(chosen.front()));
    if (!filters.isEmpty())
        dialog.SetFilterIndex(static_cast<int>(filters.indexOf(box.selectedNameFilter())) + 1);
    if (TStrings* files = dialog.Files())
    {
        files->Clear();
        for (const QString& name : chosen)
            files->Add(FromQString(name));
    }
    return true;
}

bool TQtDialogService::ExecuteColor(TColorDialog& dialog)
{
    QColorDialog box(ToQColor(dialog.Color()), QApplication::activeWindow());
    box.setOption(QColorDialog::DontUseNativeDialog);
    if (!dialog.Title().empty())
        box.setWindowTitle(ToQString(dialog.Title()));
    if (box.exec() != QDialog::Accepted)
        return false;
    dialog.SetColor(FromQColor(box.selectedColor()));
    return true;
}

// ---- Shell -----------------------------------------------------------------------------------

bool TQtShellService::Open(const String& target)
{
    // The opener and whatever it starts share neither our terminal nor our working folder.
    QProcess opener;
    opener.setProgram(QStringLiteral("xdg-open"));
    opener.setArguments({ToQString(target)});
    opener.setStandardInputFile(QProcess::nullDevice());
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.setStandardErrorFile(QProcess::nullDevice());
    opener.setWorkingDirectory(QDir::tempPath());
    return opener.startDetached();
}

// ---- Clipboard -------------------------------------------------------------------------------

void TQtClipboardService::SetBitmap(const TBitmap& bitmap)
{
    QGuiApplication::clipboard()->setImage(ToQImage(bitmap));
}

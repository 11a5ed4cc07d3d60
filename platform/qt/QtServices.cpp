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
#include <QFileDialog>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// ---- Forms -----------------------------------------------------------------------------------

void TQtFormService::ShowForm(TCustomForm* form)
{
    form->HandleNeeded();
    if (QWidget* window = WidgetOf(form))
    {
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

void TQtFormService::RunModal(TCustomForm* form)
{
    form->HandleNeeded();
    QPointer<QWidget> window = WidgetOf(form);
    if (!window)
        return;
    // The peer goes away with the form: when it does, the form is gone too.
    const QPointer<QObject> alive = window.data();
    const bool shown = window->isVisible();
    if (shown && window->windowModality() != Qt::ApplicationModal)
        window->hide();
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    window->raise();
    window->activateWindow();
    while (alive && window->property("vxPeer").isValid() && form->ModalResult() == mrNone &&
           !(Application && Application->Terminated()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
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
    return QProcess::startDetached(QStringLiteral("xdg-open"), {ToQString(target)});
}

bool TQtShellService::OpenWatched(const String& target, std::function<void()> failed)
{
    // Our own child rather than a QProcess, which would kill a still running opener (and the
    // browser it waits for) when the program ends.
    const std::string program = "xdg-open";
    const std::string argument = ToUtf8(target);
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()),
                          nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, pid, failed = std::move(failed)]
                     {
                         int status = 0;
                         const pid_t ended = ::waitpid(pid, &status, WNOHANG);
                         if (ended == 0)
                             return;
                         poll->stop();
                         poll->deleteLater();
                         // An end that cannot be learnt (the child reaped elsewhere) is
                         // not reported as a failure.
                         const bool failedExit =
                             ended == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                         if (failedExit && failed)
                             failed();
                     });
    poll->start(200);
    return true;
}

// ---- Clipboard -------------------------------------------------------------------------------

void TQtClipboardService::SetBitmap(const TBitmap& bitmap)
{
    QGuiApplication::clipboard()->setImage(ToQImage(bitmap));
}

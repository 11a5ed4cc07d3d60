#include "platform/qt/QtServices.h"

#include "platform/core/Classes.h"
#include "platform/core/Spawn.h"
#include "platform/qt/QtControlPeer.h"
#include "platform/qt/QtConvert.h"
#include "platform/qt/QtInput.h"
#include "platform/qt/QtPicturePeers.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Timers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QWindow>

#include <sys/wait.h>
#include <unistd.h>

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

int TQtScreenService::ScrollBarExtent()
{
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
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
// One entry of the filter as Qt wants it ("Text files (*.txt *.text)") and as the dialog shows
// it: only the description (HideNameFilterDetails), as the platform did, so a description that
// already names its patterns does not show them twice. "*.*" matches every file, as it did there.
struct TNameFilter
{
    QString Filter;
    QString Caption;
};

std::vector<TNameFilter> NameFilters(const String& filter)
{
    std::vector<TNameFilter> result;
    for (const TFilterEntry& entry : ParseFilter(filter))
    {
        QStringList patterns = ToQString(entry.Patterns).split(';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        const QString description = ToQString(entry.Description);
        result.push_back({QStringLiteral("%1 (%2)").arg(description, patterns.join(' ')),
                          description.simplified()});
    }
    return result;
}

// Gives a name typed without an extension the one of the filter chosen at the moment of OK,
// before the dialog's own checks (overwrite prompt, file must exist) look at the name.
class TFileDialogBox : public QFileDialog
{
    static constexpr QSize DialogSize{760, 480};

public:
    TFileDialogBox(const TOpenDialog& model, std::vector<TNameFilter> filters)
        : QFileDialog(QApplication::activeWindow(), ToQString(model.Title()),
                      ToQString(model.StartFolder())),
          model_(model), filters_(std::move(filters))
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setOption(QFileDialog::HideNameFilterDetails);
        if (!filters_.empty())
        {
            QStringList names;
            for (const TNameFilter& entry : filters_)
                names << entry.Filter;
            setNameFilters(names);
            const int index = model.FilterIndex() - 1;
            const bool valid = index >= 0 && index < static_cast<int>(filters_.size());
            selectNameFilter(names.value(valid ? index : 0));
        }
        UseChosenFiltersExtension();
        FitDetailColumns();
    }

    // 1-based, as the model counts; 0 without filters. Qt names the chosen filter by its
    // caption while the details are hidden.
    int ChosenFilterIndex() const
    {
        const QString chosen = selectedNameFilter();
        for (size_t i = 0; i < filters_.size(); ++i)
            if (filters_[i].Filter == chosen || filters_[i].Caption == chosen)
                return static_cast<int>(i) + 1;
        return 0;
    }

    void accept() override
    {
        if (OpenTypedFolder())
            return;
        UseChosenFiltersExtension();
        QFileDialog::accept();
    }

private:
    // Qt's own size and column widths cut the detail view's texts ("Verzeichnis"): the other
    // columns fit their texts and the name takes the rest of a larger box.
    void FitDetailColumns()
    {
        const QScreen* screen = QApplication::primaryScreen();
        resize(screen ? DialogSize.boundedTo(screen->availableSize()) : DialogSize);
        auto* details = findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!details)
            return;
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }

    // A typed name of a folder (also one taken from the completion list) opens the folder, in
    // every mode. Qt looks for it in the program's working folder instead of the dialog's, so
    // the folder's name got the default extension and was taken as a new file beside it. A
    // name ending in "/" is a folder, never a file: a missing one is refused by name.
    bool OpenTypedFolder()
    {
        auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString typed = edit ? edit->text() : QString();
        if (typed.isEmpty())
            return false;
        const QString path = directory().absoluteFilePath(typed);
        if (QFileInfo(path).isDir())
        {
            setDirectory(path);
            edit->clear();
            // The completion list the name came from would stay up, empty, over the filters.
            if (QCompleter* completer = edit->completer())
                completer->popup()->hide();
            return true;
        }
        if (!typed.endsWith(QLatin1Char('/')))
            return false;
        // Qt's own text, in the language of its other texts.
        QMessageBox::warning(this, windowTitle(),
                             tr("%1\nDirectory not found.\nPlease verify the correct directory "
                                "name was given.")
                                 .arg(QDir::toNativeSeparators(path)));
        return true;
    }

    void UseChosenFiltersExtension()
    {
        const int index = filters_.empty() ? model_.FilterIndex() : ChosenFilterIndex();
        setDefaultSuffix(ToQString(model_.AddedExtension(index)));
    }

    const TOpenDialog& model_;
    std::vector<TNameFilter> filters_;
};

QFileDialog::FileMode FileModeFor(const TOpenDialog& dialog, bool save)
{
    if (save)
        return QFileDialog::AnyFile;
    if (dialog.Options() & ofAllowMultiSelect)
        return QFileDialog::ExistingFiles;
    // Qt then refuses a missing name with a message that names it, and stays open.
    return (dialog.Options() & ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile;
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
    TFileDialogBox box(dialog, NameFilters(dialog.Filter()));
    box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    box.setFileMode(FileModeFor(dialog, save));
    box.setOption(QFileDialog::DontConfirmOverwrite, !(dialog.Options() & ofOverwritePrompt));
    if (!dialog.FileName().empty())
        box.selectFile(ToQString(dialog.FileName()));
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return false;
    const QStringList chosen = box.selectedFiles();
    dialog.SetFileName(FromQString(chosen.front()));
    if (const int index = box.ChosenFilterIndex(); index > 0)
        dialog.SetFilterIndex(index);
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

namespace
{
// The opener and whatever it starts share neither our terminal nor our working folder.
pid_t StartOpener(const String& target)
{
    TSpawnRequest request;
    request.argv = {"xdg-open", ToUtf8(target)};
    request.searchPath = true;
    request.folder = QDir::tempPath().toStdString();
    return SpawnProgram(request);
}
} // namespace

bool TQtShellService::Open(const String& target)
{
    return OpenWatched(target, nullptr);
}

bool TQtShellService::OpenWatched(const String& target, std::function<void()> failed)
{
    // Our own child rather than a QProcess, which would kill a still running opener (and the
    // browser it waits for) when the program ends.
    const pid_t pid = StartOpener(target);
    if (pid == 0)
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

// ---- Language of Qt's own texts ----------------------------------------------------------------

TQtPlatformLanguageService::TQtPlatformLanguageService() = default;

TQtPlatformLanguageService::~TQtPlatformLanguageService()
{
    if (translator_)
        QCoreApplication::removeTranslator(translator_.get());
}

bool TQtPlatformLanguageService::SetLanguage(const String& languageCode)
{
    if (translator_)
    {
        QCoreApplication::removeTranslator(translator_.get());
        translator_.reset();
    }
    const QString code = ToQString(languageCode).trimmed().toLower();
    // Qt's texts are English as built.
    if (code == QLatin1String("en"))
        return true;
    if (code.isEmpty())
        return false;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_") + code,
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    translator_ = std::move(translator);
    return true;
}

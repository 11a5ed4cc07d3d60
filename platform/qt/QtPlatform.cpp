/*
 * Starts Qt and connects the program's service interfaces to their Qt backends. The constructor
 * first makes sure that a QApplication exists, then installs each backend and stores the one it
 * replaces. The destructor puts the stored ones back in reverse order and lets Qt finish pending
 * deletions. The installed pointers lead into TImpl, so it has to live until they have been
 * replaced.
 */
#include "platform/qt/QtPlatform.h"

#include "platform/core/Exceptions.h"
#include "platform/qt/QtMessageBox.h"
#include "platform/qt/QtPeerFactory.h"
#include "platform/qt/QtServices.h"
#include "platform/ui/Forms.h"

#include <QApplication>
#include <QFont>

namespace
{
// The program reads no command line: Qt gets a fixed one.
int gArgc = 1;
char gProgramName[] = "vendrix";
// QApplication keeps using argc and argv for its whole life, so they are static and writable. The
// closing null is not counted in gArgc.
char* gArgv[] = {gProgramName, nullptr};

String ApplicationTitle()
{
    // Application may be null, and the caption is then empty.
    return Application ? Application->Title() : String();
}
} // namespace

struct TQtPlatform::TImpl
{
    // Declared first so that it is destroyed last: the backends below, some of which own Qt
    // objects, go while the application still exists. It stays null when the QApplication was
    // created elsewhere, which is then left alone.
    std::unique_ptr<QApplication> application;
    TQtMessageBoxService messageBoxes{ApplicationTitle};
    TQtFormService forms;
    TQtScreenService screen;
    TQtTimerService timers;
    TQtDialogService dialogs;
    TQtShellService shell;
    TQtClipboardService clipboard;
    TQtPlatformLanguageService language;
    TQtPeerFactory peers;

    IMessageBoxService* previousMessageBoxes = nullptr;
    TMessagePumpHook previousPump;
    IFormService* previousForms = nullptr;
    IScreenService* previousScreen = nullptr;
    ITimerService* previousTimers = nullptr;
    IDialogService* previousDialogs = nullptr;
    IShellService* previousShell = nullptr;
    IClipboardService* previousClipboard = nullptr;
    IPlatformLanguageService* previousLanguage = nullptr;
    IPeerFactory* previousPeers = nullptr;
};

TQtPlatform::TQtPlatform() : impl_(std::make_unique<TImpl>())
{
    if (QCoreApplication* existing = QCoreApplication::instance())
    {
        // A plain QCoreApplication cannot carry widgets, and Qt allows only one application
        // object. The throw comes before any backend is installed, so there is nothing to restore.
        if (!qobject_cast<QApplication*>(existing))
            throw EInvalidOperation(L"The widget layer must start before any other Qt use");
    }
    else
        impl_->application = std::make_unique<QApplication>(gArgc, gArgv);
    // The forms name Windows faces and are laid out for their widths; where one is missing,
    // a face of Arial's widths stands in rather than fontconfig's much wider default.
    for (const char* face : {"Segoe UI", "Tahoma", "MS Sans Serif"})
        QFont::insertSubstitutions(QString::fromLatin1(face),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                    QStringLiteral("Nimbus Sans"), QStringLiteral("Arial")});
    impl_->previousMessageBoxes = SetMessageBoxService(&impl_->messageBoxes);
    // Handles the events that are waiting and returns without waiting for more.
    impl_->previousPump = SetMessagePumpHook([] { QCoreApplication::processEvents(); });
    impl_->previousForms = SetFormService(&impl_->forms);
    impl_->previousScreen = SetScreenService(&impl_->screen);
    impl_->previousTimers = SetTimerService(&impl_->timers);
    impl_->previousDialogs = SetDialogService(&impl_->dialogs);
    impl_->previousShell = SetShellService(&impl_->shell);
    impl_->previousClipboard = SetClipboardService(&impl_->clipboard);
    impl_->previousLanguage = SetPlatformLanguageService(&impl_->language);
    impl_->previousPeers = SetPeerFactory(&impl_->peers);
}

TQtPlatform::~TQtPlatform()
{
    SetPeerFactory(impl_->previousPeers);
    SetPlatformLanguageService(impl_->previousLanguage);
    SetClipboardService(impl_->previousClipboard);
    SetShellService(impl_->previousShell);
    SetDialogService(impl_->previousDialogs);
    SetTimerService(impl_->previousTimers);
    SetScreenService(impl_->previousScreen);
    SetFormService(impl_->previousForms);
    SetMessagePumpHook(impl_->previousPump);
    SetMessageBoxService(impl_->previousMessageBoxes);
    // Objects given to deleteLater are normally freed by an event loop, which may no longer run.
    // They are freed here, before impl_ takes an application of its own down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

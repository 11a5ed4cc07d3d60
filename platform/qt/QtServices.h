#pragma once
// The Qt backends of the user-interface services: forms and the modal loop, the screen, timers,
// the common dialogs, opening documents, the clipboard and the language of Qt's own texts.
// TQtPlatform installs them all.

#include "platform/ui/UIServices.h"

#include <map>
#include <memory>

class QTimer;
class QTranslator;

// Forms are shown through their peers; the modal and the main loop are event loops that run
// until the model says they are done (ModalResult set, application terminated).
class TQtFormService : public IFormService
{
public:
    void ShowForm(TCustomForm* form) override;
    void HideForm(TCustomForm* form) override;
    void RunModal(TCustomForm* form) override;
    void RunMainLoop(TApplication& application) override;
};

class TQtScreenService : public IScreenService
{
public:
    TRect WorkArea() override;
    TRect ScreenRect() override;
    // Any cursor but crDefault overrides the whole application's cursor until crDefault.
    void SetCursor(TCursor cursor) override;
    // The style's own bar thickness.
    int ScrollBarExtent() override;

private:
    bool overridden_ = false;
};

class TQtTimerService : public ITimerService
{
public:
    TQtTimerService();
    ~TQtTimerService() override;
    void Start(TTimer* timer, int intervalMs) override;
    void Stop(TTimer* timer) override;

private:
    std::map<TTimer*, QTimer*> timers_;
};

// QFileDialog and QColorDialog (Qt's own dialogs, the same on every desktop).
class TQtDialogService : public IDialogService
{
public:
    bool ExecuteOpen(TOpenDialog& dialog) override;
    bool ExecuteSave(TOpenDialog& dialog) override;
    bool ExecuteColor(TColorDialog& dialog) override;

private:
    bool ExecuteFile(TOpenDialog& dialog, bool save);
};

// Starts xdg-open through SpawnProgram with the target as its one argument (no shell in
// between). Every opening is polled for its end while the program runs, so none is left a
// zombie; a watched one's error exit (no program for the file, a browser that failed) calls the
// failure handler. The started program is never stopped by this program's exit.
class TQtShellService : public IShellService
{
public:
    bool Open(const String& target) override;
    bool OpenWatched(const String& target, std::function<void()> failed) override;
};

// Qt's own translation of its texts (qtbase_<code>.qm from Qt's translations folder).
class TQtPlatformLanguageService : public IPlatformLanguageService
{
public:
    TQtPlatformLanguageService();
    ~TQtPlatformLanguageService() override;
    bool SetLanguage(const String& languageCode) override;

private:
    std::unique_ptr<QTranslator> translator_;
};

// The system clipboard through QClipboard.
class TQtClipboardService : public IClipboardService
{
public:
    void SetBitmap(const TBitmap& bitmap) override;
};

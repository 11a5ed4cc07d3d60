#pragma once
// Start-up of the real user interface: TQtPlatform creates the QApplication (unless one exists)
// and installs every Qt backend (message boxes, message pump, forms and modal loop, screen,
// timers, dialogs, opening documents, the clipboard, the language of Qt's own texts, the peer
// factory). Destroying it restores the built-in backends. Create exactly one, before the first
// form, and keep it for the program's life.
// This header includes no Qt header, so the program can use it.

#include <memory>

class TQtPlatform
{
public:
    TQtPlatform();
    ~TQtPlatform();
    TQtPlatform(const TQtPlatform&) = delete;
    TQtPlatform& operator=(const TQtPlatform&) = delete;

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

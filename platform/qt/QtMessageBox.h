#pragma once
// The Qt backend of the message-box service: a real QMessageBox built from the platform's
// numeric flags (button set, icon, default button), answering with the platform's button ids.

#include "platform/core/Services.h"

#include <functional>

class TQtMessageBoxService : public IMessageBoxService
{
public:
    // title gives the caption of ShowMessage boxes (the application's title at that moment).
    explicit TQtMessageBoxService(std::function<String()> title) : title_(std::move(title)) {}
    int MessageBox(const String& text, const String& caption, int flags) override;
    void ShowMessage(const String& text) override;

private:
    std::function<String()> title_;
};

#pragma once
// Helpers of the peer tests: the Qt platform lives for the whole test program, and dialogs are
// answered from a timer once they run their own event loop.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

// Calls answer with the active modal widget as soon as one is open (polling the event loop).
inline void AnswerModal(std::function<void(QWidget*)> answer)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, answer]
                     {
                         if (QWidget* modal = QApplication::activeModalWidget())
                         {
                             poll->stop();
                             poll->deleteLater();
                             answer(modal);
                         }
                     });
    poll->start();
}

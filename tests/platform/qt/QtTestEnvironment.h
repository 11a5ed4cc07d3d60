#pragma once
// Helpers of the peer tests: the Qt platform lives for the whole test program, and dialogs are
// answered from a timer once they run their own event loop.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <type_traits>

// Calls answer with the active modal widget of type W as soon as one is open (polling the
// event loop): a dialog that opens a box of its own is answered box by box.
template <class W = QWidget> void AnswerModal(std::type_identity_t<std::function<void(W*)>> answer)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, answer]
                     {
                         if (W* modal = qobject_cast<W*>(QApplication::activeModalWidget()))
                         {
                             poll->stop();
                             poll->deleteLater();
                             answer(modal);
                         }
                     });
    poll->start();
}

/*
 * Polls every five milliseconds for the active modal widget and acts on it once it is visible,
 * exposed, and running an event loop deeper than the caller's. The timer is parented to the
 * application and stops itself before acting.
 */
#include "ModalWait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QWindow>

void WhenModalShown(const char *what, std::function<void(QWidget &dialog)> act)
{
    // The dialog's exec() runs an event loop one level below the one of the caller.
    const int callerLevel = QThread::currentThread()->loopLevel();
    QElapsedTimer waited;
    waited.start();
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        QWidget *dialog = QApplication::activeModalWidget();
        const bool shown = dialog && dialog->isVisible() && dialog->windowHandle()
            && dialog->windowHandle()->isExposed() && QThread::currentThread()->loopLevel() > callerLevel;
        if (!shown) {
            if (waited.hasExpired(10'000))
                qFatal("%s was not shown within ten seconds", what);
            return;
        }
        poll->stop();
        // deleteLater rather than delete, because the lambda running now belongs to this timer's
        // connection.
        poll->deleteLater();
        act(*dialog);
    });
    poll->start(5);
}

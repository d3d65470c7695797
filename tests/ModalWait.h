#pragma once

#include <QWidget>

#include <functional>

// Acts on the modal dialog that a test is about to open, once that dialog is on screen: shown,
// its window exposed, and its own event loop running. Acting any earlier (a close while the dialog
// is only being set up) leaves the dialog's exec() waiting for an answer that never comes. A
// dialog that does not come within ten seconds ends the test program, with a message naming
// `what` was waited for, instead of letting it hang.
void WhenModalShown(const char *what, std::function<void(QWidget &dialog)> act);

// The same for a dialog of class `T`, which the modal dialog must be.
template <class T>
void WhenModalShown(const char *what, std::function<void(T &dialog)> act)
{
    WhenModalShown(what, [what, act = std::move(act)](QWidget &dialog) {
        auto *typed = qobject_cast<T *>(&dialog);
        if (!typed)
            qFatal("%s is not the dialog shown (%s is)", what, dialog.metaObject()->className());
        act(*typed);
    });
}

/*
 * Shows a modal message box and returns the chosen button, or lets an installed handler answer in
 * its place. Both forms of ShowMessageBox end in the same choice between that handler and
 * showReal.
 */
#include "shell/MessageBox.h"

#include "shell/EndDialogOnStop.h"

#include <QPointer>

#include <utility>

namespace {

MessageBoxHandler& handler() {
    static MessageBoxHandler h;
    return h;
}

QMessageBox::StandardButton showReal(const MessageBoxRequest& r) {
    if (r.cancel.stop_requested()) {
        return QMessageBox::NoButton;
    }
    // On the heap and watched: the parent may go while the box is open.
    QPointer<QMessageBox> box = new QMessageBox(r.icon, r.caption, r.text, r.buttons, r.parent);
    // Keeps Qt from reading markup into a text that happens to contain tags.
    box->setTextFormat(Qt::PlainText);
    int answer = QMessageBox::NoButton;
    {
        // The inner scope ends this object before the box is deleted.
        const EndDialogOnStop closeOnCancel(r.cancel, box, QMessageBox::NoButton);
        answer = box->exec();
    }
    // If the parent has already destroyed the box, the pointer is null and the delete does
    // nothing.
    delete box.data();
    return static_cast<QMessageBox::StandardButton>(answer);
}

}  // namespace

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const QString& text, const QString& caption,
                                           QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) {
    return ShowMessageBox(MessageBoxRequest{parent, text, caption, icon, buttons, {}});
}

QMessageBox::StandardButton ShowMessageBox(const MessageBoxRequest& request) {
    return handler() ? handler()(request) : showReal(request);
}

// Returns the former handler so a caller can put it back; an empty one brings back the real box.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler h) {
    return std::exchange(handler(), std::move(h));
}

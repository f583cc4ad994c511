#include "shell/MessageBox.h"

#include <utility>

namespace {

MessageBoxHandler& handler() {
    static MessageBoxHandler h;
    return h;
}

QMessageBox::StandardButton showReal(const MessageBoxRequest& r) {
    QMessageBox box(r.icon, r.caption, r.text, r.buttons, r.parent);
    box.setTextFormat(Qt::PlainText);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const QString& text, const QString& caption,
                                           QMessageBox::Icon icon, QMessageBox::StandardButtons buttons) {
    const MessageBoxRequest request{parent, text, caption, icon, buttons};
    return handler() ? handler()(request) : showReal(request);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler h) {
    return std::exchange(handler(), std::move(h));
}

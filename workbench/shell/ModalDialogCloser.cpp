#include "shell/ModalDialogCloser.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

namespace {

// A dialog is ended through its own reject, as its cancel button does; a popup closes. Queued: a
// dialog that is just being shown starts its own run first, and that run is what must end.
void cancelLater(QWidget* widget) {
    if (auto* dialog = qobject_cast<QDialog*>(widget)) {
        QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    } else {
        QMetaObject::invokeMethod(widget, &QWidget::close, Qt::QueuedConnection);
    }
}

bool isCancellable(const QWidget* widget) {
    if (!widget->isWindow()) {
        return false;
    }
    if (const auto* dialog = qobject_cast<const QDialog*>(widget)) {
        return dialog->isModal() || dialog->windowModality() != Qt::NonModal;
    }
    return widget->windowType() == Qt::Popup;
}

}  // namespace

ModalDialogCloser::ModalDialogCloser() {
    qApp->installEventFilter(this);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && isCancellable(widget)) {
            cancelLater(widget);
        }
    }
}

ModalDialogCloser::~ModalDialogCloser() {
    qApp->removeEventFilter(this);
}

bool ModalDialogCloser::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (isCancellable(widget)) {
            cancelLater(widget);
        }
    }
    return false;
}

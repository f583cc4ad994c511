#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <stop_token>

class QWidget;

// The workbench's message boxes. Every box goes through one replaceable handler, so tests answer
// boxes without a window appearing and without blocking. (A worker thread asks through
// AskMessageBox, shell/CrossThreadAsk.h.)
struct MessageBoxRequest {
    QWidget* parent = nullptr;
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    // When requested, a box not yet shown is not shown, and one on show is closed, answering
    // QMessageBox::NoButton.
    std::stop_token cancel;
};

// Returns the button the operator chose.
using MessageBoxHandler = std::function<QMessageBox::StandardButton(const MessageBoxRequest&)>;

// Shows a modal message box (through the handler when one is set). GUI thread only.
QMessageBox::StandardButton ShowMessageBox(QWidget* parent, const QString& text, const QString& caption,
                                           QMessageBox::Icon icon,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok);

QMessageBox::StandardButton ShowMessageBox(const MessageBoxRequest& request);

// Replaces the handler; an empty one restores the real message box. Returns the previous handler.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

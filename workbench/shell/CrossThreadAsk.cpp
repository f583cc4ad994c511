/*
 * Binds the two ready-made dialogs to AskOnGuiThread, so that a worker's stop request reaches the
 * open dialog as its cancel token.
 */
#include "shell/CrossThreadAsk.h"

QMessageBox::StandardButton AskMessageBox(QObject* owner, MessageBoxRequest request, std::stop_token stop) {
    const auto answer = AskOnGuiThread<QMessageBox::StandardButton>(
        owner,
        [request](std::stop_token withdrawn) {
            // The captured request is const in this lambda, so a copy takes the token, replacing
            // one the caller had set.
            MessageBoxRequest shown = request;
            shown.cancel = std::move(withdrawn);
            return ShowMessageBox(shown);
        },
        std::move(stop));
    return answer.value_or(QMessageBox::NoButton);
}

std::optional<QString> AskFileDialog(QObject* owner, FileDialogRequest request, std::stop_token stop) {
    const auto answer = AskOnGuiThread<std::optional<QString>>(
        owner,
        [request](std::stop_token withdrawn) {
            FileDialogRequest shown = request;
            shown.cancel = std::move(withdrawn);
            return ShowFileDialog(shown);
        },
        std::move(stop));
    // Two layers become one: no answer (outer empty) and a cancelled dialog (inner empty) both
    // return nullopt.
    return answer.value_or(std::nullopt);
}

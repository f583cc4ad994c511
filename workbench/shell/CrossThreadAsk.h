#pragma once

#include "shell/CrossThreadSend.h"
#include "shell/FileDialog.h"
#include "shell/MessageBox.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

// A worker thread's question for the operator (a message box, a file dialog, any modal dialog),
// asked on the GUI thread while the worker waits for the answer. The wait ends early when stop is
// requested, and then the question is withdrawn: one not yet shown is never shown, one on show is
// closed. So a page can always stop and join its workers, even while a box of theirs is open, and
// no box outlives the work that asked.
//
// owner: the page (or window) the question belongs to; a question whose owner has gone is not
// asked, so a dialog parented to the owner never gets a dead parent. The owner must outlive the
// call itself (a page joins its workers before it goes). The question is run by the application
// object, not by the owner: an owner that is destroyed while its dialog is open (a page closed
// with a box on show) is then never on the stack below the dialog's modal loop.
//
// ask runs on the GUI thread with the token that is requested when the question is withdrawn; a
// dialog it shows must close when that happens (ShowMessageBox and ShowFileDialog do, through
// their requests' cancel). ask must own everything it uses (capture by value): after a withdrawal
// it may still run, and finds its token requested. nullopt when no answer came: stopped, or the
// owner went before the question could be asked.
template <class Answer>
std::optional<Answer> AskOnGuiThread(QObject* owner, std::function<Answer(std::stop_token)> ask,
                                     std::stop_token stop) {
    struct Question {
        std::stop_source withdrawn;
        std::optional<Answer> answer;
    };
    auto question = std::make_shared<Question>();
    const SendOutcome outcome = SendAcrossThreads(
        QCoreApplication::instance(),
        [question, ask = std::move(ask), guard = QPointer<QObject>(owner)] {
            if (guard && !question->withdrawn.stop_requested()) {
                question->answer = ask(question->withdrawn.get_token());
            }
        },
        std::move(stop));
    if (outcome != SendOutcome::Done) {
        question->withdrawn.request_stop();
        return std::nullopt;
    }
    return std::move(question->answer);
}

// A message box for a worker: the button chosen, or QMessageBox::NoButton when no answer came.
// request.parent is the owner or one of its children.
QMessageBox::StandardButton AskMessageBox(QObject* owner, MessageBoxRequest request, std::stop_token stop);

// A file dialog for a worker: the chosen path, or nullopt when the operator cancelled or no answer
// came. request.parent is the owner or one of its children.
std::optional<QString> AskFileDialog(QObject* owner, FileDialogRequest request, std::stop_token stop);

#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <stop_token>

// Ends a modal dialog with a result when a stop is requested, from whatever thread requests it,
// for as long as this lives. Made on the GUI thread, beside the dialog's run. The dialog is only
// ever touched on the GUI thread: the requesting thread hands the ending over there (through
// PostAcrossThreads, which a thread checker sees), and an ending still on its way when this goes
// is dropped. A stop requested before this is made ends the dialog as soon as its run starts.
class EndDialogOnStop {
public:
    EndDialogOnStop(std::stop_token stop, QDialog* dialog, int result);
    EndDialogOnStop(const EndDialogOnStop&) = delete;
    EndDialogOnStop& operator=(const EndDialogOnStop&) = delete;

private:
    struct Post {
        EndDialogOnStop* self;
        void operator()() const;
    };
    void End();

    // The dialog may go while it is open (its parent went): watched, on the GUI thread alone.
    QPointer<QDialog> m_dialog;
    int m_result;
    // Receives the ending on the GUI thread. Destroyed after the callback, whose destruction waits
    // for a run of it on another thread, so a posting always finds it alive.
    QObject m_receiver;
    std::stop_callback<Post> m_onStop;
};

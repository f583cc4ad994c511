#pragma once

#include <QObject>

#include <functional>
#include <stop_token>

// The synchronous hand-over from a worker thread to the GUI thread: the worker's "send".
enum class SendOutcome {
    Done,     // the call ran on the context's thread
    Dropped,  // the context was destroyed before the call could run; it never will
    Stopped,  // a stop was requested first; the call may still run later, with its own data
};

// Runs call on the thread of context and waits until it has run. The wait ends early when stop is
// requested, so a thread that is told to stop never stays blocked behind a busy or closing GUI
// thread; the call therefore must own (capture by value) everything it uses. From the context's
// own thread the call runs at once.
SendOutcome SendAcrossThreads(QObject* context, std::function<void()> call, std::stop_token stop);

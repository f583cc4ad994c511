#pragma once

#include <QObject>

#include <functional>
#include <stop_token>

// Handing work from one thread to another's event loop (a worker to the GUI thread). Both ways
// post the call through one place, which also makes the hand-over visible to thread checkers: Qt
// passes a queued call on under its own locks, which a checker cannot see in a Qt that was not
// built with it; here everything the sender wrote before posting is seen to happen before the call
// runs (or is dropped).

// Queues call to run on the thread of context, and returns at once. The call is dropped, unrun,
// when context is destroyed first. The call must own (capture by value) everything it uses.
void PostAcrossThreads(QObject* context, std::function<void()> call);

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

#pragma once

#include <stop_token>

class CShareMemoryClient;
class CommandMailbox;
class ConsoleOutput;
struct ClientEvents;

// What the worker reaches. Everything here is set up before the worker starts and outlives it.
struct ClientContext {
    ClientEvents& events;
    CShareMemoryClient& requestChannel;
    CShareMemoryClient& replyChannel;
    CommandMailbox& mailbox;
    ConsoleOutput& out;
    ConsoleOutput& err;
    // Replies go to a terminal: their control characters are shown, not obeyed.
    bool escapeControls = false;
};

// The worker: sends the waiting command whenever CLIENT_WRITE is set and prints each reply when
// CLIENT_READ is set, asleep until one of them is, until stop is requested. What it took from the
// server before the stop is served before it returns.
void ClientThreadProc(std::stop_token stop, ClientContext context);

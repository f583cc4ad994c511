#include "ClientThread.h"

#include "ChannelRecords.h"
#include "ClientEvents.h"
#include "CommandMailbox.h"
#include "ConsoleOutput.h"
#include "ReplyText.h"
#include "ShareMemoryClient.h"

#include <array>
#include <chrono>
#include <string>
#include <thread>

namespace {

constexpr std::chrono::milliseconds kEventWait{5};
constexpr std::chrono::milliseconds kPassPause{1};

void SendWaitingCommand(ClientContext& context) {
    const auto view = context.requestChannel.GetBytes();
    if (view.empty()) {
        return;
    }
    // The lock stays held while the command is copied, so a line typed meanwhile cannot tear it.
    context.mailbox.WithCommand([&](const std::string& command) {
        if (WriteRequestRecord(view, command)) {
            context.events.srvRead.set();
        }
    });
}

void PrintReply(ClientContext& context) {
    context.mailbox.Clear();
    const auto view = context.replyChannel.GetBytes();
    if (view.empty()) {
        return;
    }
    const ReplyRecord reply = ReadReplyRecord(view);
    if (reply.truncated()) {
        context.err.Write("sfmconsole: the reply claims " + std::to_string(reply.declaredLength) +
                          " bytes but the reply area holds only " + std::to_string(reply.text.size()) +
                          "; the rest is not shown\n");
    }
    context.out.Write(FormatReply(reply.text));
}

}  // namespace

void ClientThreadProc(std::stop_token stop, ClientContext context) {
    // CLIENT_WRITE first: when both are set, the waiting command goes out before the reply is shown.
    const std::array<sfm::NamedEvent*, 2> events{&context.events.clientWrite, &context.events.clientRead};
    while (!stop.stop_requested()) {
        switch (sfm::waitAny(events, kEventWait)) {
            case 0:
                SendWaitingCommand(context);
                break;
            case 1:
                PrintReply(context);
                break;
            default:
                break;
        }
        std::this_thread::sleep_for(kPassPause);
    }
}

#include "ClientThread.h"

#include "ChannelRecords.h"
#include "ClientEvents.h"
#include "CommandMailbox.h"
#include "ConsoleOutput.h"
#include "ReplyText.h"
#include "ShareMemoryClient.h"

#include "sfm/EventWatch.h"
#include "sfm/SfmChannel.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace {

void SendWaitingCommand(ClientContext& context) {
    if (!context.requestChannel.IsOpen()) {
        return;
    }
    // The lock stays held while the command is copied, so a line typed meanwhile cannot tear it.
    context.mailbox.WithCommand([&](const std::string& command) {
        std::array<std::uint8_t, sfm::requestRecordSize(sfm::kMaxTextLength)> record{};
        const std::span<std::uint8_t> room(record.data(),
                                           std::min(record.size(), context.requestChannel.CurrentSize()));
        if (WriteRequestRecord(room, command) &&
            context.requestChannel.Write(std::span(record.data(), sfm::requestRecordSize(command.size())))) {
            context.events.srvRead.set();
        }
    });
}

void PrintReply(ClientContext& context) {
    context.mailbox.Clear();
    // The length byte and the longest text it can announce.
    std::array<std::uint8_t, sfm::kTextOffset + sfm::kMaxTextLength> buffer{};
    const std::size_t read = context.replyChannel.Read(buffer);
    if (read == 0) {
        return;  // no reply object, or the server emptied it: as good as none
    }
    const ReplyRecord reply = ReadReplyRecord(std::span(buffer.data(), read));
    if (reply.truncated()) {
        context.err.Write("sfmconsole: the reply claims " + std::to_string(reply.declaredLength) +
                          " bytes but the reply area holds only " + std::to_string(reply.text.size()) +
                          "; the rest is not shown\n");
    }
    context.out.Write(FormatReply(reply.text, context.escapeControls));
}

}  // namespace

void ClientThreadProc(std::stop_token stop, ClientContext context) {
    // CLIENT_WRITE first: when both are set, the waiting command goes out before the reply is shown.
    const std::array<sfm::NamedEvent*, 2> events{&context.events.clientWrite, &context.events.clientRead};
    sfm::EventWatch watch(events);
    const auto serve = [&context](int which) {
        if (which == 0) {
            SendWaitingCommand(context);
        } else {
            PrintReply(context);
        }
    };
    for (int which = 0; (which = watch.wait(std::nullopt, stop)) >= 0;) {
        serve(which);
    }
    // What was taken from the server before the end is served all the same: a reply taken is
    // shown.
    watch.stop();
    for (int which = 0; (which = watch.wait(std::nullopt)) >= 0;) {
        serve(which);
    }
}

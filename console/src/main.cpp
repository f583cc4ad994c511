// sfmconsole: a prompt that sends each typed line as a command through the shared-memory channel
// and prints the server's replies.
//
// Exit status: 0 after "exit" or at the end of input, whatever the server did meanwhile (a server
// that is missing, or that shrinks or removes its objects, only means commands go unanswered); 2
// when SFM_IPC_PREFIX cannot stand in an object name.

#include "ClientEvents.h"
#include "ClientThread.h"
#include "CommandMailbox.h"
#include "ConsoleOutput.h"
#include "LineInput.h"
#include "ReplyText.h"
#include "ShareMemoryClient.h"
#include "sfm/SfmChannel.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

// Home, erase the screen, erase the scroll-back: what a terminal's own "clear" does.
constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J\x1b[3J";

std::string TooLongMessage(std::size_t length) {
    return "sfmconsole: line of " + std::to_string(length) + " bytes refused; a command has at most " +
           std::to_string(sfm::kMaxTextLength) + " bytes\n";
}

std::string NoRoomMessage(std::size_t length, std::size_t room) {
    return "sfmconsole: command of " + std::to_string(length) +
           " bytes refused; the server's request area holds " + std::to_string(room) + " bytes, room for " +
           std::to_string(room >= sfm::requestRecordSize(0) ? room - sfm::requestRecordSize(0) : 0) +
           " bytes of text\n";
}

}  // namespace

int main() {
    const char* prefixValue = std::getenv(sfm::kPrefixVariable);
    const std::string prefix = prefixValue != nullptr ? prefixValue : "";
    if (!sfm::isValidPrefix(prefix)) {
        std::fprintf(stderr, "sfmconsole: %s must not contain '/' and must be at most %zu characters\n",
                     sfm::kPrefixVariable, sfm::kMaxPrefixLength);
        return 2;
    }

    ConsoleOutput out(stdout);
    ConsoleOutput err(stderr);

    // Declared in the order they are set up, so they are released in the reverse order, and all
    // of them only after the worker (declared last) has been stopped and joined.
    ClientEvents events;
    CShareMemoryClient requestChannel(true, prefix);
    CShareMemoryClient replyChannel(false, prefix);
    CommandMailbox mailbox;

    InitEvents(events, prefix);
    std::jthread worker(ClientThreadProc, ClientContext{events, requestChannel, replyChannel, mailbox, out,
                                                        err, isatty(STDOUT_FILENO) == 1});

    for (;;) {
        out.Write(kPrompt);
        const auto line = ReadInputLine(stdin);
        if (!line) {
            // End of input ends the session as "exit" would.
            break;
        }
        if (line->length > sfm::kMaxTextLength) {
            err.Write(TooLongMessage(line->length));
            continue;
        }
        if (line->text == "clear") {
            out.Write(kClearScreen);
            continue;
        }
        if (line->text == "exit") {
            break;
        }
        std::string command = line->text.empty() ? std::string(" ") : line->text;
        const std::size_t room = requestChannel.CurrentSize();
        if (room != 0 && sfm::requestRecordSize(command.size()) > room) {
            err.Write(NoRoomMessage(command.size(), room));
            continue;
        }
        mailbox.Put(std::move(command));
        events.clientWrite.set();
    }

    worker.request_stop();
    worker.join();
    return 0;
}

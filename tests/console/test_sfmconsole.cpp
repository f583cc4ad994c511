// sfmconsole end to end: the real program on pipes, under the test command server.

#include "SfmTestServer.h"
#include "Subprocess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using sfmtest::Bytes;
using sfmtest::withoutRepeats;

// Generous against a loaded, sanitized CI machine; a passing step takes milliseconds.
constexpr auto kBound = 10s;

constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J\x1b[3J";

Bytes record(std::string_view text) {
    Bytes bytes;
    bytes.reserve(text.size() + 2);
    bytes.push_back(static_cast<std::uint8_t>(text.size()));
    for (const char c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    bytes.push_back(0);
    return bytes;
}

std::string printedReply(std::string_view shown) {
    return "\r\n" + std::string(shown) + "\r\n>>";
}

class SfmConsoleTest : public ::testing::Test {
protected:
    void TearDown() override {
        console_.reset();
        server_.reset();
        sfmtest::unlinkChannel(prefix_);
        EXPECT_TRUE(sfmtest::existingChannelObjects(prefix_).empty());
    }

    sfmtest::SfmTestServer& startServer(std::size_t requestSize = 4096, std::size_t replySize = 4096) {
        server_ = std::make_unique<sfmtest::SfmTestServer>(
            sfmtest::ServerOptions{.prefix = prefix_, .requestSize = requestSize, .replySize = replySize});
        return *server_;
    }

    testsupport::Subprocess& startConsole(const std::string& prefix,
                                          testsupport::Subprocess::Options options = {}) {
        console_ = std::make_unique<testsupport::Subprocess>(
            SFMCONSOLE_PATH, std::vector<std::string>{},
            testsupport::Subprocess::Environment{{"SFM_IPC_PREFIX", prefix}}, options);
        return *console_;
    }
    testsupport::Subprocess& startConsole() { return startConsole(prefix_); }

    // Waits until standard output has grown to expected's length, then compares it whole.
    void expectStdout(const std::string& expected) {
        console_->waitForStdoutSize(expected.size(), kBound);
        EXPECT_EQ(console_->stdoutText(), expected);
    }

    void type(std::string_view line) { ASSERT_TRUE(console_->writeStdin(std::string(line) + "\n")); }

    std::string prefix_ = sfmtest::uniquePrefix();
    std::unique_ptr<sfmtest::SfmTestServer> server_;
    std::unique_ptr<testsupport::Subprocess> console_;
};

TEST_F(SfmConsoleTest, CommandGoesOutAsALengthPrefixedRecordAndItsReplyIsPrinted) {
    auto& server = startServer();
    auto& console = startConsole();
    expectStdout(">>");

    type("status");
    ASSERT_TRUE(server.waitForLatest(record("status"), kBound));
    EXPECT_EQ(server.requestArea(8), (Bytes{6, 's', 't', 'a', 't', 'u', 's', 0}));
    expectStdout(">>>>");

    server.reply("ok\r\nnext");
    expectStdout(">>>>\r\nok\r\n\r\n\r\nnext\r\n>>");

    type("exit");
    EXPECT_EQ(console.waitForExit(kBound), 0);
    EXPECT_EQ(console.stdoutText(), ">>>>\r\nok\r\n\r\n\r\nnext\r\n>>");
    server.pollRequests();
    EXPECT_EQ(withoutRepeats(server.requests()), std::vector<Bytes>{record("status")});
    EXPECT_EQ(console.stderrText(), "");
}

TEST_F(SfmConsoleTest, EveryOtherLineIsSentAsTyped) {
    struct Case {
        std::string typed;
        Bytes sent;
    };
    const std::vector<Case> cases = {
        {"", record(" ")},  // an empty line is sent as one blank
        {"Clear", record("Clear")},
        {"clear ", record("clear ")},
        {"exit ", record("exit ")},
        {"EXIT", record("EXIT")},
        {"start", record("start")},
        {"stop", record("stop")},
        {"dos line\r", record("dos line")},  // a "\r\n" line end is a line end
        {"a\tb \xE9\x01", record("a\tb \xE9\x01")},
        {std::string(255, 'x'), record(std::string(255, 'x'))},  // the longest a length byte can say
    };
    auto& server = startServer();
    startConsole();
    std::string prompts = ">>";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        type(cases[i].typed);
        ASSERT_TRUE(server.waitForLatest(cases[i].sent, kBound)) << "line " << i << " not sent as expected";
        prompts += ">>";
        expectStdout(prompts);
    }
    std::vector<Bytes> sent;
    for (const auto& c : cases) {
        sent.push_back(c.sent);
    }
    EXPECT_EQ(withoutRepeats(server.requests()), sent);
    EXPECT_EQ(console_->stderrText(), "");
}

TEST_F(SfmConsoleTest, ClearClearsTheScreenWithoutSendingButClearWithACapitalIsSent) {
    auto& server = startServer();
    startConsole();
    type("clear");
    expectStdout(">>" + std::string(kClearScreen) + ">>");
    type("Clear");
    ASSERT_TRUE(server.waitForLatest(record("Clear"), kBound));
    EXPECT_EQ(withoutRepeats(server.requests()), std::vector<Bytes>{record("Clear")});
}

TEST_F(SfmConsoleTest, RepliesArePrintedWithLineEndsWidenedWhetherAskedForOrNot) {
    struct Case {
        std::string reply;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"ok\r\nnext", "ok\r\n\r\n\r\nnext"},
        {"", ""},  // a zero-length reply
        {"a\nb\n", "a\r\nb\r\n"},
        {"\r", "\r\n\r\n"},
        {std::string("x\0y\xFF", 4), std::string("x\0y\xFF", 4)},
        {std::string(255, 'z'), std::string(255, 'z')},
    };
    auto& server = startServer();
    startConsole();
    std::string expected = ">>";
    expectStdout(expected);
    // No command is typed: every one of these replies arrives unasked.
    for (const auto& c : cases) {
        server.reply(c.reply);
        expected += printedReply(c.shown);
        expectStdout(expected);
    }
    EXPECT_EQ(server.pollRequests(), 0U);
}

TEST_F(SfmConsoleTest, TheLatestCommandReplacesTheWaitingOneUntilAReplyTakesIt) {
    auto& server = startServer();
    startConsole();
    const Bytes second = record("second");
    const auto areaIs = [&](const Bytes& expected) {
        return server.waitUntil(
            [&](const std::vector<Bytes>&) { return server.requestArea(expected.size()) == expected; },
            kBound);
    };

    type("first");
    ASSERT_TRUE(server.waitForLatest(record("first"), kBound));
    type("second");
    ASSERT_TRUE(server.waitForLatest(second, kBound));
    expectStdout(">>>>>>");
    EXPECT_EQ(withoutRepeats(server.requests()), (std::vector<Bytes>{record("first"), second}));

    // Asked again, the client sends what waits now: the second command alone.
    server.wipeRequestArea();
    server.resend();
    ASSERT_TRUE(areaIs(second));

    server.reply("done");
    expectStdout(">>>>>>" + printedReply("done"));

    // The reply emptied the mailbox: a resend now writes nothing. The client serves a resend before
    // it takes the next reply, so once that reply shows, the resend has been handled.
    server.wipeRequestArea();
    server.resend();
    ASSERT_TRUE(server.waitResendTaken(kBound));
    server.reply("sync");
    expectStdout(">>>>>>" + printedReply("done") + printedReply("sync"));
    EXPECT_EQ(server.requestArea(8), Bytes(8, 0));
}

TEST_F(SfmConsoleTest, ExitAndEndOfInputEndTheSessionWithStatusZeroAndSendNothing) {
    struct Case {
        std::string input;
        bool closeInput;
        std::string expectedStdout;
    };
    const std::vector<Case> cases = {
        {"exit\n", false, ">>"},
        {"exit\r\n", false, ">>"},
        {"", true, ">>"},  // end of input at the first prompt
        {"\n", true, ">>>>"},
        {"clear", true, ">>" + std::string(kClearScreen) + ">>"},  // a last line without line end counts
        {"exit", true, ">>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "input \"" << c.input << "\"" << (c.closeInput ? " then end" : ""));
        auto& server = startServer();
        auto& console = startConsole();
        console.writeStdin(c.input);
        if (c.closeInput) {
            console.closeStdin();
        }
        EXPECT_EQ(console.waitForExit(kBound), 0);
        EXPECT_EQ(console.stdoutText(), c.expectedStdout);
        EXPECT_EQ(console.stderrText(), "");
        if (c.input != "\n") {
            EXPECT_EQ(server.pollRequests(), 0U);
        }
        console_.reset();
        server_.reset();
    }
}

TEST_F(SfmConsoleTest, WithoutAServerThePromptClearAndExitStillWork) {
    auto& console = startConsole();
    type("hello");
    type("clear");
    type("");
    type("exit");
    EXPECT_EQ(console.waitForExit(kBound), 0);
    // Nothing is printed for the commands: there is nobody to answer them.
    EXPECT_EQ(console.stdoutText(), ">>>>" + std::string(kClearScreen) + ">>>>");
    EXPECT_EQ(console.stderrText(), "");
}

// Times the threads of a process went to sleep of their own accord, summed: each wake-up of a
// thread that then waits again counts one.
long Sleeps(pid_t pid) {
    long total = 0;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            constexpr std::string_view kKey = "voluntary_ctxt_switches:";
            if (line.rfind(kKey, 0) == 0) {
                total += std::stol(line.substr(kKey.size()));
            }
        }
    }
    return total;
}

// Waiting for its input and the server, the console sleeps: no thread of it wakes while nothing
// happens, yet a command still goes out and its reply shows as soon as they come.
TEST_F(SfmConsoleTest, AnIdleConsoleSleepsAndStillServesAtOnce) {
    auto& server = startServer();
    auto& console = startConsole();
    expectStdout(">>");
    // The console took the CLIENT_WRITE the server created set: it is running and watching.
    ASSERT_TRUE(server.waitResendTaken(kBound));
    type("first");
    ASSERT_TRUE(server.waitForLatest(record("first"), kBound));
    server.reply("one");
    expectStdout(">>>>" + printedReply("one"));

    // A stretch with nothing to do, looked at from outside: a few sleeps the last exchange may
    // still owe (its threads going back to their waits), none after. The bound can only be missed
    // by a thread that wakes on its own; a slow machine makes such wake-ups fewer, not more.
    const long before = Sleeps(console.pid());
    std::this_thread::sleep_for(300ms);
    EXPECT_LE(Sleeps(console.pid()) - before, 5) << "threads woke with nothing to do";

    type("second");
    ASSERT_TRUE(server.waitForLatest(record("second"), kBound));
    server.reply("two");
    expectStdout(">>>>" + printedReply("one") + ">>" + printedReply("two"));
    type("exit");
    EXPECT_EQ(console.waitForExit(kBound), 0);
}

TEST_F(SfmConsoleTest, LinesLongerThanALengthByteAreRefusedWhole) {
    auto& server = startServer();
    auto& console = startConsole();
    std::string prompts = ">>";
    for (const std::size_t length : {256U, 300U, 1023U, 1024U, 5000U}) {
        SCOPED_TRACE(length);
        const std::string message = "sfmconsole: line of " + std::to_string(length) +
                                    " bytes refused; a command has at most 255 bytes\n";
        const std::string before = console.stderrText();
        type(std::string(length, 'L'));
        prompts += ">>";
        expectStdout(prompts);
        // Standard error is a pipe of its own: wait for it rather than assume it came first.
        console.waitForStderr(
            [&](const std::string& s) { return s.size() >= before.size() + message.size(); }, kBound);
        EXPECT_EQ(console.stderrText(), before + message);
    }
    // Nothing of those lines went out, and no part of a long one became a command of its own.
    type("next");
    ASSERT_TRUE(server.waitForLatest(record("next"), kBound));
    EXPECT_EQ(withoutRepeats(server.requests()), std::vector<Bytes>{record("next")});
}

TEST_F(SfmConsoleTest, NothingIsWrittenOrReadPastTheServersMappings) {
    auto& server = startServer(/*requestSize=*/8, /*replySize=*/8);
    auto& console = startConsole();

    // 1 + 7 + 1 bytes do not fit the 8-byte request mapping; 1 + 6 + 1 do.
    type("abcdefg");
    ASSERT_TRUE(console.waitForStderr([](const std::string& s) { return !s.empty(); }, kBound));
    EXPECT_EQ(console.stderrText(),
              "sfmconsole: command of 7 bytes refused; the server's request area holds 8 bytes, room for 6 "
              "bytes of "
              "text\n");
    type("abcdef");
    ASSERT_TRUE(server.waitForLatest(record("abcdef"), kBound));
    EXPECT_EQ(withoutRepeats(server.requests()), std::vector<Bytes>{record("abcdef")});
    expectStdout(">>>>>>");

    // A length byte that claims more than the mapping holds: only what lies inside is shown.
    const Bytes lying{200, 'h', 'e', 'l', 'l', 'o', '!', '!'};
    server.writeReplyArea(lying);
    server.setClientRead();
    expectStdout(">>>>>>" + printedReply("hello!!"));
    EXPECT_TRUE(console.waitForStderr(
        [](const std::string& s) {
            return s.find(
                       "the reply claims 200 bytes but the reply area holds only 7; the rest is not "
                       "shown\n") != std::string::npos;
        },
        kBound));
}

// The server may shrink, truncate or remove its objects after the console opened them. The console
// must not fault on either object: what no longer fits is not sent or not shown, said on standard
// error where a command is refused, and the session goes on to end with status 0.
TEST_F(SfmConsoleTest, AServerThatShrinksOrRemovesItsObjectsMidSessionCrashesNothing) {
    struct Case {
        const char* name;
        std::function<void(sfmtest::SfmTestServer&)> change;
        std::string stderrText;  // what the command typed afterwards leaves on standard error
    };
    const std::vector<Case> cases = {
        {"request object truncated to nothing", [](auto& server) { server.shrinkRequestArea(0); }, ""},
        {"request object cut to 4 bytes", [](auto& server) { server.shrinkRequestArea(4); },
         "sfmconsole: command of 6 bytes refused; the server's request area holds 4 bytes, room for 2 bytes "
         "of text\n"},
        {"reply object truncated to nothing", [](auto& server) { server.shrinkReplyArea(0); }, ""},
        {"reply object cut to 3 bytes", [](auto& server) { server.shrinkReplyArea(3); },
         "sfmconsole: the reply claims 200 bytes but the reply area holds only 2; the rest is not shown\n"},
        {"both objects unlinked", [](auto& server) { server.unlinkMappings(); }, ""},
        {"both truncated to nothing",
         [](auto& server) {
             server.shrinkRequestArea(0);
             server.shrinkReplyArea(0);
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& server = startServer();
        auto& console = startConsole();
        // A first exchange while everything is whole, so both objects are in use.
        type("status");
        ASSERT_TRUE(server.waitForLatest(record("status"), kBound));
        server.reply("ok");
        expectStdout(">>>>" + printedReply("ok"));

        // A reply area holding more than fits afterwards: a length byte of 200 and text.
        const Bytes lying{200, 'h', 'i', '!', '!'};
        server.writeReplyArea(lying);
        c.change(server);
        type("second");
        server.setClientRead();
        ASSERT_TRUE(server.waitClientReadTaken(kBound));
        type("exit");
        EXPECT_EQ(console.waitForExit(kBound), 0) << "no crash: " << console.stderrText();
        EXPECT_EQ(console.stderrText(), c.stderrText);
        console_.reset();
        server_.reset();
    }
}

// On a terminal, a reply's control characters are shown escaped: a server cannot clear the screen,
// retitle the window or make the terminal answer into the console's input. Tab passes; on a pipe
// every byte passes as it is.
TEST_F(SfmConsoleTest, OnATerminalARepliesControlCharactersAreShownEscaped) {
    struct Case {
        std::string reply;
        std::string onTerminal;
    };
    const std::vector<Case> cases = {
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},  // window title
        {"\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},        // clear screen, cursor home
        {"\x1b[6n", "\\x1b[6n"},                     // cursor position query
        {"a\tb", "a\tb"},                            // tab
        {std::string("\0\x7f", 2), "\\x00\\x7f"},    // NUL and DEL
        {"\xc2\x9b"
         "31m",
         "\\xc2\\x9b"
         "31m"},  // C1 CSI in UTF-8
        {"\x9b"
         "31m",
         "\\x9b"
         "31m"},  // a lone C1 byte
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82"},  // UTF-8
        {"\xe2\x82", "\\xe2\\x82"},  // a cut UTF-8 sequence
    };
    for (const bool terminal : {true, false}) {
        SCOPED_TRACE(terminal ? "stdout on a terminal" : "stdout on a pipe");
        auto& server = startServer();
        auto& console = startConsole(prefix_, {.stdoutOnTerminal = terminal});
        std::string expected = ">>";
        expectStdout(expected);
        for (const auto& c : cases) {
            server.reply(c.reply);
            expected += printedReply(terminal ? c.onTerminal : c.reply);
            expectStdout(expected);
        }
        type("exit");
        EXPECT_EQ(console.waitForExit(kBound), 0);
        console_.reset();
        server_.reset();
    }
}

TEST_F(SfmConsoleTest, APrefixThatIsNoPlainNameIsRefused) {
    auto& console = startConsole("../etc/x");
    EXPECT_EQ(console.waitForExit(kBound), 2);
    EXPECT_EQ(console.stdoutText(), "");
    EXPECT_EQ(console.stderrText(),
              "sfmconsole: SFM_IPC_PREFIX must not contain '/' and must be at most 200 characters\n");
}

}  // namespace

// sfm-echo-server: a command server for trying sfmconsole by hand. It creates the channel (under
// SFM_IPC_PREFIX, as the console reads it), prints every request it receives and answers each with
// "echo: " and the request's text, until interrupted.
//
//   terminal 1: SFM_IPC_PREFIX=try_ sfm-echo-server
//   terminal 2: SFM_IPC_PREFIX=try_ sfmconsole

#include "SfmTestServer.h"
#include "sfm/SfmChannel.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main() {
    const char* prefixValue = std::getenv(sfm::kPrefixVariable);
    const std::string prefix = prefixValue != nullptr ? prefixValue : "";
    if (!sfm::isValidPrefix(prefix)) {
        std::fprintf(stderr, "sfm-echo-server: %s must not contain '/' and must be at most %zu characters\n",
                     sfm::kPrefixVariable, sfm::kMaxPrefixLength);
        return 2;
    }

    // Taken by sigwait below rather than ending the process, so the channel is always removed.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        sfmtest::SfmTestServer server({.prefix = prefix});
        server.serve([](std::string_view request) -> std::optional<std::string> {
            std::printf("request: \"%.*s\"\n", static_cast<int>(request.size()), request.data());
            std::fflush(stdout);
            return "echo: " + std::string(request);
        });
        std::printf("sfm-echo-server: serving with prefix \"%s\"; Ctrl-C stops\n", prefix.c_str());
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stopSignals, &signal);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sfm-echo-server: %s\n", e.what());
        return 1;
    }
    return 0;
}

#pragma once

#include "sfm/NamedEvent.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace sfmtest {

using Bytes = std::vector<std::uint8_t>;

struct ServerOptions {
    // Goes in front of every object name, as SFM_IPC_PREFIX does for the console.
    std::string prefix;
    std::size_t requestSize = 4096;
    std::size_t replySize = 4096;
};

// A command server for the console: creates the two mappings and the four events anew (CLIENT_WRITE
// set), records every request the client signals, and answers as the test says, by hand or from a
// script. Removes every object it created when it goes.
class SfmTestServer {
public:
    // Answer to one request text; nullopt leaves the request unanswered.
    using Responder = std::function<std::optional<std::string>(std::string_view request)>;

    // Throws std::system_error when an object cannot be created.
    explicit SfmTestServer(ServerOptions options);
    ~SfmTestServer();
    SfmTestServer(const SfmTestServer&) = delete;
    SfmTestServer& operator=(const SfmTestServer&) = delete;

    // Takes requests as the client signals them until done(requests()) holds; false on time-out.
    bool waitUntil(const std::function<bool(const std::vector<Bytes>&)>& done,
                   std::chrono::milliseconds bound);
    // Until at least n requests are recorded.
    bool waitForRequests(std::size_t n, std::chrono::milliseconds bound);
    // Until the latest request recorded is this record.
    bool waitForLatest(const Bytes& record, std::chrono::milliseconds bound);
    // Takes a request already signalled, without waiting; the number recorded.
    std::size_t pollRequests();
    // Every request taken so far, as the record read from the mapping: length byte, text and
    // terminator, cut at the mapping's end.
    std::vector<Bytes> requests() const;
    // The first count bytes of the request mapping as they are now.
    Bytes requestArea(std::size_t count) const;
    // Zeroes the request mapping, so that any later write by the client shows.
    void wipeRequestArea();

    // Writes the reply record of text and sets CLIENT_READ. The text must fit the length byte.
    void reply(std::string_view text);
    // Writes raw bytes at the start of the reply mapping (at most its size); signals nothing.
    void writeReplyArea(std::span<const std::uint8_t> bytes);
    void setClientRead();
    // Asks the client to send the waiting command again.
    void resend();
    // Waits until the client has taken CLIENT_WRITE.
    bool waitResendTaken(std::chrono::milliseconds bound);
    // Waits until the client has taken CLIENT_READ (it then shows the reply before it can stop).
    bool waitClientReadTaken(std::chrono::milliseconds bound);

    // Cuts the request or reply object down to size bytes (0 truncates it), as a server may do at
    // any moment; the server's own accesses stay within the new size from then on.
    void shrinkRequestArea(std::size_t size);
    void shrinkReplyArea(std::size_t size);
    // Removes both objects' names while they stay mapped, as a server going away may do.
    void unlinkMappings();

    // Answers every request from now on in a thread of its own, with responder's text.
    void serve(Responder responder);

private:
    bool takeRequest(std::chrono::milliseconds wait);
    static bool waitTaken(const sfm::NamedEvent& event, std::chrono::milliseconds bound);

    ServerOptions options_;
    struct Mapping {
        std::string name;
        std::uint8_t* data = nullptr;
        std::size_t mapped = 0;  // the length of the view, for unmapping
        std::size_t size = 0;    // what the object holds now: no access goes past it
    };
    void shrink(Mapping& mapping, std::size_t size);
    Mapping request_;
    Mapping reply_;
    sfm::NamedEvent clientWrite_;
    sfm::NamedEvent clientRead_;
    sfm::NamedEvent srvWrite_;
    sfm::NamedEvent srvRead_;

    // Guards the mappings' bytes and sizes (a shrink may come while the serving thread reads).
    mutable std::mutex areaMutex_;
    mutable std::mutex mutex_;
    std::condition_variable recorded_;
    std::vector<Bytes> requests_;
    std::jthread server_;
};

// The requests with each run of repeats of one record cut to one. The client sends its waiting
// command again whenever CLIENT_WRITE is set, which can happen more often than a test arranges (the
// initially set event may be taken just as the first command arrives), so tests compare these.
std::vector<Bytes> withoutRepeats(const std::vector<Bytes>& requests);

// Removes every channel object of this prefix (left by a server or created by a client alone).
void unlinkChannel(std::string_view prefix);

// Names of the channel objects of this prefix that exist now.
std::vector<std::string> existingChannelObjects(std::string_view prefix);

// A prefix no other test process is using at the same time.
std::string uniquePrefix();

}  // namespace sfmtest

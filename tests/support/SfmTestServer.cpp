/*
 * Plays the server end of a shared-memory command channel inside a test process. The constructor
 * creates two mappings and four events under the caller's prefix. A request arrives as a set
 * srvRead_, and takeRequest copies its record into requests_. Until serve() is called, the test's
 * own thread does that copying from waitUntil and pollRequests; afterwards the server_ thread does
 * it and those methods only look at requests_. areaMutex_ covers the shared bytes and their sizes,
 * mutex_ the list of records. A reply goes the other way, bytes first and clientRead_ second.
 */
#include "SfmTestServer.h"

#include "sfm/SfmChannel.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace sfmtest {

namespace {

// Cleanup and the existence check walk these two tables, so an object added to the channel has to
// be listed here as well, or it outlives the server unnoticed.
constexpr std::array<std::string_view, 2> kMappingNames{sfm::kRequestMappingName, sfm::kReplyMappingName};
constexpr std::array<std::string_view, 4> kEventNames{sfm::kClientWriteEventName, sfm::kClientReadEventName,
                                                      sfm::kSrvWriteEventName, sfm::kSrvReadEventName};

// Slice in which the serving thread looks at its stop request.
constexpr std::chrono::milliseconds kServeSlice{20};

[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

void createMapping(const std::string& name, std::size_t size, std::uint8_t*& data, std::size_t& mapped) {
    // A name left behind would make O_EXCL fail. Unlinking it first gives a new object, which
    // ftruncate then fills with zeros.
    shm_unlink(name.c_str());
    const int fd = shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    if (fd < 0) {
        fail("shm_open " + name);
    }
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        ::close(fd);
        fail("ftruncate " + name);
    }
    // The view keeps the object alive by itself, so the descriptor can be closed straight after.
    void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (view == MAP_FAILED) {
        fail("mmap " + name);
    }
    // The outputs are set only once everything has worked: a null data pointer tells the
    // constructor's handler that there is nothing to unmap.
    data = static_cast<std::uint8_t*>(view);
    mapped = size;
}

sfm::NamedEvent createEvent(const std::string& name, bool initiallySet) {
    sfm::NamedEvent event = sfm::NamedEvent::createFresh(name, initiallySet);
    if (!event.valid()) {
        fail("sem_open " + name);
    }
    return event;
}

}  // namespace

SfmTestServer::SfmTestServer(ServerOptions options) : options_(std::move(options)) {
    // The parameter was moved from in the initialiser list, so everything from here on reads
    // options_.
    request_.name = sfm::posixName(sfm::kRequestMappingName, options_.prefix);
    request_.size = options_.requestSize;
    reply_.name = sfm::posixName(sfm::kReplyMappingName, options_.prefix);
    reply_.size = options_.replySize;
    try {
        createMapping(request_.name, request_.size, request_.data, request_.mapped);
        createMapping(reply_.name, reply_.size, reply_.data, reply_.mapped);
        clientWrite_ = createEvent(sfm::posixName(sfm::kClientWriteEventName, options_.prefix), true);
        clientRead_ = createEvent(sfm::posixName(sfm::kClientReadEventName, options_.prefix), false);
        srvWrite_ = createEvent(sfm::posixName(sfm::kSrvWriteEventName, options_.prefix), false);
        srvRead_ = createEvent(sfm::posixName(sfm::kSrvReadEventName, options_.prefix), false);
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the views are
        // released here. Unlinking the whole channel is fine even if only part of it was created:
        // a missing name just makes shm_unlink fail.
        if (request_.data != nullptr) {
            munmap(request_.data, request_.mapped);
        }
        if (reply_.data != nullptr) {
            munmap(reply_.data, reply_.mapped);
        }
        unlinkChannel(options_.prefix);
        throw;
    }
}

SfmTestServer::~SfmTestServer() {
    if (server_.joinable()) {
        // The serving thread uses the events and both views, so it must have ended before they are
        // closed and unmapped. It sees the stop request after at most one serve slice, plus the
        // time a running responder needs.
        server_.request_stop();
        server_.join();
    }
    clientWrite_.close();
    clientRead_.close();
    srvWrite_.close();
    srvRead_.close();
    munmap(request_.data, request_.mapped);
    munmap(reply_.data, reply_.mapped);
    unlinkChannel(options_.prefix);
}

// Waits for one signal and records one request. areaMutex_ is released before mutex_ is taken, so
// a thread reading the records does not hold up access to the mappings.
bool SfmTestServer::takeRequest(std::chrono::milliseconds wait) {
    if (!srvRead_.take(wait)) {
        return false;
    }
    Bytes record;
    {
        std::lock_guard area(areaMutex_);
        const std::size_t length = request_.size > sfm::kLengthOffset ? request_.data[sfm::kLengthOffset] : 0;
        // The length byte comes from the client and the object may have been shrunk, so the copy
        // ends at whichever is shorter, the record it announces or the current size.
        record.assign(request_.data, request_.data + std::min(request_.size, sfm::requestRecordSize(length)));
    }
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(record));
    recorded_.notify_all();
    return true;
}

// done runs with mutex_ held, so it must not call requests() or pollRequests(), which lock the
// same mutex.
bool SfmTestServer::waitUntil(const std::function<bool(const std::vector<Bytes>&)>& done,
                              std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    if (server_.joinable()) {
        std::unique_lock lock(mutex_);
        return recorded_.wait_until(lock, deadline, [&] { return done(requests_); });
    }
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (done(requests_)) {
                return true;
            }
        }
        // Rounds down to whole milliseconds, so less than one left counts as time-out. With a
        // bound of 0, only requests recorded earlier can satisfy done.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        // The result is not needed: after a time-out the loop tests done once more and then finds
        // no time left.
        takeRequest(left);
    }
}

bool SfmTestServer::waitForRequests(std::size_t n, std::chrono::milliseconds bound) {
    return waitUntil([n](const std::vector<Bytes>& requests) { return requests.size() >= n; }, bound);
}

bool SfmTestServer::waitForLatest(const Bytes& record, std::chrono::milliseconds bound) {
    return waitUntil(
        [&](const std::vector<Bytes>& requests) { return !requests.empty() && requests.back() == record; },
        bound);
}

// Takes at most one request per call, and none while the serving thread runs, since that thread
// must stay the only taker.
std::size_t SfmTestServer::pollRequests() {
    if (!server_.joinable()) {
        takeRequest(std::chrono::milliseconds(0));
    }
    std::lock_guard lock(mutex_);
    return requests_.size();
}

std::vector<Bytes> SfmTestServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

Bytes SfmTestServer::requestArea(std::size_t count) const {
    std::lock_guard area(areaMutex_);
    return Bytes(request_.data, request_.data + std::min(count, request_.size));
}

void SfmTestServer::wipeRequestArea() {
    std::lock_guard area(areaMutex_);
    std::fill_n(request_.data, request_.size, std::uint8_t{0});
}

void SfmTestServer::reply(std::string_view text) {
    // Checked before anything is written, so a refused text leaves the area and the event as they
    // were.
    if (text.size() > sfm::kMaxTextLength || sfm::kTextOffset + text.size() > reply_.size) {
        throw std::invalid_argument("reply text does not fit a reply record");
    }
    std::lock_guard area(areaMutex_);
    reply_.data[sfm::kLengthOffset] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), reply_.data + sfm::kTextOffset);
    // Set last, so that a client woken by it finds the new length and text in place. Bytes of a
    // longer earlier reply remain behind the text: "ok" after "hello" leaves "okllo", of which the
    // length byte covers two.
    clientRead_.set();
}

void SfmTestServer::writeReplyArea(std::span<const std::uint8_t> bytes) {
    std::lock_guard area(areaMutex_);
    std::copy_n(bytes.begin(), std::min(bytes.size(), reply_.size), reply_.data);
}

void SfmTestServer::shrink(Mapping& mapping, std::size_t size) {
    // Held over both the cut and the size update: touching a page wholly past the object's new end
    // raises SIGBUS, so no other method may still be using the old size.
    std::lock_guard area(areaMutex_);
    // Opens the object by name, so this throws once unlinkMappings has run.
    const int fd = shm_open(mapping.name.c_str(), O_RDWR, 0);
    if (fd < 0) {
        fail("shm_open " + mapping.name);
    }
    const int rc = ftruncate(fd, static_cast<off_t>(size));
    ::close(fd);
    if (rc != 0) {
        fail("ftruncate " + mapping.name);
    }
    // The recorded size never grows: 4096 cut to 100 gives 100, and a later call with 200 keeps
    // 100. mapped stays unchanged because munmap needs the view's original length.
    mapping.size = std::min(mapping.size, size);
}

void SfmTestServer::shrinkRequestArea(std::size_t size) {
    shrink(request_, size);
}

void SfmTestServer::shrinkReplyArea(std::size_t size) {
    shrink(reply_, size);
}

void SfmTestServer::unlinkMappings() {
    for (const auto name : kMappingNames) {
        shm_unlink(sfm::posixName(name, options_.prefix).c_str());
    }
}

void SfmTestServer::setClientRead() {
    clientRead_.set();
}

void SfmTestServer::resend() {
    clientWrite_.set();
}

bool SfmTestServer::waitResendTaken(std::chrono::milliseconds bound) {
    return waitTaken(clientWrite_, bound);
}

bool SfmTestServer::waitClientReadTaken(std::chrono::milliseconds bound) {
    return waitTaken(clientRead_, bound);
}

// Only looks at the event and does not take it. An event that is not set counts as taken at once,
// so set it before waiting.
bool SfmTestServer::waitTaken(const sfm::NamedEvent& event, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (event.isSet()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

void SfmTestServer::serve(Responder responder) {
    server_ = std::jthread([this, responder = std::move(responder)](std::stop_token stop) {
        while (!stop.stop_requested()) {
            if (!takeRequest(kServeSlice)) {
                continue;
            }
            Bytes record;
            {
                std::lock_guard lock(mutex_);
                // The last record is the one just taken, because waitUntil and pollRequests leave
                // the taking to this thread while it exists.
                record = requests_.back();
            }
            const std::size_t textEnd = std::min<std::size_t>(record.size(), sfm::kTextOffset + record[0]);
            const std::string text(record.begin() + sfm::kTextOffset, record.begin() + textEnd);
            if (auto answer = responder(text)) {
                // Long answers are cut instead of refused: reply() throws on a text that does not
                // fit, and an exception leaving this thread would end the test process.
                answer->resize(std::min(answer->size(), std::min(sfm::kMaxTextLength, reply_.size - 1)));
                reply(*answer);
            }
        }
    });
}

// Only neighbours are compared, so A A B A becomes A B A and a command sent again later still
// shows.
std::vector<Bytes> withoutRepeats(const std::vector<Bytes>& requests) {
    std::vector<Bytes> result;
    for (const auto& request : requests) {
        if (result.empty() || result.back() != request) {
            result.push_back(request);
        }
    }
    return result;
}

void unlinkChannel(std::string_view prefix) {
    for (const auto name : kMappingNames) {
        shm_unlink(sfm::posixName(name, prefix).c_str());
    }
    for (const auto name : kEventNames) {
        sfm::unlinkEvent(sfm::posixName(name, prefix));
    }
}

std::vector<std::string> existingChannelObjects(std::string_view prefix) {
    // Where glibc keeps shared-memory objects ("/x" as x) and named semaphores ("/x" as sem.x).
    const std::filesystem::path shmDir = "/dev/shm";
    std::vector<std::string> found;
    for (const auto name : kMappingNames) {
        // Drops the leading slash, which belongs to the object's name but not to its file name.
        const auto local = sfm::posixName(name, prefix).substr(1);
        if (std::filesystem::exists(shmDir / local)) {
            found.push_back(local);
        }
    }
    for (const auto name : kEventNames) {
        const auto local = "sem." + sfm::posixName(name, prefix).substr(1);
        if (std::filesystem::exists(shmDir / local)) {
            found.push_back(local);
        }
    }
    return found;
}

std::string uniquePrefix() {
    static std::atomic<int> counter{0};
    // The process id separates test processes running at once, the counter the servers within one.
    // The underscore between them keeps id 12 with counter 31 apart from id 123 with counter 1.
    return "tlsfm" + std::to_string(getpid()) + "_" + std::to_string(counter++) + "_";
}

}  // namespace sfmtest

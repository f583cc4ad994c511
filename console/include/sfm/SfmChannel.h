#pragma once

// The shared-memory command channel between sfmconsole and a command server: object names, how a
// channel name ("Global\\CLIENT_WRITE") becomes a POSIX name, and the layout of the two records.
// The console and the test server both build on this header, so they cannot disagree on a name or
// an offset.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sfm {

// Mapping names. The request mapping is written by the client and read by the server.
inline constexpr std::string_view kRequestMappingName = "_SFM_OBJ_READ";
inline constexpr std::string_view kReplyMappingName = "_SFM_OBJ_WRITE";
// The mapping name the client falls back to when it is given none.
inline constexpr std::string_view kDefaultMappingName = "_SFM_OBJ_";

// Event names. All four are auto-reset events.
// Set by the server (and by the client itself) when the waiting command may be (re)sent.
inline constexpr std::string_view kClientWriteEventName = "Global\\CLIENT_WRITE";
// Set by the server once a reply record is waiting in the reply mapping.
inline constexpr std::string_view kClientReadEventName = "Global\\CLIENT_READ";
// Opened by the client and held for the server; the client never sets or waits on it.
inline constexpr std::string_view kSrvWriteEventName = "Global\\SRV_WRITE";
// Set by the client after it has written a request record.
inline constexpr std::string_view kSrvReadEventName = "Global\\SRV_READ";

// Environment variable whose value goes in front of every object name, so that several channels
// (parallel tests, two experiments) can live side by side on one machine.
inline constexpr const char* kPrefixVariable = "SFM_IPC_PREFIX";
// Keeps "/" + prefix + the longest object name within the 251 characters a semaphore name may have.
inline constexpr std::size_t kMaxPrefixLength = 200;

// Request record, at offset 0 of the request mapping: [length][text...][0].
// Reply record, at offset 0 of the reply mapping: [length][text...]; bytes past the text are unused.
inline constexpr std::size_t kLengthOffset = 0;
inline constexpr std::size_t kTextOffset = 1;
// The length byte bounds every text carried in either direction.
inline constexpr std::size_t kMaxTextLength = 255;
// Bytes a request record of a text of textLength bytes occupies, terminator included.
constexpr std::size_t requestRecordSize(std::size_t textLength) {
    return kTextOffset + textLength + 1;
}

// The local part of an object name: "Global\X" and "X" both give "X".
constexpr std::string_view localName(std::string_view name) {
    constexpr std::string_view kGlobal = "Global\\";
    if (name.substr(0, kGlobal.size()) == kGlobal) {
        name.remove_prefix(kGlobal.size());
    }
    return name;
}

// The POSIX shared-memory or semaphore name of a channel object: "/" + prefix + local name.
inline std::string posixName(std::string_view name, std::string_view prefix) {
    std::string result = "/";
    result += prefix;
    result += localName(name);
    return result;
}

// Whether a prefix can stand in an object name: no '/', which would make a path of it, no NUL,
// and short enough for every name to fit.
constexpr bool isValidPrefix(std::string_view prefix) {
    return prefix.size() <= kMaxPrefixLength && prefix.find('/') == std::string_view::npos &&
           prefix.find('\0') == std::string_view::npos;
}

}  // namespace sfm

#pragma once

#include "platform/AtomicFile.h"
#include "rawdata/model/RawDataEngine.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace rawdata {

// One line of the S-Cap record file: each value as "%d " (the number and one blank), then "\r\n".
std::string SCapRecordLine(std::span<const std::int32_t> values);

// The longest record file path taken, in characters.
inline constexpr std::size_t kMaxSCapRecordPath = 255;

// The S-Cap record file: once open, every self-capacitance frame the tick reads becomes one line of
// it. It is opened and closed through the engine's record hook, so it is never closed under a tick
// that writes to it; its lines go to a temporary file that takes the chosen name when recording
// stops (the old file stays until then, and stays whole when that fails).
class SCapRecorder {
public:
    explicit SCapRecorder(RawDataEngine& engine) : engine_(engine) {}
    // Puts an open file in place; the engine's ticks must have stopped (the window is going).
    ~SCapRecorder();
    SCapRecorder(const SCapRecorder&) = delete;
    SCapRecorder& operator=(const SCapRecorder&) = delete;

    // Starts recording into path (UTF-8); false, with recording as it was, for a path longer than
    // 255 characters or a file that cannot be made.
    bool Open(std::string_view path);
    // Stops recording: no tick writes once this returns; then the file takes its name. Whether it
    // did (true when nothing was open).
    bool Close();
    bool IsOpen() const { return file_ != nullptr; }

private:
    RawDataEngine& engine_;
    std::shared_ptr<platform::AtomicFile> file_;
};

}  // namespace rawdata

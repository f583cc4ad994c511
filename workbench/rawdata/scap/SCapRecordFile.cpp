#include "rawdata/scap/SCapRecordFile.h"

#include <charconv>

namespace rawdata {

namespace {

std::size_t CharacterCount(std::string_view utf8) {
    std::size_t n = 0;
    for (const char ch : utf8) {
        n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80 ? 1 : 0;
    }
    return n;
}

}  // namespace

std::string SCapRecordLine(std::span<const std::int32_t> values) {
    std::string line;
    line.reserve(values.size() * 7 + 2);
    char buffer[16];
    for (const std::int32_t v : values) {
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
        line.append(buffer, end);
        line += ' ';
    }
    line += "\r\n";
    return line;
}

SCapRecorder::~SCapRecorder() {
    // The window's ticks have stopped when its pages go, and its engine may be gone before them: the
    // file is put in place without the engine (a hook left behind writes nothing more to it).
    if (file_) {
        file_->commit();
    }
}

bool SCapRecorder::Open(std::string_view path) {
    if (path.empty() || CharacterCount(path) > kMaxSCapRecordPath) {
        return false;
    }
    auto file = std::make_shared<platform::AtomicFile>(
        std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size())));
    if (!file->open().ok()) {
        return false;
    }
    Close();
    file_ = file;
    engine_.SetSCapRecordHook(
        [file](std::span<const std::int32_t> values) { file->write(SCapRecordLine(values)); });
    return true;
}

bool SCapRecorder::Close() {
    if (!file_) {
        return true;
    }
    // Taken under the engine's lock: a tick that is writing a line finishes it first.
    engine_.SetSCapRecordHook(nullptr);
    auto file = std::move(file_);
    file_.reset();
    return file->commit().ok();
}

}  // namespace rawdata

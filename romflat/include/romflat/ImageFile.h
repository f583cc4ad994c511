#pragma once

#include <cstdint>
#include <span>

namespace romflat {

// Writes bytes to path through a temporary file beside it that is renamed over path once all
// bytes are written. On failure the temporary file is removed and an existing file at path is
// left as it was. A new file gets the usual permissions (0666 less the umask); an existing one
// keeps its permissions, is replaced through a symbolic link at its target, and is refused when
// it is not a regular file or may not be written.
bool writeImageFile(const char* path, std::span<const std::uint8_t> bytes);

}  // namespace romflat

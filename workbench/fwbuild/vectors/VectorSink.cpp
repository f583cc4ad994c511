#include "fwbuild/vectors/VectorSink.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

FileSink::FileSink(const std::filesystem::path& path) {
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        m_error = errno;
    }
}

FileSink::~FileSink() {
    Close();
}

bool FileSink::Write(std::span<const char> bytes) {
    if (m_fd < 0 || m_error != 0) {
        return false;
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            m_error = errno;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

bool FileSink::Close() {
    if (m_fd < 0) {
        return false;
    }
    // The descriptor is gone after close() whatever it answers, so it is never retried.
    if (::close(m_fd) != 0 && m_error == 0) {
        m_error = errno;
    }
    m_fd = -1;
    return m_error == 0;
}

/*
 * Passes vector bytes to an atomic file under one kept status: Open must succeed first, a failed
 * Write blocks later ones, and Commit then discards and returns that failure.
 */
#include "fwbuild/vectors/VectorSink.h"

#include <utility>

FileSink::FileSink(std::filesystem::path path) : m_file(std::move(path)) {}

platform::FileWriteStatus FileSink::Open() {
    m_status = m_file.open();
    return m_status;
}

bool FileSink::Write(std::span<const char> bytes) {
    if (!m_status.ok()) {
        return false;
    }
    m_status = m_file.write(std::string_view(bytes.data(), bytes.size()));
    return m_status.ok();
}

platform::FileWriteStatus FileSink::Commit() {
    if (!m_status.ok()) {
        m_file.discard();
        return m_status;
    }
    m_status = m_file.commit();
    return m_status;
}

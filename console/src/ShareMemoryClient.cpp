/*
 * Reaches a shared-memory object through its descriptor, copying with pread and pwrite from offset
 * 0. The constructor picks the name and opens it; Write and Read then work on whatever descriptor
 * Open stored, and repeat short transfers until done or stopped.
 */
#include "ShareMemoryClient.h"

#include "sfm/SfmChannel.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <utility>

CShareMemoryClient::CShareMemoryClient(bool requestSide, std::string prefix) : m_prefix(std::move(prefix)) {
    const std::string name(requestSide ? sfm::kRequestMappingName : sfm::kReplyMappingName);
    // The result is not kept: after a failed open m_hMapping is -1, so CurrentSize and Read return
    // 0 and Write returns false.
    Open(name.c_str());
}

CShareMemoryClient::~CShareMemoryClient() {
    Close();
}

bool CShareMemoryClient::Open(const char* name) {
    if (m_bOpened) {
        Close();
    }
    m_pszName = name != nullptr ? std::string(name) : std::string(sfm::kDefaultMappingName);
    // Set before the open is tried, so it records that a name was taken on, not that a descriptor
    // exists; m_hMapping tells that.
    m_bOpened = 1;

    const std::string posixName = sfm::posixName(m_pszName, m_prefix);
    const int fd = shm_open(posixName.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // An object of nothing is no object.
    struct stat info {};
    // The descriptor is still only local here, so a rejected object must be closed before
    // returning.
    if (fstat(fd, &info) != 0 || info.st_size <= 0) {
        ::close(fd);
        return false;
    }
    m_hMapping = fd;
    return true;
}

void CShareMemoryClient::Close() {
    if (m_hMapping >= 0) {
        ::close(m_hMapping);
    }
    // Resetting to -1 lets Close run again, as the destructor does, without closing a number the
    // system may have reused.
    m_hMapping = -1;
    m_pszName.clear();
    m_bOpened = 0;
}

std::size_t CShareMemoryClient::CurrentSize() const {
    struct stat info {};
    if (m_hMapping < 0 || fstat(m_hMapping, &info) != 0 || info.st_size <= 0) {
        return 0;
    }
    return static_cast<std::size_t>(info.st_size);
}

bool CShareMemoryClient::Write(std::span<const std::uint8_t> bytes) const {
    // A server that shrinks its object between this check and the write gets it grown back by
    // these few bytes; it reads nothing it did not ask for, and the client never faults.
    if (bytes.empty() || bytes.size() > CurrentSize()) {
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        // done is the offset in both the buffer and the object: if 60 of 100 bytes go out first,
        // the next call writes 40 at offset 60.
        const ssize_t n =
            pwrite(m_hMapping, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::size_t CShareMemoryClient::Read(std::span<std::uint8_t> out) const {
    if (m_hMapping < 0) {
        return 0;
    }
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = pread(m_hMapping, out.data() + done, out.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // An error ends the loop like the end of the object does, so the caller must use only the
        // returned count of bytes in out.
        if (n <= 0) {
            break;  // the object ends here (now)
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

#include "ShareMemoryClient.h"

#include "sfm/SfmChannel.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

CShareMemoryClient::CShareMemoryClient(bool requestSide, std::string prefix) : m_prefix(std::move(prefix)) {
    const std::string name(requestSide ? sfm::kRequestMappingName : sfm::kReplyMappingName);
    Open(name.c_str());
}

CShareMemoryClient::~CShareMemoryClient() {
    Close();
}

void* CShareMemoryClient::Open(const char* name) {
    if (m_bOpened) {
        Close();
    }
    m_pszName = name != nullptr ? std::string(name) : std::string(sfm::kDefaultMappingName);
    m_bOpened = 1;

    const std::string posixName = sfm::posixName(m_pszName, m_prefix);
    m_hMapping = shm_open(posixName.c_str(), O_RDWR, 0);
    if (m_hMapping < 0) {
        return nullptr;
    }
    // The object's real size bounds every read and write; a mapping of nothing is no mapping.
    struct stat info {};
    if (fstat(m_hMapping, &info) != 0 || info.st_size <= 0) {
        return nullptr;
    }
    void* view = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ | PROT_WRITE, MAP_SHARED,
                      m_hMapping, 0);
    if (view == MAP_FAILED) {
        return nullptr;
    }
    m_pView = view;
    m_viewSize = static_cast<std::size_t>(info.st_size);
    return m_pView;
}

void CShareMemoryClient::Close() {
    if (m_pView != nullptr) {
        munmap(m_pView, m_viewSize);
    }
    if (m_hMapping >= 0) {
        ::close(m_hMapping);
    }
    m_hMapping = -1;
    m_pView = nullptr;
    m_viewSize = 0;
    m_pszName.clear();
    m_bOpened = 0;
}

std::span<std::uint8_t> CShareMemoryClient::GetBytes() const {
    return {static_cast<std::uint8_t*>(m_pView), m_viewSize};
}

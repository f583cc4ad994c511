#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// One named shared-memory object of the channel, opened by name and mapped whole. The server makes
// the object; the client only opens it. A failed open leaves the view null and the size 0.
class CShareMemoryClient {
public:
    // Opens the request mapping when requestSide is true, the reply mapping otherwise, under the
    // given name prefix.
    CShareMemoryClient(bool requestSide, std::string prefix);
    virtual ~CShareMemoryClient();
    CShareMemoryClient(const CShareMemoryClient&) = delete;
    CShareMemoryClient& operator=(const CShareMemoryClient&) = delete;

    // Opens and maps the named object read-write (closing any earlier one first); a null name means
    // the default mapping name. Returns the view, or null.
    void* Open(const char* name);
    void Close();
    void* GetView() const { return m_pView; }
    // The mapped bytes, empty when nothing is mapped; every access to the view stays inside them.
    std::span<std::uint8_t> GetBytes() const;

private:
    std::string m_prefix;
    int m_hMapping = -1;
    void* m_pView = nullptr;
    std::size_t m_viewSize = 0;
    std::string m_pszName;
    int m_bOpened = 0;
};

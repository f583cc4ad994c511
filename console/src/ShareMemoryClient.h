#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// One named shared-memory object of the channel, opened by name. The server makes the object; the
// client only opens it. The server may shrink, truncate or remove its object at any moment, which
// would make any access to a mapped view past the new end a bus error. So the client maps no view:
// it asks for the object's size before each access and copies through the descriptor, which at
// worst reads fewer bytes than asked and can never fault. A failed open leaves nothing open.
class CShareMemoryClient {
public:
    // Opens the request object when requestSide is true, the reply object otherwise, under the
    // given name prefix.
    CShareMemoryClient(bool requestSide, std::string prefix);
    virtual ~CShareMemoryClient();
    CShareMemoryClient(const CShareMemoryClient&) = delete;
    CShareMemoryClient& operator=(const CShareMemoryClient&) = delete;

    // Opens the named object read-write (closing any earlier one first); a null name means the
    // default name. False when there is no such object or it holds nothing.
    bool Open(const char* name);
    void Close();
    bool IsOpen() const { return m_hMapping >= 0; }

    // The object's size as it is now; 0 when nothing is open.
    std::size_t CurrentSize() const;
    // Writes bytes at the object's start when it holds them all now; false, writing nothing,
    // otherwise.
    bool Write(std::span<const std::uint8_t> bytes) const;
    // Reads from the object's start into out, never past its current end; the count read.
    std::size_t Read(std::span<std::uint8_t> out) const;

private:
    std::string m_prefix;
    int m_hMapping = -1;
    std::string m_pszName;
    int m_bOpened = 0;
};

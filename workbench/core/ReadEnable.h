#pragma once

#include <chrono>
#include <cstdint>
#include <stop_token>

// Touch reading allowed (g_bReadEnable of Records.h). Its writers go through SetReadEnable, so a
// thread that waits for reading to resume wakes as soon as it does, without polling the flag.
//
// A pause of reading (a page switch) must also know when the read already under way has ended: the
// reading thread makes each read inside a ReadTurn, which it can begin only while reading is
// enabled, and the pausing thread waits for the turn that is out with WaitForReadsToEnd:
//     SetReadEnable(0);
//     WaitForReadsToEnd(bound);  // no read is out now, or the bound has passed

void SetReadEnable(std::uint8_t enable);

// Returns true once reading is enabled, false when stop was requested first.
bool WaitForReadEnable(std::stop_token stop);

// One read of the reading thread, from its start to its end. Move-only; ends when destroyed.
class ReadTurn {
public:
    // A turn when reading is enabled now; an empty one when it is not (the read must not begin).
    static ReadTurn Begin();

    ReadTurn() = default;
    ReadTurn(ReadTurn&& other) noexcept : m_bOut(other.m_bOut) { other.m_bOut = false; }
    ReadTurn& operator=(ReadTurn&& other) noexcept;
    ReadTurn(const ReadTurn&) = delete;
    ReadTurn& operator=(const ReadTurn&) = delete;
    ~ReadTurn() { End(); }

    explicit operator bool() const { return m_bOut; }
    // The read is over: a pause that waits for it goes on.
    void End();

private:
    bool m_bOut = false;
};

// Waits until no read is out, for at most bound of the process clock (virtual in tests). True when
// none is out; false when the bound passed first.
bool WaitForReadsToEnd(std::chrono::milliseconds bound);

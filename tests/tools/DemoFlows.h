#pragma once

// Flows that exist only to prove the runtime: they use every service a firmware flow uses (the
// pinned link switched to a fixed address, blocks written, read back and compared, the dump offer,
// boxes, status, progress, waits) against a register-file chip on the simulated board.

#include "tools/runtime/FlowContext.h"
#include "tools/runtime/FlowSpec.h"

#include <cstdint>
#include <span>

namespace toolstest {

inline constexpr std::uint8_t kDemoChipAddress = 0x5A;
inline constexpr std::uint32_t kDemoBlock = 16;
inline constexpr std::uint32_t kDemoReadLength = 64;
inline constexpr std::uint32_t kDemoMaxImage = 256;

// Writes the run's image into the chip's registers in blocks of 16 bytes (5 ms after each full
// block, 10 ms after the last), reads them back, compares, and pulses the pins (1, 1, 1) at the
// end. An odd length is padded with 0xFF first, and the padded length stays in the image.
// "Demo write successful!" only after every block was written, read back and found equal.
void DemoWrite(FlowContext& ctx);

// Reads the first 64 registers in blocks of 16 and offers them as a chip dump ("Read demo
// complete, do you want to save data?"; "Read demo complete!" in the log of a repeated run).
void DemoRead(FlowContext& ctx);

// Switches the link, then over and over: status "Pass %d", one register read, a wait of 1000 ms,
// until the flow is told to stop.
void DemoEndless(FlowContext& ctx);

// Asks "Keep going?" and returns with the answer.
void DemoAsk(FlowContext& ctx);

// The flows under the codes the page tests choose through the lists: KR3x04 "Download" and
// "Read flash" with boxes shown; KR4x01 "Download" and "ReadFlash" with boxes logged during a
// repeated run; KR3674 "Write flash" endless; KR3674 "Read flash" asking.
std::span<const FlowSpec> DemoFlows();

}  // namespace toolstest

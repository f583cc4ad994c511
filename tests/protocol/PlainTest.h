#pragma once

// Common ground of the plain register-map protocol tests: the objects by name, and the transfers
// the chip saw as written bytes with the number of bytes read.

#include "ProtocolTest.h"
#include "protocol/CComm_Orvex.h"
#include "protocol/CComm_Qindo.h"
#include "protocol/CComm_Velmar_Tarvo.h"

#include <iomanip>
#include <memory>
#include <ostream>

namespace prototest {

enum class Plain { Tarvo, Qindo, Orvex };

inline std::unique_ptr<CComm> plainObject(Plain p) {
    switch (p) {
        case Plain::Tarvo:
            return std::make_unique<CComm_Velmar_Tarvo>();
        case Plain::Orvex:
            return std::make_unique<CComm_Orvex>();
        case Plain::Qindo:
            break;
    }
    return std::make_unique<CComm_Qindo>();
}

// One transfer: the bytes written and the count of bytes read back.
struct Xfer {
    Bytes w;
    std::size_t r = 0;
    bool operator==(const Xfer&) const = default;
};

inline void PrintTo(const Xfer& x, std::ostream* os) {
    *os << "[";
    for (std::size_t i = 0; i < x.w.size(); ++i) {
        *os << (i ? " " : "") << std::hex << std::setw(2) << std::setfill('0') << int(x.w[i]) << std::dec;
    }
    *os << "] read " << x.r;
}

class PlainTest : public ProtocolTest {
protected:
    std::vector<Xfer> transfers() const {
        std::vector<Xfer> out;
        for (const auto& f : frames()) {
            out.push_back({f.written, f.read.size()});
        }
        return out;
    }
};

}  // namespace prototest

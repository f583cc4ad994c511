#include "protocol/CComm_Orvex.h"

#include "chip/ChipConstants.h"
#include "core/Records.h"
#include "hidbridge.h"
#include "protocol/PlainTouch.h"

#include <array>

using namespace comm_status;

CommStatus CComm_Orvex::ReadTouchData(RawTouchCopy* raw, TouchFrame* frame) {
    if (m_hDevice == 0) {
        return FoldFailure(kNoDevice);
    }
    if (m_nInterface != kInterfaceI2c) {
        return kCommError;
    }
    ResetTouchFrame(frame);
    frame->count = 0;
    frame->gesture = kNoGesture;
    raw->length = 0;
    std::array<std::uint8_t, 64> reply{};
    const std::uint8_t request = chip::plain::kOrvexTouchRegister;
    // The board sends the extra byte in place of the read length's low byte and answers with one
    // 60-byte block; asking for all 60 lets every record be decoded from bytes actually read.
    const auto st = static_cast<CommStatus>(
        KV_Orvex_IIC_IO(m_hDevice, &request, 1, reply.data(), chip::plain::kOrvexReportBytes,
                        static_cast<std::uint8_t>(g_PanelConf.nMaxPoints)));
    if (st != kOk) {
        return st;
    }
    plaintouch::decodeOrvexRecords(std::span(reply).first(chip::plain::kOrvexReportBytes), raw, frame);
    return kOk;
}

CommStatus CComm_Orvex::ParsePacketLine(std::string line, TouchFrame* frame) {
    if (m_hDevice == 0) {
        return kNoDevice;
    }
    return plaintouch::parseOrvexLine(line, frame);
}

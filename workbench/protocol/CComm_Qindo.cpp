#include "protocol/CComm_Qindo.h"

bool CComm_Qindo::EnterBootHandshake(int) {
    return false;
}

bool CComm_Qindo::EnterBootFC(int) {
    return false;
}

CommStatus CComm_Qindo::AutoCalibrateMode(std::uint8_t*) {
    return comm_status::kInvalidCommand;
}

#pragma once

#include "protocol/CComm_Qindo.h"

// Protocol "IIC Standard_B": CComm_Qindo with fixed-format touch replies.
class CComm_Orvex : public CComm_Qindo {};

#pragma once

#include "protocol/CComm.h"

// Protocol "KZT_26Bytes_C": a chip with a plain I2C register map.
class CComm_Velmar_Tarvo : public CComm {};

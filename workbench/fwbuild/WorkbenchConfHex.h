#pragma once

#include "fwbuild/ConfHexIni.h"

// The workbench's Conf_Hex.ini: res/Conf_Hex.ini under the folder the workbench was started from.
// The path is built afresh for every use.
ConfHexFile WorkbenchConfHex();

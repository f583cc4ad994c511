/*
 * Supplies the definition of OpenBridgeDevice, whose body here is empty.
 */
#include "shell/settings/BridgeDeviceHook.h"

void OpenBridgeDevice() {}

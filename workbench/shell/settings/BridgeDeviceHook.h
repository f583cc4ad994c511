#pragma once

// Opens the board with the configured ids into the current protocol object.
void OpenBridgeDevice();

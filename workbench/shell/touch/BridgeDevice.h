#pragma once

// The workbench's side of opening the Brodix board: the board is opened into the current protocol
// object, the link settings of g_LinkConf are pushed to it and what the board then reports is read
// back into g_LinkConf, so the settings dialog and System.sys show the board's real state. GUI
// thread only. Each routine is a link change (core/LinkGate.h): it ends a flow's hold on the link,
// and does nothing when the gate cannot be had.

// Opens the board with the configured ids into the current protocol object, applies the link
// settings (ApplyLinkSettings) and reads them back (ReadBackLinkSettings) with the board's firmware
// version. Shows "Device connect",
// "No Device" or "Open Device false." in the status bar. Ends with SyncCommParams in every case.
void OpenBridgeDevice();

// Sends interface, clock, slave address or SPI mode, and touch-read mode of g_LinkConf to the open
// board. The USB panel interface (2) is sent as I2C. Nothing without an open device.
void ApplyLinkSettings();

// Reads what the open board runs with into g_LinkConf and the current protocol object: its
// interface, then that interface's clock and slave address or SPI mode, and the touch-read mode. A
// read that fails leaves its field as it was. Nothing without an open device.
void ReadBackLinkSettings();

// The last board has gone: closes the device, clears the open state of g_LinkConf and shows
// "No Device.".
void CloseRemovedBridgeDevice();

// True when a board with the configured ids is present.
bool BridgeBoardPresent();

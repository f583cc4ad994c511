/*
 * Defines the shared records and atomics; reading starts out enabled.
 */
#include "core/Records.h"

LinkConf g_LinkConf;
PanelConf g_PanelConf;
std::atomic<std::uint32_t> g_ChipClass{0};
std::atomic<std::uint8_t> g_bReadEnable{1};

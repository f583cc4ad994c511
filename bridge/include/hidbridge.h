/*
 * Hidbridge: the USB HID link to the Brodix bridge board.
 *
 * Plain C interface. Every board command is one transaction of 64-byte reports; commands return a
 * status byte as an int (0 success, 1 damaged reply, 3 argument out of range, 6 write failed or no
 * device, 7 no reply in time, 8 unexpected reply, 10 direct USB I/O not completed in time, any
 * other value: the board's own error code). The library serves one board per process: the device
 * handle that most commands take is a token from KV_OpenDevice (0 = none) and is ignored by all
 * but the direct USB panel calls.
 *
 * The library starts itself on first use; a client may also start and shut it down explicitly
 * (see "library control" at the end).
 */
#ifndef HIDBRIDGE_H
#define HIDBRIDGE_H

#include <stdint.h>

#if defined(__GNUC__)
#define HIDBRIDGE_API __attribute__((visibility("default")))
#else
#define HIDBRIDGE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Report framing ---------------------------------------------------------------------- */

/* Exclusive-or of the first (len % 256) bytes of data, plus 1, modulo 256. */
HIDBRIDGE_API uint8_t GetChecksum(const uint8_t* data, uint32_t len);

/* Judges the first stored reply as the reply to an acknowledged command: 0 acknowledged, 1 damaged,
 * 8 unexpected, or the board's error code. */
HIDBRIDGE_API uint8_t CheckResponse(void);

/* ---- Discovery, open, close and notification ---------------------------------------------- */

HIDBRIDGE_API void KV_SetUsbPidVid(uint16_t pid, uint16_t vid);
HIDBRIDGE_API void KV_GetUsbPidVid(uint32_t* pid, uint32_t* vid);

/* *found := 1 when a board with the set ids is present, else 0. Returns 0. */
HIDBRIDGE_API int KV_GetNumDevices(uint32_t* found);

/* Opens the first board with the set ids and stores its token in *out; leaves *out untouched when
 * none is found. An earlier device is closed first. The first argument is ignored. Returns 0. */
HIDBRIDGE_API int KV_OpenDevice(uint32_t handle, uint32_t* out);

/* Closes the open device, letting a read in progress end first (bounded). Returns 0. */
HIDBRIDGE_API int KV_CloseDevice(void);

/* Called on the library's monitor thread when a HID device arrives (arrived = 1) or leaves (0).
 * It may open and close the device and send commands; RegisterNotification,
 * UnregisterNotification and Hidbridge_Shutdown are refused while it runs. */
typedef void (*HB_DeviceChangeCallback)(void* context, int arrived);

/* Registers callback for HID arrival and removal, and names the process-wide manual-reset event
 * that the board's touch-ready report sets (NULL or "" for none). Returns 1 on success, 0 on
 * failure (then nothing is kept). A second registration replaces the first. */
HIDBRIDGE_API int RegisterNotification(HB_DeviceChangeCallback callback, void* context,
                                       const char* eventName);

/* Returns 0 when nothing is registered, else unregisters and returns 1. */
HIDBRIDGE_API int UnregisterNotification(void);

/* 1 when a board with the set ids sits directly on a root-hub port of USB bus 1 to 10, else 0. */
HIDBRIDGE_API int KV_Get_USBDevice(void);

/* ---- Configuration and board control (the first argument is ignored) ---------------------- */

HIDBRIDGE_API int KV_Get_BrodixFirmware_Version(uint32_t handle, uint8_t* major, uint8_t* minor);
HIDBRIDGE_API int KV_SetInterface(uint32_t handle, uint8_t iface);
HIDBRIDGE_API int KV_GetInterface(uint32_t handle, uint8_t* iface);
HIDBRIDGE_API int KV_SetSlaveAddr(uint32_t handle, uint8_t address);
HIDBRIDGE_API int KV_GetSlaveAddr(uint32_t handle, uint8_t* address);
HIDBRIDGE_API int KV_I2C_Conf(uint32_t handle, uint8_t clock);
HIDBRIDGE_API int KV_GetI2CConf(uint32_t handle, uint8_t* clock);
HIDBRIDGE_API int KV_Set_IIC_ByteDelay(uint32_t handle, uint8_t delay);
HIDBRIDGE_API int KV_Get_IIC_ByteDelay(uint32_t handle, uint8_t* delay);
HIDBRIDGE_API int KV_Set_IIC_WR_Delay(uint32_t handle, uint16_t delay);
HIDBRIDGE_API int KV_Get_IIC_WR_Delay(uint32_t handle, uint16_t* delay);
HIDBRIDGE_API int KV_SPIConf(uint32_t handle, uint8_t clock, uint8_t mode);
HIDBRIDGE_API int KV_GetSPIConf(uint32_t handle, uint8_t* clock, uint8_t* mode);
HIDBRIDGE_API int KV_SPI_CS_ModeConf(uint32_t handle, uint8_t mode);
HIDBRIDGE_API int KV_Get_SPI_CS_ModeConf(uint32_t handle, uint8_t* mode);
HIDBRIDGE_API int KV_Brodix_IO_Ctrl(uint32_t handle, uint8_t a, uint8_t b, uint8_t c);
HIDBRIDGE_API int KV_Brodix_Power_Ctrl(uint32_t handle, uint8_t on);
HIDBRIDGE_API int KV_Brodix_VPP_Ctrl(uint32_t handle, uint8_t level);
HIDBRIDGE_API int KV_Brodix_LED_Ctrl(uint32_t handle, uint8_t a, uint8_t b, uint8_t c);
HIDBRIDGE_API int KV_SetReadTouchMode(uint32_t handle, uint8_t mode);
HIDBRIDGE_API int KV_GetReadTouchMode(uint32_t handle, uint8_t* mode);
HIDBRIDGE_API int KV_SetReadTouchCycle(uint32_t handle, uint8_t cycle);
HIDBRIDGE_API int KV_GetReadTouchCycle(uint32_t handle, uint8_t* cycle);

/* One 32-byte OTP row of area 0, 1 or 2 at address. */
HIDBRIDGE_API int KV_OTP_Write(uint32_t handle, const uint8_t* data, uint16_t address, uint8_t area);
HIDBRIDGE_API int KV_OTP_Read(uint32_t handle, uint8_t* data, uint16_t address, uint8_t area);

/* n (at most 53) pattern bytes from data, then b, c and d. */
HIDBRIDGE_API int KV_ENTER_DEBUG_MODE(uint32_t handle, const uint8_t* data, uint8_t n, uint8_t b, uint8_t c,
                                      uint8_t d);

/* ---- Bus transfers ---------------------------------------------------------------------------
 * Write wlen bytes (at most 512) to the chip, then read rlen bytes (at most 360) into rd; a NULL rd
 * reads nothing. 3 when a length is out of range, both are 0, or wr is NULL with wlen > 0; nothing
 * is sent then. KV_Orvex_IIC_IO sends extra in place of the read length's low byte and takes its
 * read in 60-byte replies; KV_SPI_Update_TP_FW streams 1 to 512 bytes over SPI (chip-select mode
 * 0) and reads nothing. When a reply fails its check, rd holds the data of the replies before it. */

HIDBRIDGE_API int KV_IIC_IO(uint32_t handle, const uint8_t* wr, uint16_t wlen, uint8_t* rd, uint16_t rlen);
HIDBRIDGE_API int KV_SPI_IO(uint32_t handle, const uint8_t* wr, uint16_t wlen, uint8_t* rd, uint16_t rlen);
HIDBRIDGE_API int KV_Orvex_IIC_IO(uint32_t handle, const uint8_t* wr, uint16_t wlen, uint8_t* rd,
                                  uint16_t rlen, uint8_t extra);
HIDBRIDGE_API int KV_SPI_Update_TP_FW(uint32_t handle, const uint8_t* data, uint16_t len);

/* ---- Board firmware update ------------------------------------------------------------------ */

HIDBRIDGE_API int KV_Enter_Update_Brodix_FW_Mode(void);
HIDBRIDGE_API int KV_Exit_Update_Brodix_FW_Mode(void);
/* n data bytes, 1 to 57. A packet is sent again, the same bytes and three times in all at most,
 * while it could not be written or the board's intact reply turns it down (an echo of another
 * phase: 8; an error reply: its code). A missing, damaged or otherwise unexpected reply is the
 * result at once, since the board may hold the packet already. */
HIDBRIDGE_API int KV_Send_Update_Brodix_FW_FirstPacket(const uint8_t* data, uint32_t n);
HIDBRIDGE_API int KV_Send_Update_Brodix_FW_MidPacket(const uint8_t* data, uint32_t n);
HIDBRIDGE_API int KV_Send_Update_Brodix_FW_EndPacket(const uint8_t* data, uint32_t n);

/* ---- Direct USB panel access (these use the handle they are given) -------------------------- */

/* Pauses (nonzero) or resumes the library's reader, so that it leaves a panel's input reports to
 * KV_USB_Read; the reader notices at once. A read it has already started may still take one
 * report. Returns pause. */
HIDBRIDGE_API uint8_t KV_Win7_Setting(uint8_t pause);

/* Feature report 2: *points := its second byte. 6 when the call fails or the handle is not the open
 * device. */
HIDBRIDGE_API int KV_USB_GetMaxPoints(uint32_t handle, uint32_t* points);

/* len above 64: 3. Mode 0: gets the input report whose id the caller put in buffer[0], len bytes
 * (zeros after a shorter report); 6 when the call fails. Mode 1: reads the next input report from
 * the interrupt pipe and copies its bytes 1 to len-1 (the report without its id) to buffer; 10 when
 * none comes within the read wait, 6 when the read fails. On success *got (when given) receives the
 * number of bytes the device sent. Other modes: 0, nothing done. */
HIDBRIDGE_API int KV_USB_Read(uint32_t handle, uint8_t* buffer, uint16_t len, uint32_t* got, int mode);

/* Mode 0: sets an output report of len bytes; 6 when the call fails. Mode 1: writes 8 bytes on the
 * interrupt pipe, the first len of them from buffer and zeros after; 10 when the write does not
 * complete within 5 ms, 6 when it fails. Other modes: 0, nothing done. */
HIDBRIDGE_API int KV_USB_Write(uint32_t handle, const uint8_t* buffer, uint16_t len, int mode);

/* ---- Library control --------------------------------------------------------------------------
 * Not needed by a client that is content with the defaults: every call above starts the library
 * when it is not running, and unloading the library shuts it down. */

/* Starts the reader thread and the transport. HIDBRIDGE_BACKEND=sim in the environment selects the
 * simulated board; anything else the USB HID devices of this machine. Returns 1 when the library
 * runs, 0 when the transport could not be started. */
HIDBRIDGE_API int Hidbridge_Start(void);

/* Closes the device, ends the notification and stops and joins the library's threads. Calls in
 * progress on other threads finish first. Another call afterwards starts the library again. */
HIDBRIDGE_API void Hidbridge_Shutdown(void);

/* Waits and sleeps of the library, in milliseconds. They keep their values across restarts. */
typedef struct HB_Timings {
    uint32_t writeWaitMs;       /* longest wait for one report write (200) */
    uint32_t replyWaitMs;       /* wait for the replies after the last report (200); a reply
                                   that reached the host by then counts even when the reader
                                   thread takes it later */
    uint32_t readWaitMs;        /* longest single read of the reader thread and of KV_USB_Read
                                   in mode 1 (200) */
    uint32_t idleSleepMs;       /* reader's pause while no device is open (100) */
    uint32_t pausedSleepMs;     /* reader's pause while it is paused (1000) */
    uint32_t failedReadSleepMs; /* reader's pause after a failed read (50) */
    uint32_t closeWaitMs;       /* KV_CloseDevice's wait for a read in progress (500) */
} HB_Timings;

HIDBRIDGE_API void Hidbridge_GetTimings(HB_Timings* timings);
/* Takes effect for the next wait. A NULL pointer restores the defaults. */
HIDBRIDGE_API void Hidbridge_SetTimings(const HB_Timings* timings);

/* Folder whose entries describe the machine's USB devices for KV_Get_USBDevice (default
 * "/sys/bus/usb/devices"). NULL restores the default, under which the simulated backend answers from
 * its own boards. */
HIDBRIDGE_API void Hidbridge_SetUsbSysfsRoot(const char* path);

#ifdef __cplusplus
}
#endif

#endif /* HIDBRIDGE_H */

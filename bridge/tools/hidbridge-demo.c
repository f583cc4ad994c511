/* Opens the Brodix board and shows what it answers: firmware version and bus settings, then sets
 * a few settings and reads them back. With HIDBRIDGE_BACKEND=sim it talks to the simulated board. */

#include "hidbridge.h"

#include <stdio.h>
#include <stdlib.h>

/* Counts failed calls passed to report() and a failed read-back comparison; it decides the closing
   message and the exit status. */
static int failures = 0;

/* Silent on success, so callers print the values themselves. */
static void report(const char* what, int status) {
    if (status != 0) {
        printf("%-28s failed, status %d\n", what, status);
        ++failures;
    }
}

int main(void) {
    uint32_t found = 0;
    uint32_t handle = 0;
    uint8_t major = 0, minor = 0, iface = 0, address = 0, clock = 0, spiClock = 0, spiMode = 0, mode = 0,
            cycle = 0;
    uint16_t wrDelay = 0;
    int status;

    if (!Hidbridge_Start()) {
        fprintf(stderr, "The USB HID transport could not be started.\n");
        return 1;
    }
    KV_GetNumDevices(&found);
    /* The count starts at 0, so a call that leaves it untouched also ends here. The library has
       already been started, hence the shutdown on this path and the next. */
    if (!found) {
        fprintf(stderr,
                "No Brodix board found (USB ids 10c4:81b9). Is it plugged in, and may you open it?\n");
        Hidbridge_Shutdown();
        return 1;
    }
    KV_OpenDevice(0, &handle);
    /* The handle is judged rather than the call's return value; 0 stands for no open device. */
    if (handle == 0) {
        fprintf(stderr, "The board could not be opened.\n");
        Hidbridge_Shutdown();
        return 1;
    }
    printf("Board opened (handle %u)\n", (unsigned)handle);

    status = KV_Get_BrodixFirmware_Version(handle, &major, &minor);
    report("firmware version", status);
    if (status == 0) {
        printf("Firmware version             %u.%u\n", major, minor);
    }
    /* From here to the touch settings a value is printed only when its query returns 0; a query
       that fails just leaves its line out and is not counted. */
    if (KV_GetInterface(handle, &iface) == 0) {
        printf("Interface                    %s\n", iface == 0 ? "I2C" : "SPI");
    }
    if (KV_GetSlaveAddr(handle, &address) == 0) {
        printf("I2C slave address            0x%02X\n", address);
    }
    if (KV_GetI2CConf(handle, &clock) == 0) {
        printf("I2C clock index              %u\n", clock);
    }
    if (KV_Get_IIC_WR_Delay(handle, &wrDelay) == 0) {
        printf("I2C write-read delay         %u\n", wrDelay);
    }
    if (KV_GetSPIConf(handle, &spiClock, &spiMode) == 0) {
        printf("SPI clock index, mode        %u, %u\n", spiClock, spiMode);
    }
    /* The cycle is asked for only when the mode was read, since both share one line. */
    if (KV_GetReadTouchMode(handle, &mode) == 0 && KV_GetReadTouchCycle(handle, &cycle) == 0) {
        printf("Touch read mode, cycle       %s, %u\n", mode == 0 ? "polling" : "trigger", cycle);
    }

    printf("Setting slave address 0x72, write-read delay 300, SPI clock 2 mode 3\n");
    report("set slave address", KV_SetSlaveAddr(handle, 0x72));
    /* 300 does not fit in one byte, so reading it back also shows that the upper byte of the delay
       was kept. */
    report("set write-read delay", KV_Set_IIC_WR_Delay(handle, 300));
    report("set SPI", KV_SPIConf(handle, 2, 3));
    /* These reads overwrite the variables filled above. If one fails and leaves its variable
       alone, the comparison below sees the earlier value. */
    report("read slave address", KV_GetSlaveAddr(handle, &address));
    report("read write-read delay", KV_Get_IIC_WR_Delay(handle, &wrDelay));
    report("read SPI", KV_GetSPIConf(handle, &spiClock, &spiMode));
    printf("Read back                    0x%02X, %u, %u/%u\n", address, wrDelay, spiClock, spiMode);
    /* This check adds one failure however many values differ. If only the address setting is
       refused and the old address was another one, the total is 2: one from report() and one from
       here. */
    if (address != 0x72 || wrDelay != 300 || spiClock != 2 || spiMode != 3) {
        printf("The board did not keep the settings.\n");
        ++failures;
    }

    /* The device is closed while the library is still running, then the library is shut down. */
    KV_CloseDevice();
    Hidbridge_Shutdown();
    if (failures == 0) {
        printf("All commands answered.\n");
    } else {
        printf("%d command(s) failed.\n", failures);
    }
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}

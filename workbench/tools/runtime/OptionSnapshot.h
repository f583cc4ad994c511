#pragma once

#include <QString>

// What a flow reads of the tools page, as it stood at one moment: the option boxes (a disabled box
// counts with its check state), the operation list's index, the hidden delay edits, the firmware
// file edit and the repeat controls. A flow takes one where its steps read the page
// (FlowContext::Options), so a box it reads "afresh" is read afresh.
struct OptionSnapshot {
    bool encryption = false;       // 1091 "Encryption"
    bool mainMemory = false;       // 1098 "Main Memory"
    bool oldProtocol = false;      // 1099 "Old Protocol"
    bool powerOnBoot = false;      // 1100 "PowerOn Boot"
    int operationIndex = -1;       // list 1090
    QString upgradeDelay;          // hidden edit 1193, "Upgrade Delay:"
    QString eraseDelay;            // hidden edit 1194, "Erase Delay(MS):"
    QString firmwarePath;          // edit 1085, "File:"
    bool multiOperations = false;  // hidden box 35569, "Multi operations"
    QString repeatCount;           // hidden edit 1272

    // The delay edits as the flows read them: their leading decimal integer, 0 when empty.
    int UpgradeDelayMs() const;
    int EraseDelayMs() const;
    // How many times a run repeats its operation: the count when "Multi operations" is ticked and
    // the count is above 0, else 1.
    int Repetitions() const;
};

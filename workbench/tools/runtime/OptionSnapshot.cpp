/*
 * Turns the page's delay and count texts into numbers for the flows.
 */
#include "tools/runtime/OptionSnapshot.h"

#include "tools/ToolText.h"

int OptionSnapshot::UpgradeDelayMs() const {
    return LeadingDecimal(upgradeDelay);
}

int OptionSnapshot::EraseDelayMs() const {
    return LeadingDecimal(eraseDelay);
}

int OptionSnapshot::Repetitions() const {
    const int count = LeadingDecimal(repeatCount);
    // A ticked box with "3" gives 3; a count of "0" or an unticked box gives 1.
    return multiOperations && count > 0 ? count : 1;
}

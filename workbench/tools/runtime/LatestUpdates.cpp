/*
 * Brings a status label and a progress bar up to date from a partial update, leaving a property
 * alone when its field is unset.
 */
#include "tools/runtime/LatestUpdates.h"

#include <QLabel>
#include <QProgressBar>

void ApplyStatusProgress(const StatusProgressUpdate& update, QLabel* status, QProgressBar* progress) {
    if (status != nullptr) {
        if (update.statusText) {
            status->setText(*update.statusText);
        }
        if (update.statusShown) {
            status->setVisible(*update.statusShown);
        }
    }
    if (progress != nullptr) {
        // The range goes in before the position, because QProgressBar can ignore a value outside
        // its current range: 150 would be lost while the range is still 0 to 100.
        if (update.progressRange) {
            progress->setRange(update.progressRange->first, update.progressRange->second);
        }
        if (update.progressPos) {
            progress->setValue(*update.progressPos);
        }
        if (update.progressShown) {
            progress->setVisible(*update.progressShown);
        }
    }
}

/*
 * Clones the source before releasing the old destination, so both may be the same bitmap.
 */
#include "shell/picture/DibOperations.h"

void CopyDib(const PackedDib& source, std::unique_ptr<PackedDib>& destination) {
    destination = source.Clone();
}

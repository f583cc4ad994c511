/*
 * Folds an image into one XOR byte and shows it in hexadecimal.
 */
#include "tools/filetools/ImageChecksum.h"

// Order does not matter and equal pairs cancel: 0x12 and 0x34 give 0x26, and no bytes give 0.
std::uint8_t XorChecksum(std::span<const std::uint8_t> bytes) {
    std::uint8_t sum = 0;
    for (const std::uint8_t b : bytes) {
        sum ^= b;
    }
    return sum;
}

void ShowImageChecksum(const ImageBuffer& image, const FileToolPrompts& prompts) {
    if (image.length == 0) {
        prompts.Error("File does not exist!");
        return;
    }
    if (prompts.message) {
        prompts.message(QString::asprintf("File Checksum: 0x%02x", XorChecksum(image.Bytes())),
                        QStringLiteral("Checksum"), QMessageBox::Information);
    }
}

/*
 * Converts two HEX files to binaries, overlays them in one fixed-size area and saves the result.
 * BuildMainBootImage does the layout purely in memory, while MergeMainBootImage handles files and
 * prompts around it. Nothing is written to the chosen target until both conversions and the layout
 * have succeeded.
 */
#include "tools/filetools/MainBootMerge.h"

#include "shell/FileUtils.h"
#include "shell/HexToBin.h"

#include <cstring>

std::optional<QByteArray> BuildMainBootImage(const QByteArray& main, const QByteArray& boot) {
    constexpr auto kArea = static_cast<qsizetype>(kMainBootImageSize);
    if (main.size() > kArea || boot.size() > kArea) {
        return std::nullopt;
    }
    QByteArray area(kArea, '\xFF');
    // Each binary is read into the area from offset 0, the boot binary first: where the main one is
    // shorter, the boot one shows through.
    std::memcpy(area.data(), boot.constData(), static_cast<std::size_t>(boot.size()));
    // Set aside now, because the main binary is about to overwrite these bytes.
    const QByteArray bootBlock = area.left(kBootBlockSize);
    std::memcpy(area.data(), main.constData(), static_cast<std::size_t>(main.size()));
    // Must come before the boot block goes back to offset 0, or the copy would hold boot code.
    // With a main binary of 0x200 bytes and a longer boot one, 0x7000-0x71FF is main and
    // 0x7200-0x73FF is boot.
    std::memcpy(area.data() + kMainCopyOffset, area.constData(), kBootBlockSize);
    std::memcpy(area.data(), bootBlock.constData(), kBootBlockSize);
    return area;
}

void MergeMainBootImage(const QString& mainHexPath, const QString& bootHexPath,
                        const FileToolPrompts& prompts) {
    if (mainHexPath.isEmpty() || bootHexPath.isEmpty()) {
        prompts.Say("Please input file!", "Tools", QMessageBox::Critical);
        return;
    }
    const std::optional<QByteArray> main = HexToImage(mainHexPath);
    // Skipped when the main file failed, so one error box covers both.
    const std::optional<QByteArray> boot = main ? HexToImage(bootHexPath) : std::nullopt;
    if (!main || !boot) {
        prompts.Error("hex to bin Error!");
        return;
    }
    // A binary that does not fit the work area is refused rather than cut.
    const std::optional<QByteArray> image = BuildMainBootImage(*main, *boot);
    if (!image) {
        prompts.Error("The file size is too large!");
        return;
    }
    const std::optional<QString> target = prompts.chooseSaveFile
                                              ? prompts.chooseSaveFile(QString::fromLatin1(kBinarySaveFilter),
                                                                       QString::fromLatin1(kBinaryExtension))
                                              : std::nullopt;
    if (!target) {
        return;
    }
    if (SaveFileAtomically(*target, *image) != FileSaveResult::Saved) {
        prompts.Error("Create file failed!");
    }
}

/*
 * Checks the path, splits it into folder and name for the converter, and reports the outcome
 * through the prompts.
 */
#include "tools/filetools/HexToBinTool.h"

#include "shell/HexToBin.h"
#include "tools/ToolText.h"

void ConvertHexFileToBin(const QString& hexPath, const FileToolPrompts& prompts,
                         const std::function<void(const QString& binaryPath)>& showBinaryPath) {
    if (hexPath.isEmpty()) {
        prompts.Error("File does not exist!");
        return;
    }
    const SplitPath split = SplitAtLastSeparator(hexPath);
    QString binaryPath;
    if (!HexToBin(split.folder, split.name, binaryPath)) {
        prompts.Error("hex to bin Error!");
        return;
    }
    // The path is handed over before the success box, so it is already in place while that box is
    // open.
    if (!binaryPath.isEmpty() && showBinaryPath) {
        showBinaryPath(binaryPath);
    }
    prompts.Say("hex to bin OK!", "OK", QMessageBox::NoIcon);
}

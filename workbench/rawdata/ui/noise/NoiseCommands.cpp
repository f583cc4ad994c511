/*
 * Starts the noise test and writes its result on behalf of the configuration window. The
 * constructor gives the engine the same shared NoiseTest that RunNoiseTest later starts, so both
 * work on one object. SaveNoiseResult does not ask that object: it computes the result from the
 * engine's state, and runs the file dialog before it touches that state.
 */
#include "rawdata/ui/noise/NoiseCommands.h"

#include "core/Records.h"
#include "rawdata/noise/NoiseResultFile.h"
#include "rawdata/ui/PlainGridSources.h"
#include "shell/FileDialog.h"
#include "shell/FileUtils.h"
#include "shell/MessageBox.h"
#include "shell/ProgramName.h"

#include <QByteArray>

namespace rawdata {

NoiseCommands::NoiseCommands(RawDataEngine& engine, QWidget* window, NoiseTest::SampleAllocator allocate)
    : engine_(engine), window_(window), test_(std::make_shared<NoiseTest>(std::move(allocate))) {
    engine_.SetNoiseHook(test_);
}

NoiseStart NoiseCommands::RunNoiseTest() {
    const NoiseStart result = test_->Start(engine_);
    // Only a failed allocation raises a box here; any other outcome is left to the caller through
    // the return value.
    if (result == NoiseStart::NoMemory) {
        ShowMessageBox(window_, QStringLiteral("Memory alloc failure!"), ProgramName(), QMessageBox::Warning);
    }
    return result;
}

void NoiseCommands::SaveNoiseResult() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.parent = window_;
    request.filter = QStringLiteral("Text files (*.txt)|*.txt|CSV files (*.csv)|*.csv||");
    request.defaultExtension = QStringLiteral("txt");
    request.overwritePrompt = true;
    const std::optional<QString> path = ShowFileDialog(request);
    if (!path) {
        return;
    }
    const bool selfCap = g_ChipClass.load() == 1;
    const std::uint32_t tx = UsedTx();
    const std::uint32_t rx = UsedRx();
    // One WithState call yields the whole result, so its values belong to one moment. Formatting
    // and writing follow outside the call and do not hold the engine's state.
    const auto result = std::make_unique<NoiseResult>(
        engine_.WithState([&](const RawDataState& s) { return NoiseResultOf(s, selfCap, tx, rx); }));
    const std::string bytes = FormatNoiseResult(*result, NoiseFileFormFor(path->toStdString()));
    if (SaveFileAtomically(*path, QByteArray::fromStdString(bytes)) != FileSaveResult::Saved) {
        ShowMessageBox(window_, QStringLiteral("Create file failed!"), QStringLiteral("Error"),
                       QMessageBox::Critical);
    }
}

}  // namespace rawdata

/*
 * Programs a microcontroller by loading an outside library and calling it in a fixed order: erase,
 * connect, ask whether connected, download, disconnect. DownloadViaFlashLibrary checks the profile
 * settings and loads the library, programDevice makes the first four calls and stops at the first
 * failure, and McuFlashFlows offers the whole as one flow. A missing setting, a malformed serial
 * number or a failed load ends in an error box before any of those calls.
 */
#include "tools/flows/mcuflash/McuFlashDownload.h"

#include "tools/ToolOperation.h"
#include "tools/flows/mcuflash/McuFlashLibrary.h"
#include "tools/flows/mcuflash/McuFlashSettings.h"
#include "tools/runtime/FlowContext.h"

#include <QFile>

namespace {

// The values the download passes to the library.
constexpr int kConnectFlag = 1;
constexpr int kDownloadOption = 0;
// The wait before the disconnect, after every try.
constexpr int kDisconnectDelayMs = 500;

const QString& caption() {
    static const QString text = QStringLiteral("Auto configure");
    return text;
}

void showError(FlowContext& ctx, const QString& text) {
    ctx.Message({text, caption(), QMessageBox::Critical, QMessageBox::Ok});
}

// The library's calls, in order, and what the operator is told. True when the download ran and no
// call failed.
bool programDevice(FlowContext& ctx, const McuFlashLibrary& library, const QByteArray& serial,
                   const QByteArray& hexPath) {
    // A negative answer is the failure; zero and above go on. The erase comes first, so when a
    // later step fails the code space has already been erased.
    if (library.EraseCodeSpace(serial.constData(), 1, 1) < 0) {
        showError(ctx, QStringLiteral("Erase code space failed!"));
        return false;
    }
    if (library.Connect(serial.constData(), kConnectFlag, 1, 1) < 0) {
        showError(ctx, QStringLiteral("Connect device failed!"));
        return false;
    }
    // This answer is read the other way round: 0 is the bad one, so it needs its own test.
    if (library.Connected() == 0) {
        ctx.Message({QStringLiteral("Device is not connected, firmware not downloaded!"), caption(),
                     QMessageBox::Warning, QMessageBox::Ok});
        return false;
    }
    if (library.Download(hexPath.constData(), 0, 0, 0, -1, 0, kDownloadOption) < 0) {
        showError(ctx, QStringLiteral("Download firmware failed!"));
        return false;
    }
    return true;
}

}  // namespace

void DownloadViaFlashLibrary(FlowContext& ctx) {
    const QString hexPath = ctx.Options().firmwarePath;
    const mcuflash::Settings settings = mcuflash::ReadSettings();
    if (settings.libraryPath.isEmpty()) {
        showError(ctx, QStringLiteral("No flash programming library is configured: set \"%1\" in the profile "
                                      "to the library's absolute path.")
                           .arg(QLatin1String(mcuflash::kLibraryKey)));
        return;
    }
    if (!mcuflash::IsAdapterSerial(settings.adapterSerial)) {
        showError(ctx, QStringLiteral("The debug adapter's serial number \"%1\" in the profile must be %2 "
                                      "characters.")
                           .arg(QLatin1String(mcuflash::kAdapterSerialKey))
                           .arg(mcuflash::kAdapterSerialLength));
        return;
    }
    const McuFlashLibrary::Loaded loaded = McuFlashLibrary::Load(settings.libraryPath);
    if (!loaded.library) {
        showError(ctx,
                  QStringLiteral("The flash programming library could not be loaded: %1").arg(loaded.error));
        return;
    }

    // This refers to the library held by loaded, which has to stay alive until after Disconnect.
    const McuFlashLibrary& library = *loaded.library;
    // Both byte arrays are temporaries that live until the call returns, which keeps the char
    // pointers handed to the library valid that long.
    const bool downloaded =
        programDevice(ctx, library, settings.adapterSerial.toLatin1(), QFile::encodeName(hexPath));
    // A stop cuts the wait short; the adapter is let go all the same.
    ctx.Delay(kDisconnectDelayMs);
    // Runs after a failed erase or connect as well, not just after a download.
    library.Disconnect();
    if (downloaded) {
        ctx.Finished(
            {QStringLiteral("Download firmware Success!"), caption(), QMessageBox::NoIcon, QMessageBox::Ok});
    }
}

std::span<const FlowSpec> McuFlashFlows() {
    // Static because the returned span only points at the array.
    static const FlowSpec flows[] = {
        {TOOL_OP_KR3x05_DOWNLOAD, "KR3x05 download through the flash library", DownloadViaFlashLibrary,
         RepeatRule::BoxesShown, false},
    };
    return flows;
}

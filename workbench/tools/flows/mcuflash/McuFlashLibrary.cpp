/*
 * Loads a flash programming library from an absolute path and calls its five functions through
 * pointers found by name. Load checks the path, opens the file, then resolves each pointer, and
 * gives out an object only when every one was found. The operations after it rely on that and call
 * straight through. The object owns the loaded library, and its pointers are good only while it
 * lives.
 */
#include "tools/flows/mcuflash/McuFlashLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {

// The lookup goes by name alone and the cast is unchecked, so Fn must match the function's real
// signature. A missing symbol leaves fn null and gives false.
template <typename Fn>
bool resolve(QLibrary& library, const char* symbol, Fn& fn) {
    fn = reinterpret_cast<Fn>(library.resolve(symbol));
    return fn != nullptr;
}

// The error_code overload keeps a file that cannot be queried from throwing; it counts as not
// regular.
bool isRegularFile(const QString& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(QFile::encodeName(path).toStdString()),
                                            error);
}

}  // namespace

McuFlashLibrary::McuFlashLibrary(Key, const QString& canonicalPath) : m_library(canonicalPath) {}

// QLibrary does not unload by itself when it is destroyed, so this is done here. An object whose
// load failed has nothing to unload.
McuFlashLibrary::~McuFlashLibrary() {
    if (m_library.isLoaded()) {
        m_library.unload();
    }
}

// Each failure returns a null library with the reason in error.
McuFlashLibrary::Loaded McuFlashLibrary::Load(const QString& path) {
    Loaded loaded;
    if (!QDir::isAbsolutePath(path)) {
        loaded.error = QStringLiteral("%1 is not an absolute path.").arg(path);
        return loaded;
    }
    // The file a link names is the one checked and the one loaded.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) {
        loaded.error = QStringLiteral("%1 does not exist.").arg(path);
        return loaded;
    }
    if (!isRegularFile(canonical)) {
        loaded.error = QStringLiteral("%1 is not a regular file.").arg(path);
        return loaded;
    }
    // QLibrary given an absolute path of a file that exists opens exactly that file: it tries other
    // names (prefix "lib", suffix ".so") only when no such file exists.
    auto library = std::make_unique<McuFlashLibrary>(Key{}, canonical);
    if (!library->m_library.load()) {
        loaded.error = library->m_library.errorString();
        return loaded;
    }
    // Every symbol is looked up before any is judged; the error then names the first one missing
    // in this order.
    const struct {
        const char* symbol;
        bool found;
    } functions[] = {
        {mcuflash::kEraseSymbol, resolve(library->m_library, mcuflash::kEraseSymbol, library->m_erase)},
        {mcuflash::kConnectSymbol, resolve(library->m_library, mcuflash::kConnectSymbol, library->m_connect)},
        {mcuflash::kConnectedSymbol,
         resolve(library->m_library, mcuflash::kConnectedSymbol, library->m_connected)},
        {mcuflash::kDownloadSymbol,
         resolve(library->m_library, mcuflash::kDownloadSymbol, library->m_download)},
        {mcuflash::kDisconnectSymbol,
         resolve(library->m_library, mcuflash::kDisconnectSymbol, library->m_disconnect)},
    };
    for (const auto& f : functions) {
        if (!f.found) {
            loaded.error = QStringLiteral("%1 has no function %2.").arg(path, QString::fromLatin1(f.symbol));
            return loaded;  // the destructor unloads it
        }
    }
    loaded.library = std::move(library);
    return loaded;
}

// This and the four calls below pass arguments and result through unchanged.
int McuFlashLibrary::EraseCodeSpace(const char* adapterSerial, int flagA, int flagB) const {
    return m_erase(adapterSerial, flagA, flagB);
}

int McuFlashLibrary::Connect(const char* adapterSerial, int connectFlag, int flagB, int flagC) const {
    return m_connect(adapterSerial, connectFlag, flagB, flagC);
}

int McuFlashLibrary::Connected() const {
    return m_connected();
}

int McuFlashLibrary::Download(const char* hexPath, int flagA, int flagB, int flagC, int flagD, int flagE,
                              int downloadOption) const {
    return m_download(hexPath, flagA, flagB, flagC, flagD, flagE, downloadOption);
}

int McuFlashLibrary::Disconnect() const {
    return m_disconnect();
}

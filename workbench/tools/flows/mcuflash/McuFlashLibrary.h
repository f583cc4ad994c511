#pragma once

#include "tools/flows/mcuflash/McuFlashAbi.h"

#include <QLibrary>
#include <QString>

#include <memory>

// The flash programming library of the KR3x05's 8051, loaded at run time from the path the
// profile names, and its five operations. Only an absolute path to a regular file is loaded (a
// symbolic link is followed and the file it names is checked and loaded), and only by that exact
// path: never a search of the library path, never a name of our own making. A library that lacks
// one of the five functions is unloaded again before anything of it is called.
class McuFlashLibrary {
    struct Key {};

public:
    struct Loaded {
        std::unique_ptr<McuFlashLibrary> library;  // null when it could not be loaded
        QString error;                             // why, when it could not
    };
    static Loaded Load(const QString& path);
    // Only Load makes one.
    McuFlashLibrary(Key, const QString& canonicalPath);

    McuFlashLibrary(const McuFlashLibrary&) = delete;
    McuFlashLibrary& operator=(const McuFlashLibrary&) = delete;
    // Unloads the library.
    ~McuFlashLibrary();

    int EraseCodeSpace(const char* adapterSerial, int flagA, int flagB) const;
    int Connect(const char* adapterSerial, int connectFlag, int flagB, int flagC) const;
    int Connected() const;
    int Download(const char* hexPath, int flagA, int flagB, int flagC, int flagD, int flagE,
                 int downloadOption) const;
    int Disconnect() const;

    // The file that was loaded (symbolic links resolved).
    QString FilePath() const { return m_library.fileName(); }

private:
    QLibrary m_library;
    McuFlashEraseFn m_erase = nullptr;
    McuFlashConnectFn m_connect = nullptr;
    McuFlashConnectedFn m_connected = nullptr;
    McuFlashDownloadFn m_download = nullptr;
    McuFlashDisconnectFn m_disconnect = nullptr;
};

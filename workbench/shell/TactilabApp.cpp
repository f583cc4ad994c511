#include "shell/TactilabApp.h"

#include "core/ProfileKeys.h"
#include "platform/SingleInstance.h"
#include "shell/AppPaths.h"
#include "shell/CMainDlg.h"
#include "shell/CommTable.h"
#include "shell/ModalDialogCloser.h"
#include "shell/SharedEvents.h"
#include "shell/ShellLog.h"
#include "shell/SystemFile.h"
#include "shell/TerminationSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <chrono>

namespace {

// How often a quit request looks again whether the dialogs it closed have returned.
constexpr std::chrono::milliseconds kDialogUnwindPoll(10);

// The lock lives in the user's runtime folder, or the temporary folder where there is none.
QString lockFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QDir::tempPath();
    }
    return folder;
}

}  // namespace

CTactilabApp::CTactilabApp(WorkbenchParts parts) : m_parts(std::move(parts)) {}
CTactilabApp::~CTactilabApp() = default;

bool CTactilabApp::InitInstance() {
    const QString applicationName = QCoreApplication::applicationName();
    m_pInstanceLock =
        std::make_unique<platform::SingleInstance>(lockFolder().toStdString(), applicationName.toStdString());
    switch (m_pInstanceLock->state()) {
        case platform::SingleInstance::State::HeldElsewhere:
            qCInfo(lcShell) << "another instance is running";
            return false;
        case platform::SingleInstance::State::Unavailable:
            // Without a lock file nobody can tell; run rather than refuse to start at all.
            qCWarning(lcShell).noquote()
                << "no single-instance lock at" << QString::fromStdString(m_pInstanceLock->path()) << ":"
                << qt_error_string(m_pInstanceLock->errorCode());
            break;
        case platform::SingleInstance::State::Acquired:
            break;
    }

    m_pSignals = std::make_unique<TerminationSignals>([this](int) { OnQuitSignal(); });

    QCoreApplication::setOrganizationName(QLatin1String(kProfileOrganization));
    KeepProfileToRegularFiles();

    g_pComm = CreateProtocolTable();
    LoadSystemFile();
    m_bLoaded = true;
    g_strCurDir = QDir::currentPath();
    CreateSharedEvents();

    if (!m_bQuitRequested) {
        CMainDlg dlg(m_parts);
        m_pMainWnd = &dlg;
        m_nMainLoopLevel = QThread::currentThread()->loopLevel() + 1;
        dlg.DoModal();
        m_pMainWnd = nullptr;
        m_pDialogCloser.reset();
    }
    return false;
}

void CTactilabApp::KeepProfileToRegularFiles() {
    // The profile's file is opened by Qt itself, which would block for ever on a FIFO in its place
    // (and freeze the window when a page reads or writes a profile value). Such a file is left
    // alone: the profile lives in a private folder for this run and is not kept.
    // Qt reads the application's file and the organisation's file beside its folder.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QLatin1Char('/') + QLatin1String(kProfileOrganization);
    for (const QString& file :
         {folder + QLatin1Char('/') + QCoreApplication::applicationName() + QStringLiteral(".conf"),
          folder + QStringLiteral(".conf")}) {
        const QFileInfo info(file);
        if (info.exists() && !info.isFile()) {
            m_pProfileStandIn = std::make_unique<QTemporaryDir>();
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_pProfileStandIn->path());
            qCWarning(lcShell).noquote()
                << file << "is not a regular file; the profile is not kept in this run";
            return;
        }
    }
}

void CTactilabApp::OnQuitSignal() {
    m_bQuitRequested = true;
    if (m_pMainWnd == nullptr) {
        return;
    }
    // A dialog open now runs its own event loop inside the main window's: it ends as cancelled,
    // and so does any dialog opened on the way out, before the window closes.
    if (!m_pDialogCloser) {
        m_pDialogCloser = std::make_unique<ModalDialogCloser>();
    }
    CloseMainWindowOnceDialogsAreGone();
}

void CTactilabApp::CloseMainWindowOnceDialogsAreGone() {
    if (m_pMainWnd == nullptr) {
        return;
    }
    // The window closes the usual way, from its own event loop: code that ran a dialog may still
    // use the pages when its dialog returns.
    if (QThread::currentThread()->loopLevel() > m_nMainLoopLevel) {
        QTimer::singleShot(kDialogUnwindPoll, m_pSignals.get(),
                           [this] { CloseMainWindowOnceDialogsAreGone(); });
        return;
    }
    m_pMainWnd->close();
}

int CTactilabApp::ExitInstance() {
    for (auto& comm : g_pComm) {
        comm.reset();
    }
    if (m_bLoaded) {
        SaveSystemFile();
    }
    CloseSharedEvents();
    m_pSignals.reset();
    return 0;
}

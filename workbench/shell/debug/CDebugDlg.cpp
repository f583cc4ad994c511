#include "shell/debug/CDebugDlg.h"

#include "core/LinkGate.h"
#include "shell/CommTable.h"
#include "shell/CrossThreadSend.h"
#include "shell/MessageBox.h"
#include "shell/ShellLog.h"
#include "shell/debug/DebugLogText.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <system_error>

namespace {

constexpr int kLogEditId = 1076;

}  // namespace

CDebugDlg::CDebugDlg() : m_wake(platform::createEvent(true, false)) {}

CDebugDlg::~CDebugDlg() {
    StopWorker();
}

void CDebugDlg::OnInitDialog() {
    setWindowTitle(QStringLiteral("Debug"));
    resize(374, 457);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_editLog = new QPlainTextEdit(this);
    m_editLog->setObjectName(QStringLiteral("ctrl_%1").arg(kLogEditId));
    m_editLog->setProperty("ctrlId", kLogEditId);
    // The window shows what the chip wrote; what it shows is rebuilt from the kept text each time.
    m_editLog->setReadOnly(true);
    m_editLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(m_editLog);
    m_editLog->installEventFilter(this);

    m_bStop = 0;
    m_bPause = 0;
    m_wake->reset();
    try {
        m_hThread = std::thread(&CDebugDlg::DebugLogThread, this);
    } catch (const std::system_error& e) {
        qCWarning(lcShell) << "debug log thread not started:" << e.what();
        ShowMessageBox(this, QStringLiteral("Create debug thread failed!"), QStringLiteral("Debug"),
                       QMessageBox::Critical);
    }
}

void CDebugDlg::OnDestroy() {
    StopWorker();
}

void CDebugDlg::OnPageDeactivate() {
    StopWorker();
}

void CDebugDlg::ResumeLogging() {
    m_bPause = 0;
}

void CDebugDlg::ShowAgain() {
    ResumeLogging();
    show();
}

void CDebugDlg::closeEvent(QCloseEvent* event) {
    m_bPause = 1;
    m_text.clear();
    if (m_editLog != nullptr) {
        m_editLog->clear();
    }
    hide();
    // Hidden, not destroyed: the next "Debug" command shows the same window.
    event->ignore();
}

bool CDebugDlg::eventFilter(QObject* watched, QEvent* event) {
    // Escape closes the window as its close box does, also where no window manager gives it a
    // close box.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return CPageDlg::eventFilter(watched, event);
}

void CDebugDlg::StopWorker() {
    m_bStop = 1;
    m_wake->set();
    if (m_hThread.joinable()) {
        m_hThread.join();
    }
}

void CDebugDlg::DebugLogThread() {
    std::array<std::uint8_t, kReadBufferBytes> buffer;
    buffer.fill(0xFF);
    if (m_bStop) {
        return;
    }
    for (;;) {
        // The pause between passes; ends at once when the window stops the worker.
        m_wake->wait(std::chrono::milliseconds(kPollMs));
        if (!m_bPause && !m_bStop) {
            std::uint32_t length = 0;
            CommStatus got = 0;
            // A log read is several transfers (length, then data): no other thread's transfer may
            // come between them, and none is made while a flow holds the link.
            if (const GateLease lease = TheLinkGate().Take()) {
                CComm* comm = CurrentComm();
                got = comm != nullptr ? comm->ReadDebugLog(buffer.data(), &length) : 0;
            }
            if (got != 0) {
                // The length comes from the chip: never past the buffer.
                const auto n = std::min<std::size_t>(length, buffer.size());
                const QByteArray bytes(reinterpret_cast<const char*>(buffer.data()),
                                       static_cast<qsizetype>(n));
                PostAcrossThreads(this, [this, bytes] { AppendLog(bytes); });
            }
        }
        ++m_nPasses;
        if (m_bStop) {
            return;
        }
    }
}

void CDebugDlg::AppendLog(const QByteArray& bytes) {
    // Bytes read just before the window was closed belong to the log that the close cleared.
    if (m_bPause || m_editLog == nullptr) {
        return;
    }
    AppendDebugLog(m_text, std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                     static_cast<std::size_t>(bytes.size())));
    QString shown = m_text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_editLog->setPlainText(shown);
    m_editLog->moveCursor(QTextCursor::End);
    m_editLog->ensureCursorVisible();
}

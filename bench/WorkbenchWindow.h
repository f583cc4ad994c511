#pragma once

// The workbench's main window as tactilab --simulate builds it (offscreen), on the default
// simulated world with the shipped panel settings, for the benchmarks that measure the window
// itself; and the small tools they share to run its events and read clocks.

#include "app/WorkbenchPages.h"
#include "core/Records.h"
#include "hidbridge.h"
#include "shell/CMainDlg.h"
#include "shell/CommTable.h"
#include "shell/SharedEvents.h"
#include "shell/SystemFile.h"
#include "shell/points/GestureDefs.h"
#include "sim/SimWorld.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace benchwindow {

inline std::chrono::nanoseconds cpuClock(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

inline std::chrono::nanoseconds processCpu() {
    return cpuClock(CLOCK_PROCESS_CPUTIME_ID);
}

inline std::chrono::nanoseconds threadCpu() {
    return cpuClock(CLOCK_THREAD_CPUTIME_ID);
}

template <typename Duration>
double ms(Duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Runs the GUI thread's events for the given wall time. With watchStalls, the longest gap between
// two ticks of a 1 ms timer, in milliseconds (the timer costs CPU of its own, so CPU figures are
// taken without it).
inline double runEvents(std::chrono::milliseconds wall, bool watchStalls = false) {
    QEventLoop loop;
    QTimer::singleShot(wall, &loop, &QEventLoop::quit);
    if (!watchStalls) {
        loop.exec();
        return 0;
    }
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestNs = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestNs = std::max(longestNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    tick.start();
    loop.exec();
    return static_cast<double>(longestNs) / 1e6;
}

// Handles every event that is waiting now, paints included.
inline void flushEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The workbench's window on the default simulated world, with the shipped panel settings, shown
// at 1032 x 660 with the board open and its first half second of events run.
class Workbench {
public:
    Workbench() {
        g_pComm = CreateProtocolTable();
        g_LinkConf = LinkConf{};
        g_PanelConf = PanelConf{};
        sim::world().reset();
        LoadSystemFileFrom(QStringLiteral(SHIPPED_SYSTEM_SYS));
        CreateSharedEvents();
        SetGestureDefPath(m_dir.filePath(QStringLiteral("GestureDef.dat")));
        m_window = std::make_unique<CMainDlg>(TactilabWorkbenchParts());
        m_window->Open();
        m_window->showNormal();
        m_window->resize(1032, 660);
        runEvents(std::chrono::milliseconds(500));
    }
    ~Workbench() {
        m_window->close();
        m_window.reset();
        CloseSharedEvents();
        for (auto& comm : g_pComm) {
            comm.reset();
        }
        Hidbridge_Shutdown();
        SetGestureDefPath({});
        sim::world().reset();
    }
    Workbench(const Workbench&) = delete;
    Workbench& operator=(const Workbench&) = delete;

    CMainDlg& Window() { return *m_window; }
    bool Opened() const { return g_LinkConf.bOpened == 1; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<CMainDlg> m_window;
};

}  // namespace benchwindow

/*
 * Gives each shell test a known start: global records at their defaults, a fresh protocol table, a
 * reset simulated board and a settings folder of its own. The virtual clock is installed last,
 * after the bridge has started, and TearDown removes it first, before the bridge shuts down.
 */
#include "ShellTestSupport.h"

#include "SimBridgeStart.h"
#include "core/ReadEnable.h"
#include "sim/SimWorld.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSettings>
#include <QThread>

#include <cstdlib>

namespace shelltest {

bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds bound) {
    QDeadlineTimer deadline(bound);
    while (!pred()) {
        if (deadline.hasExpired()) {
            // The condition is tried once more after the time is up, as it may have come true
            // since the check that opened this round.
            return pred();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void ShellTest::SetUp() {
    setenv("HIDBRIDGE_BACKEND", "sim", 1);
    QStandardPaths::setTestModeEnabled(true);
    // A profile of this test's own: tests run side by side in separate processes, and one test's
    // saved settings must not reach another's pages.
    ASSERT_TRUE(profileDir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, profileDir_.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, profileDir_.path());
    g_LinkConf = LinkConf{};
    g_PanelConf = PanelConf{};
    SetReadEnable(1);
    g_pComm = CreateProtocolTable();
    sim::world().reset();

    ASSERT_TRUE(testsupport::StartBridgeForTests(500, 50));
    scopedClock_.emplace(clock_);
}

void ShellTest::TearDown() {
    scopedClock_.reset();
    Hidbridge_Shutdown();
    sim::world().reset();
    for (auto& comm : g_pComm) {
        comm.reset();
    }
    // The records are globals, so values a test has set would otherwise stay for the next test in
    // the same process.
    g_LinkConf = LinkConf{};
    g_PanelConf = PanelConf{};
    SetReadEnable(1);
}

}  // namespace shelltest

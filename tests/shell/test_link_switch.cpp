// Switching links in a running workbench, as an operator does in the settings dialog: every link
// the protocols support on the default simulated world, one after another, with the debug window
// open and again with it closed in the other order. After each switch the points page keeps
// receiving the simulated fingers; the README lists the same links.

#include "MainWindowTestSupport.h"
#include "SettingsTestSupport.h"

#include "app/WorkbenchPages.h"
#include "shell/SharedEvents.h"
#include "shell/debug/CDebugDlg.h"
#include "shell/points/CPointsDlg.h"
#include "shell/points/GestureDefs.h"
#include "shell/points/GestureListModel.h"
#include "shell/settings/SettingDlgTemplate.h"
#include "sim/SimWorld.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using namespace settingdlg;

namespace shelltest {
namespace {

struct Link {
    const char* name;
    int interface;  // 0 I2C, 1 SPI, 2 USB
    int protocol;
    std::uint8_t slaveAddress = 0x70;
    std::uint16_t pid = 0x81B9;
    std::uint16_t vid = 0x10C4;
    int win7Mode = 0;
    int spiMode = 0;
};

// Every link the protocols support, and one that none supports (the plain register-map protocols
// work on I2C only).
const Link kLinks[] = {
    {"I2C, KZT_26Bytes", 0, 0},
    {"SPI, IIC Standard: Comm Error!", 1, 1},
    {"SPI, KZT_26Bytes", 1, 0},
    {"I2C, KZT_26Bytes", 0, 0},
    {"I2C, IIC Standard", 0, 1},
    {"I2C, IIC Standard_B", 0, 5},
    {"I2C, KZT_26Bytes_C", 0, 3},
    {"I2C, KZT_Protocol", 0, 6},
    {"I2C, KZT_26Bytes_B at 0x72", 0, 2, 0x72},
    {"SPI, KZT_Protocol", 1, 6},
    {"SPI, KZT_26Bytes_B in mode CKPHA=1,CKPOL=1", 1, 2, 0x70, 0x81B9, 0x10C4, 0, 3},
    {"SPI, KZT_26Bytes in mode CKPHA=0,CKPOL=0", 1, 0},
    {"USB, WIN7 serial panel", 2, 4, 0x70, 0x0A11, 0x2F17, 0},
    {"USB, WIN7 parallel panel", 2, 4, 0x70, 0x0A12, 0x2F17, 1},
    {"I2C, KZT_26Bytes again", 0, 0},
};

bool onI2cOnly(int protocol) {
    return protocol == 1 || protocol == 3 || protocol == 5;
}

class LinkSwitchTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        CreateSharedEvents();
        ASSERT_TRUE(defsDir_.isValid());
        SetGestureDefPath(defsDir_.filePath(QStringLiteral("GestureDef.dat")));
        g_PanelConf.bPointId = 1;
        window_ = std::make_unique<CMainDlg>(TactilabWorkbenchParts());
        window_->Open();
        window_->showNormal();
        window_->resize(1000, 640);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        ASSERT_TRUE(waitUntil([] { return g_LinkConf.bOpened == 1; }));
        window_->OnToolbarCommand(1001);
        points_ = qobject_cast<CPointsDlg*>(window_->CurrentPage());
        ASSERT_NE(points_, nullptr);
    }
    void TearDown() override {
        window_.reset();
        CloseSharedEvents();
        SetGestureDefPath({});
        ShellTest::TearDown();
    }

    QString statusText() const {
        return static_cast<QLabel*>(window_->GetElementById(QStringLiteral("sbTxt")))->text().trimmed();
    }

    // The settings dialog, worked as the operator does: interface, protocol, address or USB ids,
    // then the apply-and-close icon.
    void switchTo(const Link& link) {
        ScriptedSettingDlg dialog(window_.get());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        selectItem(dialog, IDC_INTERFACE, link.interface);
        selectItem(dialog, IDC_PROTOCOL, link.protocol);
        if (link.interface == 0) {
            typeAndLeave(dialog, IDC_SLAVE, QStringLiteral("0x%1").arg(link.slaveAddress, 0, 16));
        } else if (link.interface == 1) {
            selectItem(dialog, IDC_SPIMODE, link.spiMode);
        }
        dialog.Edit(IDC_PID)->setText(QStringLiteral("0x%1").arg(link.pid, 4, 16, QLatin1Char('0')));
        dialog.Edit(IDC_VID)->setText(QStringLiteral("0x%1").arg(link.vid, 4, 16, QLatin1Char('0')));
        if (link.interface == 2) {
            dialog.Button(link.win7Mode == 0 ? IDC_WIN7_SERIAL : IDC_WIN7_PARALLEL)->click();
        }
        QTest::mouseClick(&dialog, Qt::LeftButton, Qt::NoModifier, dialog.IconRect().center());
        ASSERT_FALSE(dialog.isVisible()) << "the icon applies the settings and closes the dialog";
        QCoreApplication::processEvents();
    }

    void switchAndCheck(const Link& link);

    // Runs the GUI thread's events and moves the simulated time on by stepMs at a time until pred
    // holds or budgetMs of simulated time have gone by. The fingers and the chip's answers come in
    // simulated time, so the budget says how long the simulated panel may take, whatever the load
    // of the machine that runs it; the real-time bound only turns a hang into a failure.
    bool runUntil(const std::function<bool()>& pred, std::int64_t stepMs, std::int64_t budgetMs) {
        const std::int64_t end = clock_.nowMs() + budgetMs;
        bool held = false;
        waitUntil(
            [&] {
                held = pred();
                if (held || clock_.nowMs() >= end) {
                    return true;
                }
                clock_.advanceMs(stepMs);
                return false;
            },
            120s);
        return held;
    }

    // Reports with points reach the page while the simulated time runs; none of them lists a
    // point without a position. The simulated fingers rest for about two seconds after a swipe.
    void expectTouches(int reports) {
        int withPoints = 0;
        QString last = points_->Model().CoordinateText();
        EXPECT_TRUE(runUntil(
            [&] {
                const QString listed = points_->Model().CoordinateText();
                if (points_->Model().PointCount() > 0 && listed != last) {
                    last = listed;
                    EXPECT_FALSE(last.contains(QLatin1String("65535"))) << last.toStdString();
                    ++withPoints;
                }
                return withPoints >= reports;
            },
            5, 30000))
            << statusText().toStdString();
    }

    QTemporaryDir defsDir_;
    std::unique_ptr<CMainDlg> window_;
    CPointsDlg* points_ = nullptr;
};

TEST_F(LinkSwitchTest, TouchesReachThePointsPageAfterEverySwitch) {
    // With the debug window open in the order above, then closed in the reverse order.
    std::vector<const Link*> order;
    for (const Link& link : kLinks) {
        order.push_back(&link);
    }
    for (const bool debugWindow : {true, false}) {
        SCOPED_TRACE(debugWindow ? "debug window open" : "debug window closed, in reverse");
        if (debugWindow) {
            window_->OnToolbarCommand(1007);
            ASSERT_NE(window_->DebugDlg(), nullptr);
        } else {
            window_->DebugDlg()->close();
            ASSERT_TRUE(qobject_cast<CDebugDlg*>(window_->DebugDlg())->IsPaused());
            std::reverse(order.begin(), order.end());
        }
        for (const Link* link : order) {
            switchAndCheck(*link);
        }
    }
}

// The workbench's own pages, switched on the toolbar while the simulated fingers are read: with no
// acquisition running, a switch keeps the GUI thread for no more than 20 ms of its own waits (the
// pages' chip work included), whatever the touch read thread is doing at that moment.
TEST_F(LinkSwitchTest, AToolbarSwitchWithoutAcquisitionKeepsTheGuiThreadUnder20Ms) {
    const struct {
        const char* name;
        int id;
    } switches[] = {
        {"points to graph", 1002},    {"graph to picture", 1003}, {"picture to registers", 1004},
        {"registers to tools", 1005}, {"tools to points", 1001},  {"points to picture", 1003},
        {"picture to graph", 1002},
    };
    for (const auto& s : switches) {
        SCOPED_TRACE(s.name);
        // The simulated fingers move on and the touch read thread reads them.
        clock_.advanceMs(20);
        QCoreApplication::processEvents();
        const std::int64_t before = clock_.nowMs();
        window_->OnToolbarCommand(s.id);
        EXPECT_LT(clock_.nowMs() - before, 20);
        EXPECT_EQ(window_->CurrentToolbarId(), s.id);
    }
}

void LinkSwitchTest::switchAndCheck(const Link& link) {
    SCOPED_TRACE(link.name);
    switchTo(link);
    if (link.interface == 1 && onI2cOnly(link.protocol)) {
        EXPECT_TRUE(runUntil(
            [&] {
                return statusText() == QLatin1String("Comm Error!") && points_->Model().RateText().isEmpty();
            },
            100, 30000))
            << "no rate of reports that stopped: " << points_->Model().RateText().toStdString();
        return;
    }
    expectTouches(3);
}

// The README's table of simulated links names the same (interface, protocol) pairs as the table
// above.
TEST(SimulatedLinks, TheReadmeListsTheLinksThatShowTouches) {
    QFile readme(QStringLiteral(README_PATH));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly | QIODevice::Text));
    std::set<std::pair<QString, QString>> listed;
    static const QRegularExpression row(QStringLiteral(R"(^\| (I2C|SPI|USB) \| ([^|]*)\|)"));
    static const QRegularExpression quoted(QStringLiteral(R"re("([^"]+)")re"));
    while (!readme.atEnd()) {
        const QString line = QString::fromUtf8(readme.readLine());
        const QRegularExpressionMatch m = row.match(line);
        if (!m.hasMatch()) {
            continue;
        }
        for (auto it = quoted.globalMatch(m.captured(2)); it.hasNext();) {
            listed.emplace(m.captured(1), it.next().captured(1));
        }
    }
    std::set<std::pair<QString, QString>> tested;
    for (const Link& link : kLinks) {
        if (!(link.interface == 1 && onI2cOnly(link.protocol))) {
            tested.emplace(QLatin1String(kInterfaces[link.interface]),
                           QLatin1String(kProtocols[link.protocol]));
        }
    }
    EXPECT_EQ(listed, tested);
}

}  // namespace
}  // namespace shelltest

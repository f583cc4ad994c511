#pragma once

// A main window whose eight page classes are recording pages: every page message, creation,
// destruction and right-button press lands in one log, with the touch-reading flag at that moment.

#include "ShellTestSupport.h"

#include "shell/CMainDlg.h"
#include "shell/CPageDlg.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <string>
#include <vector>

namespace shelltest {

using EventLog = std::vector<std::string>;
using Log = EventLog;

class RecordingPage : public CPageDlg {
    Q_OBJECT
public:
    RecordingPage(std::string name, EventLog& log);
    ~RecordingPage() override;

    TouchPacket lastPacket{};
    CommStatus lastStatus = 0xEE;

protected:
    void OnInitDialog() override;
    void OnDestroy() override;
    void OnPageActivate() override;
    void OnPageDeactivate() override;
    void OnPageRefresh() override;
    void OnTouchPacket(const TouchPacket& packet, CommStatus status) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void record(const std::string& what, bool withReadFlag = false);
    std::string name_;
    EventLog& log_;
};

// A side window that counts how often the main window showed it again.
class SideWindow : public CPageDlg {
    Q_OBJECT
public:
    void ShowAgain() override {
        ++shownAgain;
        CPageDlg::ShowAgain();
    }
    int shownAgain = 0;
};

// Takes the URLs the desktop would open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

class MainWindowTest : public ShellTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds and opens the window with recording pages, the real debug window and a SideWindow as
    // the firmware build window, at a known size; the log starts empty.
    void openWindow();
    // A left click at the centre of w, through the application's event delivery.
    static void click(QWidget* w, Qt::MouseButton button = Qt::LeftButton);
    // A left click at pos in w.
    static void clickAt(QWidget* w, QPoint pos);
    QWidget* element(const char* id) const;
    RecordingPage* page(int index) const;

    EventLog log_;
    std::unique_ptr<CMainDlg> window_;
};

}  // namespace shelltest

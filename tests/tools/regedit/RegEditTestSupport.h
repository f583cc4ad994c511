#pragma once

// The register page on the simulated board: a page whose status lines and message boxes the test
// reads, the board opened as the main window opens it, and helpers that type into the page's boxes
// as the operator does.

#include "ShellTestSupport.h"

#include "shell/MessageBox.h"
#include "sim/SimBoard.h"
#include "sim/chips/RegisterFileChip.h"
#include "tools/regedit/CRegEditDlg.h"
#include "tools/regedit/RegEditTemplate.h"
#include "tools/regedit/RegisterOps.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace regedittest {

// The page with its status lines kept (from any thread) instead of shown.
class RecordingRegEditDlg : public CRegEditDlg {
public:
    using CRegEditDlg::CRegEditDlg;

    std::vector<StatusLine> Statuses() const;
    // The last status line; an empty one when there is none.
    StatusLine LastStatus() const;
    void ClearStatuses();

protected:
    void ReportStatus(int level, const QString& text) override;

private:
    mutable std::mutex m_mutex;
    std::vector<StatusLine> m_statuses;
};

// Takes the URLs the desktop would open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

struct ShownBox {
    std::string text;
    std::string caption;
    QMessageBox::Icon icon;
    bool operator==(const ShownBox&) const = default;
};

class RegEditPageTest : public shelltest::ShellTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the simulated board into the current protocol object (I2C, address 0x70).
    void openBoard();
    // A register-file chip alone on the bus at 0x70.
    std::shared_ptr<sim::RegisterFileChip> registerFileChip();
    static std::shared_ptr<sim::SimBoard> board();

    // The page made a child window of a shown host, as the page container makes it.
    RecordingRegEditDlg& makePage(std::unique_ptr<platform::TickTimer> pulseTimer = nullptr);

    // Types text at the end of the command box, then presses and releases Enter there.
    void typeCommand(const QString& text);
    // A key pressed and released on a control.
    static void pressKey(QWidget* target, Qt::Key key);
    QString outputText() const;
    void setText(int id, const QString& text);
    QString text(int id) const;

    std::vector<ShownBox> boxes_;
    std::unique_ptr<QWidget> host_;
    std::unique_ptr<RecordingRegEditDlg> page_;

private:
    MessageBoxHandler previousHandler_;
};

}  // namespace regedittest

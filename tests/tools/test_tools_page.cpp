// The tools page on the simulated board: its template (hidden controls built hidden), the chip
// type and operation lists driving the option boxes, Start with its count and file stage, the
// browse buttons' filters, "Open Result", the bridge timing buttons, keys it swallows, and closing
// it while a flow runs.

#include "ToolsTestSupport.h"
#include "WaitFor.h"

#include "chip/ChipConstants.h"
#include "core/LinkGate.h"
#include "core/ProfileKeys.h"
#include "hidbridge.h"
#include "shell/DesktopOpen.h"
#include "shell/FileDialog.h"
#include "shell/HexToBin.h"
#include "shell/MessageBox.h"
#include "sim/FaultPlan.h"
#include "tools/CToolsDlg.h"
#include "tools/ToolOperation.h"
#include "tools/ToolsDlgTemplate.h"
#include "tools/filetools/FirmwareScrambler.h"
#include "tools/filetools/ImageChecksum.h"
#include "tools/runtime/RunLog.h"
#include "tools/tabs/CToolsTabCtrl.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using namespace toolsdlg;

namespace toolstest {
namespace {

// Stands in for the desktop. QDesktopServices::setUrlHandler calls its handler by slot name, so
// the class needs Q_OBJECT, a real slot and the moc include that closes the file. It keeps the
// URLs in the order they were opened.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// Fixture that runs the page in a temporary current folder with the demo flows. Message boxes and
// file dialogs never appear: handlers record each request and answer it from boxAnswer_ and
// fileAnswer_. The handlers, the current folder and the stored profile outlive a single test, so
// TearDown puts them back or clears them.
class ToolsPageTest : public ToolsSimTest {
protected:
    void SetUp() override {
        ToolsSimTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        // The current folder belongs to the whole process, so the old one is kept for TearDown to
        // restore.
        previousFolder_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
        registry_.Add(DemoFlows());
        // A box is recorded as "text|caption", the form that the expected lists use. The lock
        // covers only the append and is dropped before boxAnswer_ runs: that function may spin its
        // own event loop, and mutex_ is not recursive, so a call to boxes() from inside it would
        // otherwise deadlock.
        previousHandler_ = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            {
                std::lock_guard lock(mutex_);
                boxes_.push_back(r.text.toStdString() + "|" + r.caption.toStdString());
            }
            return boxAnswer_ ? boxAnswer_(r) : QMessageBox::Ok;
        });
        // Each request is kept for later checks, even when the answer is nullopt, which plays the
        // operator cancelling the dialog.
        previousChooser_ = SetFileDialogChooser([this](const FileDialogRequest& r) {
            fileRequests_.push_back(r);
            return fileAnswer_;
        });
    }
    void TearDown() override {
        // The page goes first, while the handlers still answer. A box raised as it closes is then
        // recorded here and does not reach the previous handler.
        page_.reset();
        SetMessageBoxHandler(previousHandler_);
        SetFileDialogChooser(previousChooser_);
        QDir::setCurrent(previousFolder_);
        // Without this the chip type stored by one test would be the starting choice of the next.
        QSettings(QLatin1String(kProfileOrganization), QCoreApplication::applicationName()).clear();
        ToolsSimTest::TearDown();
    }

    // Opens a page as if the profile had been left with icTypeSel, or with no chip type at all for
    // nullopt. The profile is written and synced before the page is built, because the stored type
    // decides what it selects at the start. On a second call the new page is constructed before
    // the assignment destroys the old one.
    CToolsDlg& open(std::optional<int> icTypeSel = std::nullopt) {
        QSettings profile(QLatin1String(kProfileOrganization), QCoreApplication::applicationName());
        if (icTypeSel) {
            profile.setValue(QStringLiteral("ToolDlgSet/IC_TypeSel"), *icTypeSel);
        } else {
            profile.remove(QStringLiteral("ToolDlgSet/IC_TypeSel"));
        }
        profile.sync();
        page_ = std::make_unique<CToolsDlg>(registry_);
        page_->Create(134, nullptr);
        return *page_;
    }

    // A flow for code that notes the image length it was given.
    void record(unsigned code) {
        // Growing a deque at its end moves no element, so the one-element spans registered by
        // earlier calls still point at live specs.
        recorders_.push_back(FlowSpec{code, "Record",
                                      [this, code](FlowContext& ctx) {
                                          // ran_ is filled by the flow and read by the test
                                          // through ran(), so both sides take the mutex.
                                          std::lock_guard lock(mutex_);
                                          ran_.emplace_back(code, ctx.Image().length);
                                      },
                                      RepeatRule::BoxesShown, false});
        registry_.Add(std::span(&recorders_.back(), 1));
    }

    // Chooses an entry as the operator would. QComboBox emits activated() only for a user's
    // choice, so setCurrentIndex alone would not run the page's handling, and the signal is
    // emitted by hand. This also works when the index is already the current one.
    void choose(int id, int index) {
        auto* combo = page_->Control<QComboBox>(id);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    void setText(int id, const QString& text) { page_->Control<QLineEdit>(id)->setText(text); }
    // Reads an edit or a label by the same call: when the id is no line edit, the null result
    // leads to the label.
    QString text(int id) const {
        if (auto* edit = page_->Control<QLineEdit>(id)) {
            return edit->text();
        }
        return page_->Control<QLabel>(id)->text();
    }
    // QAbstractButton::click() does nothing on a disabled button, though it works on a hidden one.
    void click(int id) { page_->Control<QAbstractButton>(id)->click(); }
    // Asks for a repeated run. setChecked() emits no clicked(), so the page's handler is called
    // directly, after the tick it has to see and before the count is typed.
    void repeat(const QString& count) {
        page_->Control<QCheckBox>(IDC_MULTI_OPERATIONS)->setChecked(true);
        page_->OnMultiOperations();
        setText(IDC_REPEAT_COUNT, count);
    }
    // Waits until the worker has no flow pending, for at most 10 seconds. A box or control update
    // that follows the flow may still be outstanding, so tests that need one wait for it
    // separately.
    bool idle() {
        return shelltest::waitUntil([this] { return page_->Worker().Pending() == 0; }, 10s);
    }
    // Returns a copy, so the caller can compare it without holding the lock.
    std::vector<std::string> boxes() {
        std::lock_guard lock(mutex_);
        return boxes_;
    }
    std::vector<std::pair<unsigned, std::uint32_t>> ran() {
        std::lock_guard lock(mutex_);
        return ran_;
    }
    QString file(const char* name, const QByteArray& bytes) {
        const QString path = dir_.filePath(QString::fromLatin1(name));
        writeFile(path, bytes);
        return path;
    }

    QTemporaryDir dir_;
    QString previousFolder_;
    // Passed to the page's constructor, and still consulted later: a flow added by record() after
    // open() is expected to run.
    FlowRegistry registry_;
    std::deque<FlowSpec> recorders_;
    std::unique_ptr<CToolsDlg> page_;
    // Guards boxes_ and ran_ only. The answers below are set before the click that needs them.
    std::mutex mutex_;
    std::vector<std::string> boxes_;
    // Operation code and image length of every recorded run, oldest first.
    std::vector<std::pair<unsigned, std::uint32_t>> ran_;
    // Left empty, every box is answered with Ok.
    std::function<QMessageBox::StandardButton(const MessageBoxRequest&)> boxAnswer_;
    std::vector<FileDialogRequest> fileRequests_;
    std::optional<QString> fileAnswer_;
    MessageBoxHandler previousHandler_;
    FileDialogChooser previousChooser_;
};

// The page is opened with no stored chip type, so the expected states are those after the first
// type in the list has been applied to the template.
TEST_F(ToolsPageTest, TheTemplatesHiddenControlsAreBuiltHiddenAndTheOthersShown) {
    CToolsDlg& page = open();
    const struct {
        int id;
        bool hidden;
        bool enabled;
    } rows[] = {
        {IDC_PROGRESS, true, true},
        {IDC_STATUS, false, true},
        {IDC_START, false, true},
        {IDC_ENCRYPTION, false, false},
        {IDC_OLD_PROTOCOL, false, false},
        {IDC_POWERON_BOOT, false, false},
        {IDC_MULTI_OPERATIONS, true, false},
        {IDC_REPEAT_COUNT, true, false},
        {IDC_OPEN_RESULT, true, false},
        {IDC_CHECKSUM, true, true},
        {IDC_SET_BYTE_DELAY, true, true},
        {IDC_GET_BYTE_DELAY, true, true},
        {IDC_BYTE_DELAY, true, true},
        {IDC_SET_WR_INTERVAL, true, true},
        {IDC_GET_WR_INTERVAL, true, true},
        {IDC_WR_INTERVAL, true, true},
        {IDC_MAIN_HEX_FILE, true, true},
        {IDC_BROWSE_MAIN_HEX, true, true},
        {IDC_BOOT_HEX_FILE, true, true},
        {IDC_BROWSE_BOOT_HEX, true, true},
        {IDC_MERGE_MAIN_BOOT, true, true},
        {IDC_UPGRADE_DELAY, true, true},
        {IDC_ERASE_DELAY, true, true},
        {IDC_PASS_NUMBER, true, true},
        {IDC_TOOLDLG_MARK, true, true},
        {IDC_CHIP_VERSION, true, true},
        {IDC_CHECK_CHIP_VERSION, true, true},
        {IDC_WRITE_CHIP_VERSION, true, true},
        {IDC_CHIP_VERSION_LIST, true, true},
        {IDC_UPDATE_BRIDGE_FW, false, true},
        {IDC_TAB, false, true},
        {IDC_HEX_TO_BIN, false, true},
        {IDC_MERGE, false, true},
    };
    for (const auto& row : rows) {
        QWidget* control = page.Control(row.id);
        // A missing control has to end the test here, since the next lines dereference the
        // pointer.
        ASSERT_NE(control, nullptr) << row.id;
        // isHidden() reports the control's own flag. isVisible() would be false for every control,
        // as this page is never shown.
        EXPECT_EQ(control->isHidden(), row.hidden) << row.id;
        EXPECT_EQ(control->isEnabled(), row.enabled) << row.id;
    }
    EXPECT_EQ(page.Control<QLabel>(IDC_PASS_NUMBER)->text(), QStringLiteral("Pass Number: 0"));
    ASSERT_EQ(page.Control<CToolsTabCtrl>(IDC_TAB), &page.TabCtrl());
    const QTabBar* tabs = page.TabCtrl().TabBar();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("【FW Config】"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("【Calculate Edges】"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("【TRI File】"));
    // The list is hidden at this point, but it is already filled and has its first entry selected.
    auto* versions = page.Control<QComboBox>(IDC_CHIP_VERSION_LIST);
    EXPECT_EQ(versions->count(), 5);
    EXPECT_EQ(versions->currentText(), QStringLiteral("A"));
}

TEST_F(ToolsPageTest, TheTabPagesFollowTheToolsPagesSizeAndKeepTheVisiblePage) {
    CToolsDlg& page = open();
    page.show();
    // Real geometry and visibility exist only once the window is on screen, and the mouse click
    // below needs both.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    CToolsTabCtrl& tabs = page.TabCtrl();
    // The second tab is picked so that a resize which fell back to the first page would be
    // noticed.
    QTest::mouseClick(tabs.TabBar(), Qt::LeftButton, {}, tabs.TabBar()->tabRect(1).center());
    ASSERT_EQ(tabs.CurrentPage(), 1u);
    for (const QSize size : {QSize(1200, 900), QSize(700, 600)}) {
        SCOPED_TRACE(size.width());
        page.resize(size);
        QCoreApplication::processEvents();
        // The tab control fills the lower right quarter; its pages fill it below the tab items.
        EXPECT_EQ(tabs.width(), size.width() / 2 - 16);
        // Hidden pages are measured too, so that switching tabs after a resize shows a page of the
        // right size.
        for (unsigned i = 0; i < tabs.PageCount(); ++i) {
            EXPECT_EQ(tabs.Page(i)->isVisible(), i == 1) << i;
            // QRect::right() is the last column inside the rectangle. At a page width of 1200 the
            // tab control is 584 wide with columns 0 to 583, and its pages must end at 582,
            // leaving a one-pixel border. The bottom edge follows the same rule.
            EXPECT_EQ(tabs.Page(i)->geometry().right(), tabs.width() - 2) << i;
            EXPECT_EQ(tabs.Page(i)->geometry().bottom(), tabs.height() - 2) << i;
        }
    }
}

// With nothing stored the first type is chosen. Values outside the list, 10 and -1, select nothing
// and leave the operation list empty, yet the chip-version controls are then shown, as they are
// for type 2.
TEST_F(ToolsPageTest, TheStoredChipTypeIsChosenAtStart) {
    const struct {
        std::optional<int> stored;
        int selected;
        int operations;
        bool versionShown;
    } rows[] = {
        {std::nullopt, 0, 2, false}, {2, 2, 3, true}, {8, 8, 5, false}, {10, -1, 0, true}, {-1, -1, 0, true}};
    for (const auto& row : rows) {
        // -100 only labels the row without a stored value, to tell it apart from the row that
        // stores -1.
        SCOPED_TRACE(row.stored.value_or(-100));
        CToolsDlg& page = open(row.stored);
        EXPECT_EQ(page.Control<QComboBox>(IDC_IC_TYPE)->currentIndex(), row.selected);
        EXPECT_EQ(page.Control<QComboBox>(IDC_OPERATION)->count(), row.operations);
        EXPECT_EQ(page.Control(IDC_CHIP_VERSION)->isHidden(), !row.versionShown);
        // Type 2 starts a version check when the page opens. Waiting for its result keeps it from
        // running on into the next row.
        if (row.selected == 2) {
            // The check runs on the worker; no board is open, so it finds no chip.
            EXPECT_TRUE(shelltest::waitUntil(
                [&] { return text(IDC_CHIP_VERSION) == QStringLiteral("Chip Version: unknown"); }));
        }
    }
}

TEST_F(ToolsPageTest, WithNoChipTypeStartLoadsNothingAndPostsNothing) {
    // The recorder would reveal a Start that fell back to an operation of the first chip type.
    record(TOOL_OP_KR3x05_DOWNLOAD);
    CToolsDlg& page = open(10);
    // The path names no file, so a file stage that ran in spite of the missing chip type would
    // have nothing to load.
    setText(IDC_FIRMWARE_FILE, dir_.filePath("missing.bin"));
    click(IDC_START);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(boxes().empty()) << "no file stage";
    EXPECT_TRUE(ran().empty());
    EXPECT_EQ(page.Image().length, 0u);
}

// Choosing a chip type refills the operation list and selects its first entry, but does not apply
// that entry's own option settings. Type 7 shows the difference: the old-protocol box is enabled
// after the type choice and disabled once operation 0 is chosen explicitly.
TEST_F(ToolsPageTest, AChipTypeChoiceFillsTheListAndSetsTheBoxesWithoutTheOperationsHandling) {
    CToolsDlg& page = open();
    const struct {
        int ic;
        std::vector<QString> operations;
        bool multiEnabled;
        bool oldProtocolEnabled;
        bool encryptionChecked;
    } rows[] = {
        {1, {"Download", "Upgrade", "OTP_Write", "OTP_Read"}, false, false, true},
        {7, {"Write PRAM", "Read PRAM", "Write flash", "Read flash", "Upgrade"}, false, true, false},
        {8, {"Download", "Upgrade", "ReadFlash", "Write PRAM", "Read PRAM"}, true, true, false},
        {9, {"Write flash", "Read flash"}, true, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ic);
        // The file edit and the encryption box get known values before each choice. The emptied
        // edit is then the work of the choice, and so is the tick that only type 1 sets.
        setText(IDC_FIRMWARE_FILE, QStringLiteral("/some/file.bin"));
        page.Control<QCheckBox>(IDC_ENCRYPTION)->setChecked(false);
        choose(IDC_IC_TYPE, row.ic);
        auto* operations = page.Control<QComboBox>(IDC_OPERATION);
        std::vector<QString> texts;
        for (int i = 0; i < operations->count(); ++i) {
            texts.push_back(operations->itemText(i));
        }
        EXPECT_EQ(texts, row.operations);
        EXPECT_EQ(operations->currentIndex(), 0);
        EXPECT_TRUE(text(IDC_FIRMWARE_FILE).isEmpty());
        EXPECT_EQ(page.Control(IDC_MULTI_OPERATIONS)->isEnabled(), row.multiEnabled);
        // Even for types 8 and 9, where the repeat box becomes available, it starts unticked and
        // its count stays disabled.
        EXPECT_FALSE(page.Control<QCheckBox>(IDC_MULTI_OPERATIONS)->isChecked());
        EXPECT_FALSE(page.Control(IDC_REPEAT_COUNT)->isEnabled());
        EXPECT_EQ(page.Control(IDC_OLD_PROTOCOL)->isEnabled(), row.oldProtocolEnabled);
        EXPECT_EQ(page.Control<QCheckBox>(IDC_ENCRYPTION)->isChecked(), row.encryptionChecked);
        EXPECT_TRUE(page.Control(IDC_CHIP_VERSION)->isHidden());
    }
    // An operation choice empties the file edit and sets the boxes by the operation table.
    choose(IDC_IC_TYPE, 7);
    setText(IDC_FIRMWARE_FILE, QStringLiteral("/some/file.bin"));
    // Index 0 is already current, so only the emitted activated() brings the change in the option
    // boxes.
    choose(IDC_OPERATION, 0);
    EXPECT_TRUE(text(IDC_FIRMWARE_FILE).isEmpty());
    EXPECT_FALSE(page.Control(IDC_OLD_PROTOCOL)->isEnabled());
    // The KR3x04 shows the chip-version controls.
    choose(IDC_IC_TYPE, 2);
    EXPECT_FALSE(page.Control(IDC_CHIP_VERSION)->isHidden());
    EXPECT_TRUE(shelltest::waitUntil(
        [&] { return text(IDC_CHIP_VERSION) == QStringLiteral("Chip Version: unknown"); }));
}

// Filters are compared character for character, including their uneven spacing, so tidying a
// filter string in the page fails this test.
TEST_F(ToolsPageTest, TheBrowseButtonsAskWithTheirOwnFilters) {
    CToolsDlg& page = open();
    const struct {
        int button;
        const char* filter;
        const char* extension;
        int edit;
    } rows[] = {
        {IDC_BROWSE_HEX, "Hex files(*.hex)|*.hex|All files(*.*)|*.*||", "hex", IDC_HEX_FILE},
        {IDC_BROWSE_BIN, "Bin  files(*.bin)|*.bin|All files(*.*)|*.*||", "bin", IDC_BIN_FILE},
        {IDC_BROWSE_MERGE_A, "Hex files(*.hex)|*.hex|All files (*.*)|*.*||", "hex", IDC_MERGE_FILE_A},
        {IDC_BROWSE_MERGE_B, "Hex files(*.hex)|*.hex|All   files(*.*)|*.*||", "hex", IDC_MERGE_FILE_B},
        {IDC_BROWSE_FIRMWARE, "Binary files(*.bin)|*.bin|Hex files(*.hex)|*.hex||", "bin", IDC_FIRMWARE_FILE},
        {IDC_BROWSE_MAIN_HEX, "Hex files(*.hex)|*.hex|All files (*.*)|*.*||", "hex", IDC_MAIN_HEX_FILE},
        {IDC_BROWSE_BOOT_HEX, "Hex files(*.hex)|*.hex|All files (*.*)|*.*||", "hex", IDC_BOOT_HEX_FILE},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        // Each button is clicked twice, first cancelled and then answered, which makes exactly two
        // requests. The list is emptied per row so that this count holds.
        fileRequests_.clear();
        setText(row.edit, QStringLiteral("before"));
        fileAnswer_ = std::nullopt;
        click(row.button);
        EXPECT_EQ(text(row.edit), QStringLiteral("before")) << "cancel changes nothing";
        // The button's id goes into the path, so a path left in the edit by another row cannot
        // pass for this one's.
        fileAnswer_ = QStringLiteral("/chosen/%1.x").arg(row.button);
        click(row.button);
        EXPECT_EQ(text(row.edit), *fileAnswer_);
        ASSERT_EQ(fileRequests_.size(), 2u);
        const FileDialogRequest& r = fileRequests_.back();
        EXPECT_EQ(r.kind, FileDialogRequest::Kind::Open);
        EXPECT_EQ(r.filter, QString::fromLatin1(row.filter));
        EXPECT_EQ(r.defaultExtension, QString::fromLatin1(row.extension));
        EXPECT_EQ(r.parent, &page);
    }
}

// The count is read up to the first character that is no digit: "3abc" runs three times, while "",
// "abc", "0" and "-3" are refused before anything is written. A count of 1 behaves like a plain
// run, with the flow's own box and no log. From the 3 rows on, one closing box replaces the single
// boxes and a log is written.
TEST_F(ToolsPageTest, TheCountIsItsLeadingDecimalIntegerAndARepeatedRunLogs) {
    OpenBoard();
    CToolsDlg& page = open(8);
    const QString firmware = file("fw.bin", countingBytes(32));
    const struct {
        const char* count;
        std::vector<std::string> boxes;
        int runs;  // chip writes of the image
        bool log;
    } rows[] = {
        {"", {"Operation times must >0!|Warning"}, 0, false},
        {"0", {"Operation times must >0!|Warning"}, 0, false},
        {"-3", {"Operation times must >0!|Warning"}, 0, false},
        {"abc", {"Operation times must >0!|Warning"}, 0, false},
        {"1", {"Demo write successful!|information"}, 1, false},
        {"3abc", {"Multi operations finish!|Multi Operation"}, 3, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        // The log and the chip's records are cleared for each row; otherwise an earlier row's file
        // or writes would be counted for this one.
        QFile::remove(TestResultPath(dir_.path()));
        chip_->clearRecords();
        {
            std::lock_guard lock(mutex_);
            boxes_.clear();
        }
        // The operation comes first because choosing it empties the file edit. The path and the
        // count are filled in afterwards.
        choose(IDC_OPERATION, 0);
        setText(IDC_FIRMWARE_FILE, firmware);
        repeat(QString::fromLatin1(row.count));
        click(IDC_START);
        ASSERT_TRUE(idle());
        // The closing box can arrive after the worker has gone idle, so the expected number is
        // awaited before the exact comparison.
        ASSERT_TRUE(shelltest::waitUntil([&] { return boxes().size() >= row.boxes.size(); }));
        EXPECT_EQ(boxes(), row.boxes);
        int writes = 0;
        for (const auto& t : chip_->transfers()) {
            // Counts pure writes: nothing read back, more than one byte, and a first byte of 0.
            // Each run of the flow adds one, so "3abc" must give 3.
            writes += t.readLength == 0 && t.written.size() > 1 && t.written[0] == 0 ? 1 : 0;
        }
        EXPECT_EQ(writes, row.runs);
        EXPECT_EQ(QFileInfo::exists(TestResultPath(dir_.path())), row.log);
        if (row.log) {
            // The log is compared byte for byte with a stored sample, so line ends count as well.
            EXPECT_EQ(readFile(TestResultPath(dir_.path())),
                      readFile(QStringLiteral(TOOLS_FIXTURES "/TestResult-3.txt")));
            // The count back in its edit, and "Open Result" enabled once the run's box was answered.
            EXPECT_EQ(text(IDC_REPEAT_COUNT), QStringLiteral("3"));
            EXPECT_TRUE(shelltest::waitUntil([&] { return page.Control(IDC_OPEN_RESULT)->isEnabled(); }));
        }
    }
}

TEST_F(ToolsPageTest, StartRunsTheFileStageOnlyForOperationsThatLoadAFile) {
    // Recorders take the place of these two operations, so the test sees which code was posted and
    // how long the image was, without a chip.
    record(TOOL_OP_KR3x04_DOWNLOAD);
    record(TOOL_OP_KR3x04_READ_FLASH);
    CToolsDlg& page = open(2);
    // A file over 64 KB: the message, an empty image, and the operation still runs.
    setText(IDC_FIRMWARE_FILE, file("big.bin", countingBytes(65537)));
    click(IDC_START);
    ASSERT_TRUE(idle());
    EXPECT_EQ(boxes(), (std::vector<std::string>{"The max file size is 64K!|error"}));
    // "Read flash" reads no file: a missing one says nothing, and the image stays as it is.
    setText(IDC_FIRMWARE_FILE, file("small.bin", countingBytes(10)));
    click(IDC_START);
    ASSERT_TRUE(idle());
    EXPECT_EQ(page.Image().length, 10u);
    choose(IDC_OPERATION, 1);
    // The path is set after the operation, whose choice empties the edit.
    setText(IDC_FIRMWARE_FILE, dir_.filePath("missing.bin"));
    click(IDC_START);
    ASSERT_TRUE(idle());
    EXPECT_EQ(boxes().size(), 1u);
    EXPECT_EQ(page.Image().length, 10u);
    using Run = std::pair<unsigned, std::uint32_t>;
    // The file of 65,537 bytes is one over 65,536, so its run sees length 0. The 10-byte file
    // gives 10, and "Read flash" sees the same 10 because it loaded nothing.
    EXPECT_EQ(ran(), (std::vector<Run>{{TOOL_OP_KR3x04_DOWNLOAD, 0u},
                                       {TOOL_OP_KR3x04_DOWNLOAD, 10u},
                                       {TOOL_OP_KR3x04_READ_FLASH, 10u}}));
    // The bridge button posts its own code.
    record(TOOL_OP_BRIDGE_FW_UPDATE);
    click(IDC_UPDATE_BRIDGE_FW);
    ASSERT_TRUE(idle());
    EXPECT_EQ(ran().back().first, static_cast<unsigned>(TOOL_OP_BRIDGE_FW_UPDATE));
}

// Closing the page has to stop a running flow quickly, whether it is blocked in a bridge transfer
// or in a timed wait. Afterwards the link settings must be as they were before the flow, and the
// link gate free again.
TEST_F(ToolsPageTest, ClosingThePageDuringAFlowReturnsWithinOneBridgeTryAndRestoresTheLink) {
    HB_Timings timings;
    Hidbridge_GetTimings(&timings);
    const auto oneTry = std::chrono::milliseconds(timings.replyWaitMs);
    for (const bool inTransfer : {false, true}) {
        SCOPED_TRACE(inTransfer ? "in a bridge try" : "in a wait");
        // The first and last values are the interface and SPI mode that must be found again after
        // the page has closed.
        OpenBoard({1, 3, 2});
        if (inTransfer) {
            // The two cases stall the flow in different places: a dropped transfer leaves it
            // waiting for a reply, and a clock that stops advancing leaves it in a wait.
            board()->faults().add(sim::Fault::drop(0x21, -1));
        } else {
            clock_.setAutoAdvance(false);
        }
        CToolsDlg& page = open(9);
        setText(IDC_FIRMWARE_FILE, file("fw.bin", countingBytes(16)));
        click(IDC_START);
        // Only once this status text appears is the flow known to be running. Closing any earlier
        // could pass without interrupting anything.
        ASSERT_TRUE(shelltest::waitUntil([&] { return text(IDC_STATUS) == QStringLiteral("Pass 1"); }));
        (void)page;
        // Real time is measured here, because the simulated clock stands still in one of the
        // cases.
        const auto start = std::chrono::steady_clock::now();
        page_.reset();
        const auto took = std::chrono::steady_clock::now() - start;
        // Both stalls are undone before the checks, so the next round starts with a running clock
        // and no faults.
        clock_.setAutoAdvance(true);
        board()->faults().clear();
        // The page may use up one reply wait plus 400 ms of slack: a wait of 500 ms, say, would
        // allow just under 900 ms.
        EXPECT_LT(took, oneTry + 400ms);
        EXPECT_EQ(board()->settings().interface, 1);
        EXPECT_EQ(board()->settings().slaveAddress, 0x70);
        EXPECT_EQ(board()->settings().spiMode, 2);
        bool free = false;
        // The gate is tried from a second thread, and join() makes the result ready to read. Only
        // the bool outlives the statement, not the hold itself.
        std::thread([&] { free = static_cast<bool>(TheLinkGate().Take(10ms)); }).join();
        EXPECT_TRUE(free) << "the hold went with the flow";
    }
}

TEST_F(ToolsPageTest, ClosingThePageWithAFlowsBoxOnShowLeavesNoBox) {
    OpenBoard();
    int open = 0;
    bool withdrawn = false;
    // Plays a modal box: it blocks in its own event loop until the request is cancelled. The
    // counter shows whether the box is still up.
    boxAnswer_ = [&](const MessageBoxRequest& r) {
        ++open;
        QEventLoop loop;
        // The quit is queued because cancellation may come from another thread, or before exec()
        // has begun, when a direct quit() would be lost. Declared after the loop, the callback is
        // destroyed first and cannot reach a dead loop.
        std::stop_callback close(r.cancel,
                                 [&loop] { QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection); });
        // The operator closes the page (the main window goes) while the box is open.
        QTimer::singleShot(0, [this] { page_.reset(); });
        // The timer fires inside this loop and destroys the page. That has to cancel the request,
        // or the loop would never end.
        loop.exec();
        withdrawn = r.cancel.stop_requested();
        --open;
        // A withdrawn box has no answer, and NoButton tells the flow so.
        return QMessageBox::NoButton;
    };
    // The local counter named open hides the fixture's method, hence the explicit this.
    this->open(9);
    choose(IDC_OPERATION, 1);
    click(IDC_START);
    // Both conditions matter: the page is gone, and the box handler, which refers to locals of
    // this test, has returned.
    ASSERT_TRUE(shelltest::waitUntil([&] { return page_ == nullptr && open == 0; }));
    EXPECT_TRUE(withdrawn);
    // The single entry shows that the flow put up no further box after its question was withdrawn.
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Keep going?|Tool Dlg"}));
}

TEST_F(ToolsPageTest, EnterAndEscapeStayOnThePage) {
    QWidget parent;
    // Qt passes a key press that a widget ignores on to its parent, so this filter sees just the
    // keys the page lets through. Returning false leaves the event's course unchanged.
    struct KeyCatcher : QObject {
        std::vector<int> keys;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) {
                keys.push_back(static_cast<QKeyEvent*>(e)->key());
            }
            return false;
        }
    } catcher;
    parent.installEventFilter(&catcher);
    page_ = std::make_unique<CToolsDlg>(registry_);
    page_->Create(134, &parent);
    // F5 is the counter-check: it must reach the parent, which proves that the other three were
    // stopped by the page and not lost on the way.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_F5}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(page_->Control(IDC_FIRMWARE_FILE), &press);
    }
    EXPECT_EQ(catcher.keys, (std::vector<int>{Qt::Key_F5}));
    // The parent is a local and would delete the page as its child. Releasing page_ first prevents
    // a second deletion in TearDown.
    page_.reset();
}

TEST_F(ToolsPageTest, OpenResultOpensTheLogOrSaysItIsMissing) {
    open();
    UrlCatcher urls;
    // File URLs now go to the catcher's slot, so no desktop program starts.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls, "open");
    const QString path = TestResultPath(dir_.path());
    click(IDC_OPEN_RESULT);  // hidden and disabled: the handler is reached directly
    page_->OnOpenResult();
    // One box for two attempts: the click on the disabled button added none.
    EXPECT_EQ(boxes(),
              (std::vector<std::string>{"Result file " + path.toStdString() + " not exist!|OpenFile"}));
    writeFile(path, "1/2\r\n");
    page_->OnOpenResult();
    // The handler is registered for the whole process and points at a local object, so it is
    // removed before that object goes.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(urls.urls, (QList<QUrl>{QUrl::fromLocalFile(path)}));

    // A desktop with no program for it: said in a box, not only on standard error.
    const DesktopOpener previous = SetDesktopOpener([](const QUrl&) { return false; });
    // The log still exists, so this call gets past the missing-file check and fails only at the
    // opener.
    page_->OnOpenResult();
    SetDesktopOpener(previous);
    EXPECT_EQ(boxes(), (std::vector<std::string>{
                           "Result file " + path.toStdString() + " not exist!|OpenFile",
                           "Result file " + path.toStdString() +
                               " could not be opened: the desktop has no program that opened it.|Tactilab"}));
}

// The delay edits are read like the repeat count, up to the first non-digit: "25x" sets 25.
// Without a device, reading a delay puts 0 in the edit.
TEST_F(ToolsPageTest, TheTimingButtonsSetAndGetTheBridgesDelaysWhenTheLinkIsFree) {
    CToolsDlg& page = open();
    setText(IDC_BYTE_DELAY, QStringLiteral("7"));
    page.OnGetByteDelay();
    EXPECT_EQ(text(IDC_BYTE_DELAY), QStringLiteral("0")) << "no device";
    OpenBoard();
    setText(IDC_BYTE_DELAY, QStringLiteral("25x"));
    page.OnSetByteDelay();
    setText(IDC_WR_INTERVAL, QStringLiteral("300"));
    page.OnSetWrInterval();
    EXPECT_EQ(board()->settings().i2cByteDelay, 25);
    EXPECT_EQ(board()->settings().i2cWriteReadDelay, 300);
    // Emptied so that the values checked next can only have come from the bridge.
    setText(IDC_BYTE_DELAY, QString());
    setText(IDC_WR_INTERVAL, QString());
    page.OnGetByteDelay();
    page.OnGetWrInterval();
    EXPECT_EQ(text(IDC_BYTE_DELAY), QStringLiteral("25"));
    EXPECT_EQ(text(IDC_WR_INTERVAL), QStringLiteral("300"));
    // While a flow holds the link the buttons leave the bridge alone.
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    // A second thread plays the flow: it takes the link, reports that through held, and keeps it
    // until release is set. The button is pressed in between, so its 9 must not arrive and the
    // bridge keeps 25.
    std::thread flow([&] {
        LinkHold hold = TheLinkGate().Hold(1s);
        held = true;
        while (!release) {
            std::this_thread::sleep_for(1ms);
        }
    });
    ASSERT_TRUE(testsupport::waitFor([&] { return held.load(); }, 5s));
    setText(IDC_BYTE_DELAY, QStringLiteral("9"));
    page.OnSetByteDelay();
    release = true;
    flow.join();
    EXPECT_EQ(board()->settings().i2cByteDelay, 25);
}

// ---- The firmware file tools ---------------------------------------------------------------------

TEST_F(ToolsPageTest, TheFileToolButtonsRunTheirToolsWithThePagesBoxes) {
    // The path is a setting for the whole process, so the test empties it again at its end.
    SetRomflatPath(QStringLiteral(ROMFLAT_PATH));
    CToolsDlg& page = open();
    const QString hex = file("fw.hex", intelHex(countingBytes(40)));
    const QString bad = file("bad.hex", "not a HEX file\r\n");
    const QString bin = file("plain.bin", countingBytes(100));
    const QString a = file("A.hex", ":0200000012345A\r\n:00000001FF\r\n");
    const QString b = file("B.hex", ":03000000020400F7\r\n:0480000005060708E2\r\n:00000001FF\r\n");
    // The checksum is an XOR over all bytes: 01 ^ 02 ^ 03 is 00, and the two 5A cancel each other,
    // which gives the 0x00 expected below.
    const QString zero = file("zero.bin", QByteArray::fromHex("0102035A5A"));
    // Some output names are derived from the input: fw.hex becomes fw.BIN, and merging into A.hex
    // writes NewA.hex. The others use the path answered in the save dialog. A successful main and
    // boot merge shows no box at all.
    const struct {
        const char* name;
        std::vector<std::pair<int, QString>> edits;
        int button;
        std::vector<std::string> boxes;
        const char* output;  // a file the tool writes, or nullptr
    } rows[] = {
        {"Hex-->Bin",
         {{IDC_HEX_FILE, hex}, {IDC_BIN_FILE, "before"}},
         IDC_HEX_TO_BIN,
         {"hex to bin OK!|OK"},
         "fw.BIN"},
        {"Hex-->Bin without a file",
         {{IDC_HEX_FILE, ""}, {IDC_BIN_FILE, "before"}},
         IDC_HEX_TO_BIN,
         {"File does not exist!|Error"},
         nullptr},
        {"Hex-->Bin of no HEX",
         {{IDC_HEX_FILE, bad}, {IDC_BIN_FILE, "before"}},
         IDC_HEX_TO_BIN,
         {"hex to bin Error!|Error"},
         nullptr},
        {"Encryption",
         {{IDC_BIN_FILE, bin}},
         IDC_SCRAMBLE,
         {"Completed, to save data?|Information"},
         "saved.bin"},
        {"Encryption without a file",
         {{IDC_BIN_FILE, ""}},
         IDC_SCRAMBLE,
         {"File does not exist!|Error"},
         nullptr},
        {"HEX merge",
         {{IDC_MERGE_FILE_A, a}, {IDC_MERGE_FILE_B, b}},
         IDC_MERGE,
         {"The success of the merger document!|OK"},
         "NewA.hex"},
        {"main and boot merge",
         {{IDC_MAIN_HEX_FILE, hex}, {IDC_BOOT_HEX_FILE, hex}},
         IDC_MERGE_MAIN_BOOT,
         {},
         "saved.bin"},
        {"main and boot merge without a file",
         {{IDC_MAIN_HEX_FILE, ""}, {IDC_BOOT_HEX_FILE, hex}},
         IDC_MERGE_MAIN_BOOT,
         {"Please input file!|Tools"},
         nullptr},
        {"Checksum", {{IDC_FIRMWARE_FILE, zero}}, IDC_CHECKSUM, {"File Checksum: 0x00|Checksum"}, nullptr},
        {"Checksum without a file",
         {{IDC_FIRMWARE_FILE, ""}},
         IDC_CHECKSUM,
         {"Please input a file!|Warning"},
         nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Several rows write the same names, so the old outputs are removed and a file found later
        // was written by this row.
        QFile::remove(dir_.filePath("saved.bin"));
        QFile::remove(dir_.filePath("fw.BIN"));
        {
            std::lock_guard lock(mutex_);
            boxes_.clear();
        }
        fileRequests_.clear();
        boxAnswer_ = [](const MessageBoxRequest&) { return QMessageBox::Yes; };
        fileAnswer_ = dir_.filePath("saved.bin");
        for (const auto& [id, value] : row.edits) {
            setText(id, value);
        }
        click(row.button);
        // There is no wait here: these tools run inside the click, and their boxes are recorded
        // when it returns.
        EXPECT_EQ(boxes(), row.boxes);
        if (row.output != nullptr) {
            EXPECT_TRUE(QFileInfo(dir_.filePath(QString::fromLatin1(row.output))).isFile());
        }
        if (row.button == IDC_HEX_TO_BIN) {
            // A successful conversion puts the new file's path in the edit, and a failed one
            // leaves the old text there.
            EXPECT_EQ(text(IDC_BIN_FILE), row.output ? dir_.filePath("fw.BIN") : QStringLiteral("before"));
        }
        // Only tools that ask where to save reach these checks. The Hex-->Bin and checksum rows
        // make no request.
        if (!fileRequests_.empty()) {
            const FileDialogRequest& r = fileRequests_.back();
            EXPECT_EQ(r.kind, FileDialogRequest::Kind::Save);
            EXPECT_EQ(r.filter, QStringLiteral("Binary files (*.bin)|*.bin||"));
            EXPECT_EQ(r.defaultExtension, QStringLiteral("bin"));
            EXPECT_TRUE(r.overwritePrompt);
            EXPECT_EQ(r.parent, &page);
        }
    }
    // The five bytes of zero.bin are still loaded, although the last row pressed Checksum with an
    // empty edit: a refused load keeps the former image.
    EXPECT_EQ(page.Image().length, 5u) << "Checksum loaded the file as the page's image";
    SetRomflatPath(QString());
}

// With the encryption box ticked, a binary and a HEX file holding the same 9000 bytes must load as
// the same scrambled image. The checksum is taken over the scrambled bytes, not those in the file.
TEST_F(ToolsPageTest, EncryptionTickedLoadsTheScrambledImage) {
    SetRomflatPath(QStringLiteral(ROMFLAT_PATH));
    CToolsDlg& page = open();
    // setChecked() works although this box is disabled for the chip type chosen at the start.
    page.Control<QCheckBox>(IDC_ENCRYPTION)->setChecked(true);
    QByteArray expected = countingBytes(9000);
    // The expected bytes come from the same scrambler function, applied in place. The test
    // therefore checks how the page loads and uses it, not the scrambling itself.
    ScrambleImage(std::span(reinterpret_cast<std::uint8_t*>(expected.data()), 9000), chip::kScramblerSeed);
    const struct {
        const char* name;
        QString path;
        std::vector<std::string> boxes;
        std::uint32_t length;
    } rows[] = {
        {"a binary", file("fw.bin", countingBytes(9000)), {"File Checksum: 0x%1|Checksum"}, 9000},
        {"a HEX file", file("fw.hex", intelHex(countingBytes(9000))), {"File Checksum: 0x%1|Checksum"}, 9000},
        {"65,537 bytes",
         file("big.bin", countingBytes(65537)),
         {"The file size is too large!|Error", "Encrypted file failed.|Error"},
         9000},
    };
    const QString sum = QString::asprintf(
        "%02x", XorChecksum(std::span(reinterpret_cast<const std::uint8_t*>(expected.constData()), 9000)));
    // The order of the rows matters: the last file is refused, and its expected length of 9000 is
    // the image left by the row before.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        {
            std::lock_guard lock(mutex_);
            boxes_.clear();
        }
        setText(IDC_FIRMWARE_FILE, row.path);
        click(IDC_CHECKSUM);
        std::vector<std::string> want;
        for (const std::string& box : row.boxes) {
            // Only the checksum text has a %1 to fill. The error texts have no marker, and arg()
            // leaves them as they are.
            want.push_back(QString::fromStdString(box).arg(sum).toStdString());
        }
        EXPECT_EQ(boxes(), want);
        // The length is asserted first because the next line reads 9000 bytes from the image.
        ASSERT_EQ(page.Image().length, row.length);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(page.Image().data.data()), 9000), expected);
    }
    // Loading a HEX file or scrambling must leave no intermediate file in the folder. entryList()
    // sorts by name, so the list can be compared directly.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), (QStringList{"big.bin", "fw.bin", "fw.hex"}))
        << "nothing appears beside the files";
    SetRomflatPath(QString());
}

}  // namespace
}  // namespace toolstest

#include "test_tools_page.moc"

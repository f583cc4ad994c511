/*
 * Runs the tools page: builds its controls from a template, keeps them laid out in four quarters,
 * and turns the operator's choices into jobs for the worker. OnInitDialog builds and connects the
 * controls, applies the stored chip type and only then starts the worker, so flows asked for
 * earlier are held back and posted at that point. A chip type fills the operation list and sets
 * the option boxes; Start reads these choices, loads the image if the operation needs one and
 * posts the operation's code. The bridge timing buttons bypass the worker and call the board
 * directly while they hold the link gate.
 */
#include "tools/CToolsDlg.h"

#include "chip/ChipConstants.h"
#include "core/LinkGate.h"
#include "core/ProfileKeys.h"
#include "hidbridge.h"
#include "shell/CommTable.h"
#include "shell/DesktopOpen.h"
#include "shell/FileDialog.h"
#include "shell/MessageBox.h"
#include "tools/ChipSelection.h"
#include "tools/ToolText.h"
#include "tools/ToolsDlgTemplate.h"
#include "tools/filetools/ScrambleFile.h"
#include "tools/runtime/RunLog.h"
#include "tools/tabs/CToolsTabCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QSignalBlocker>

using namespace toolsdlg;

namespace {

// Indexes into the chip type list, compared with the combo box's current index. A change in the
// order of ChipTypeTexts has to be matched here.
constexpr int kIcKR4x01 = 8;
constexpr int kIcKR3674 = 9;
constexpr const char* kChipVersions[] = {"A", "B", "C", "D", "E"};
// The tab items, in the tab control's page order.
constexpr const char* kTabTexts[] = {"【FW Config】", "【Calculate Edges】", "【TRI File】"};

// Gives the page position of a quarter's top left corner, using integer halves: a page of 801 by
// 601 puts the bottom right quarter at 400, 300. paintEvent halves the same way, so the cross runs
// through these corners.
QPoint quarterOrigin(Quarter quarter, const QSize& size) {
    const int cx = size.width() / 2;
    const int cy = size.height() / 2;
    switch (quarter) {
        case Quarter::TopLeft:
            return {0, 0};
        case Quarter::TopRight:
            return {cx, 0};
        case Quarter::BottomLeft:
            return {0, cy};
        case Quarter::BottomRight:
            return {cx, cy};
    }
    // Reached only by a value outside the enumerators; it is treated like the top left quarter.
    return {0, 0};
}

}  // namespace

// Members are initialised in the order of their declaration in the class. The worker comes last
// there because it is given the reporter and the flow registry, which must be set by then.
CToolsDlg::CToolsDlg(const FlowRegistry& flows)
    : m_Image(std::make_unique<ImageBuffer>()),
      m_nScrambleSeed(chip::kScramblerSeed),
      m_pTabCtrl(new CToolsTabCtrl(this)),
      m_reporter(*this),
      m_flows(flows),
      m_chipVersion(*this),
      m_pWorker(std::make_unique<ToolWorker>(m_reporter, m_flows)) {
    // The tab control exists before BuildControls gives it a place, so it starts out hidden.
    m_pTabCtrl->hide();
}

CToolsDlg::~CToolsDlg() {
    // The worker answers to this page: it ends (its flow stopped, the link restored, any box of it
    // withdrawn) before anything of the page goes.
    m_pWorker->Stop();
}

void CToolsDlg::BuildControls() {
    resize(kPageWidth, kPageHeight);
    controls::BuildOptions options;
    // Any custom entry of the template is answered with the one tab control made in the
    // constructor, so the template can hold only one such entry.
    options.makeCustom = [this](const ControlDef&) -> QWidget* { return m_pTabCtrl; };
    for (const QuarterTable& quarter : ToolsDlgControls()) {
        for (const controls::BuiltControl& built :
             controls::BuildControls(quarter.controls, this, m_controls, options)) {
            // The rect stays relative to the quarter. LayOut computes from it each time and not
            // from the control's present position, so rounding does not add up over many resizes.
            m_placed.push_back({built.widget, quarter.quarter, built.def->kind, built.rect});
        }
    }
    // An item's position in this box is the chip type index that the rest of the page works with,
    // so the texts go in unsorted and without gaps.
    auto* icType = Control<QComboBox>(IDC_IC_TYPE);
    for (const char* text : ChipTypeTexts()) {
        icType->addItem(QString::fromLatin1(text));
    }
}

void CToolsDlg::ConnectHandlers() {
    // Ties a button's click to a member function. Passing the page as context object ends the
    // connection when the page goes, so no handler runs on a destroyed page.
    const auto onClick = [this](int id, void (CToolsDlg::*handler)()) {
        connect(Control<QAbstractButton>(id), &QAbstractButton::clicked, this,
                [this, handler] { (this->*handler)(); });
    };
    onClick(IDC_BROWSE_HEX, &CToolsDlg::OnBrowseHexFile);
    onClick(IDC_BROWSE_BIN, &CToolsDlg::OnBrowseBinFile);
    onClick(IDC_BROWSE_MERGE_A, &CToolsDlg::OnBrowseMergeFileA);
    onClick(IDC_BROWSE_MERGE_B, &CToolsDlg::OnBrowseMergeFileB);
    onClick(IDC_BROWSE_FIRMWARE, &CToolsDlg::OnBrowseFirmware);
    onClick(IDC_BROWSE_MAIN_HEX, &CToolsDlg::OnBrowseMainHex);
    onClick(IDC_BROWSE_BOOT_HEX, &CToolsDlg::OnBrowseBootHex);
    onClick(IDC_HEX_TO_BIN, &CToolsDlg::OnHexToBin);
    onClick(IDC_SCRAMBLE, &CToolsDlg::OnScramble);
    onClick(IDC_MERGE, &CToolsDlg::MergeHexFiles);
    onClick(IDC_MERGE_MAIN_BOOT, &CToolsDlg::MergeMainBootImage);
    onClick(IDC_CHECKSUM, &CToolsDlg::OnChecksum);
    onClick(IDC_START, &CToolsDlg::OnStart);
    // This is a check box, and clicked is not emitted by setChecked(). Clearing the box in
    // OnIcTypeChange therefore does not run OnMultiOperations.
    onClick(IDC_MULTI_OPERATIONS, &CToolsDlg::OnMultiOperations);
    onClick(IDC_UPDATE_BRIDGE_FW, &CToolsDlg::OnUpdateBridgeFw);
    onClick(IDC_OPEN_RESULT, &CToolsDlg::OnOpenResult);
    onClick(IDC_SET_BYTE_DELAY, &CToolsDlg::OnSetByteDelay);
    onClick(IDC_GET_BYTE_DELAY, &CToolsDlg::OnGetByteDelay);
    onClick(IDC_SET_WR_INTERVAL, &CToolsDlg::OnSetWrInterval);
    onClick(IDC_GET_WR_INTERVAL, &CToolsDlg::OnGetWrInterval);
    onClick(IDC_CHECK_CHIP_VERSION, &CToolsDlg::OnGetChipVersion);
    onClick(IDC_WRITE_CHIP_VERSION, &CToolsDlg::OnSetChipVersion);
    // The operator's choices only: the page's own selections run no handler.
    connect(Control<QComboBox>(IDC_IC_TYPE), &QComboBox::activated, this, [this] { OnIcTypeChange(); });
    connect(Control<QComboBox>(IDC_OPERATION), &QComboBox::activated, this, [this] { OnOperationChange(); });
}

void CToolsDlg::OnInitDialog() {
    BuildControls();
    ConnectHandlers();
    Control(IDC_PROGRESS)->hide();

    // Nothing in the workbench writes the stored chip type; an index outside the list selects none.
    const QSettings profile(QLatin1String(kProfileOrganization), QCoreApplication::applicationName());
    bool ok = false;
    // A missing value reads as 0, and so does one that is not a number. A number outside the list
    // is kept apart from these and ends as -1, no selection.
    int stored = profile.value(QStringLiteral("ToolDlgSet/IC_TypeSel"), 0).toInt(&ok);
    if (!ok) {
        stored = 0;
    }
    {
        auto* icType = Control<QComboBox>(IDC_IC_TYPE);
        const QSignalBlocker quiet(icType);
        icType->setCurrentIndex(stored >= 0 && stored < kChipTypeCount ? stored : -1);
    }
    // Called by hand, because activated is not emitted for a selection made in code. For chip type
    // kIcKR3x04 this already asks for a version check while the worker is not running, so the flow
    // lands in m_deferredFlows.
    OnIcTypeChange();

    auto* versions = Control<QComboBox>(IDC_CHIP_VERSION_LIST);
    for (const char* letter : kChipVersions) {
        versions->addItem(QString::fromLatin1(letter));
    }
    versions->setCurrentIndex(0);

    for (int i = 0; i < static_cast<int>(std::size(kTabTexts)); ++i) {
        m_pTabCtrl->InsertItem(i, QString::fromUtf8(kTabTexts[i]));
    }
    m_pTabCtrl->InitPages();

    m_pWorker->Start();
    // The exchange empties the member before the loop starts. PostPageFlow may append to
    // m_deferredFlows, and this way it cannot change the list being walked.
    for (const FlowSpec* flow : std::exchange(m_deferredFlows, {})) {
        PostPageFlow(*flow);
    }
    LayOut();
}

void CToolsDlg::OnDestroy() {
    // The worker ends first, while the tab pages still exist. The destructor calls Stop() as well,
    // so Stop() has to bear being called twice.
    m_pWorker->Stop();
    m_pTabCtrl->DestroyPages();
}

void CToolsDlg::OnPageActivate() {
    // The bridge's own reader runs on this page (no USB panel access here).
    KV_Win7_Setting(0);
}

// ---- Layout -------------------------------------------------------------------------------------

void CToolsDlg::resizeEvent(QResizeEvent* event) {
    CPageDlg::resizeEvent(event);
    // A resize may arrive before BuildControls has made the controls; the mark serves as the sign
    // that they exist.
    if (Control(IDC_TOOLDLG_MARK) != nullptr) {
        LayOut();
        // The dividing cross moves with the centre, so the whole page is repainted and not just
        // the newly exposed part.
        update();
    }
}

void CToolsDlg::LayOut() {
    const QSize area = size();
    for (const Placed& placed : m_placed) {
        const QPoint origin = quarterOrigin(placed.quarter, area);
        // Only the custom control is stretched. On a page of 1000 by 800 with a template rect
        // starting at 10, 12 it becomes 500 - 20 = 480 wide and 400 - 24 = 376 high; the lower
        // bound of 0 covers a page smaller than the margins.
        if (placed.kind == Kind::Custom) {
            // The tab control fills its quarter, leaving the same margin on every side.
            placed.control->setGeometry(origin.x() + placed.rect.x(), origin.y() + placed.rect.y(),
                                        std::max(0, area.width() / 2 - 2 * placed.rect.x()),
                                        std::max(0, area.height() / 2 - 2 * placed.rect.y()));
        } else {
            // All other controls keep their size and just follow their quarter's corner.
            placed.control->move(origin + placed.rect.topLeft());
        }
    }
    // Has to come after the loop, since the pages are placed inside the tab control's new
    // geometry.
    m_pTabCtrl->LayoutPages();
}

void CToolsDlg::paintEvent(QPaintEvent* event) {
    CPageDlg::paintEvent(event);
    // The cross through the centre that divides the page into its four quarters.
    QPainter painter(this);
    const int cx = width() / 2;
    const int cy = height() / 2;
    painter.drawLine(cx, 0, cx, height());
    painter.drawLine(0, cy, width(), cy);
}

void CToolsDlg::keyPressEvent(QKeyEvent* event) {
    // Neither Enter nor Escape leaves or closes the page.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        // An accepted key event is not passed on to the parent widget, so the surrounding window
        // does not see these keys either.
        event->accept();
        return;
    }
    CPageDlg::keyPressEvent(event);
}

// ---- Chip type and operation ---------------------------------------------------------------------

int CToolsDlg::IcIndex() const {
    // Gives -1 while nothing is selected, so callers check the range before using it as an index.
    return Control<QComboBox>(IDC_IC_TYPE)->currentIndex();
}

int CToolsDlg::OperationIndex() const {
    return Control<QComboBox>(IDC_OPERATION)->currentIndex();
}

void CToolsDlg::SelectOperationQuietly(int index) {
    auto* operations = Control<QComboBox>(IDC_OPERATION);
    // Holds back the box's signals until the function returns, so selecting an entry here looks to
    // the rest of the page as if nothing was chosen.
    const QSignalBlocker quiet(operations);
    operations->setCurrentIndex(index);
}

OptionBoxes CToolsDlg::ReadOptionBoxes() const {
    const auto read = [this](int id) {
        const auto* box = Control<QCheckBox>(id);
        return OptionBox{box->isEnabled(), box->isChecked()};
    };
    // The values are matched by position, so this order has to follow the order of the members in
    // OptionBoxes.
    return {read(IDC_ENCRYPTION), read(IDC_MAIN_MEMORY), read(IDC_OLD_PROTOCOL), read(IDC_POWERON_BOOT)};
}

void CToolsDlg::WriteOptionBoxes(const OptionBoxes& boxes) {
    const auto write = [this](int id, const OptionBox& state) {
        auto* box = Control<QCheckBox>(id);
        box->setEnabled(state.enabled);
        box->setChecked(state.checked);
    };
    write(IDC_ENCRYPTION, boxes.encryption);
    write(IDC_MAIN_MEMORY, boxes.mainMemory);
    write(IDC_OLD_PROTOCOL, boxes.oldProtocol);
    write(IDC_POWERON_BOOT, boxes.powerOnBoot);
}

// Collects plain values, so that a flow can work with them without touching widgets, which Qt
// allows only on the GUI thread. Delays and the repeat count are passed on as typed, without
// conversion or range check.
OptionSnapshot CToolsDlg::ReadOptionSnapshot() const {
    OptionSnapshot snapshot;
    snapshot.encryption = Control<QCheckBox>(IDC_ENCRYPTION)->isChecked();
    snapshot.mainMemory = Control<QCheckBox>(IDC_MAIN_MEMORY)->isChecked();
    snapshot.oldProtocol = Control<QCheckBox>(IDC_OLD_PROTOCOL)->isChecked();
    snapshot.powerOnBoot = Control<QCheckBox>(IDC_POWERON_BOOT)->isChecked();
    snapshot.operationIndex = OperationIndex();
    snapshot.upgradeDelay = Control<QLineEdit>(IDC_UPGRADE_DELAY)->text();
    snapshot.eraseDelay = Control<QLineEdit>(IDC_ERASE_DELAY)->text();
    snapshot.firmwarePath = Control<QLineEdit>(IDC_FIRMWARE_FILE)->text();
    snapshot.multiOperations = Control<QCheckBox>(IDC_MULTI_OPERATIONS)->isChecked();
    snapshot.repeatCount = Control<QLineEdit>(IDC_REPEAT_COUNT)->text();
    return snapshot;
}

void CToolsDlg::OnIcTypeChange() {
    auto* multi = Control<QCheckBox>(IDC_MULTI_OPERATIONS);
    auto* count = Control<QLineEdit>(IDC_REPEAT_COUNT);
    // Everything that depends on the chip type is reset before the index is checked. An invalid
    // index then leaves an empty operation list, no firmware path and the repeat controls
    // disabled.
    multi->setEnabled(false);
    count->setEnabled(false);
    Control(IDC_OPEN_RESULT)->setEnabled(false);
    count->clear();
    multi->setChecked(false);
    Control<QComboBox>(IDC_OPERATION)->clear();
    Control<QLineEdit>(IDC_FIRMWARE_FILE)->clear();

    const int ic = IcIndex();
    if (ic < 0 || ic >= kChipTypeCount) {
        return;
    }
    ShowChipVersionControls(ic == kIcKR3x04 ? 1 : 0);
    if (ic == kIcKR3x04) {
        // Only posts the check and returns at once to filling the list; the version is not known
        // yet in the lines below.
        OnGetChipVersion();
    }
    auto* operations = Control<QComboBox>(IDC_OPERATION);
    {
        // Adding the first item to an empty combo box selects it and emits change signals, which
        // are held back here.
        const QSignalBlocker quiet(operations);
        for (const OperationChoice& choice : ChipOperations(ic)) {
            operations->addItem(QString::fromLatin1(choice.text));
        }
    }
    // The first operation is selected without its own handling: the chip type's table sets the boxes.
    SelectOperationQuietly(0);
    // The present state goes in and the changed state is written back, so a box that the chip
    // type's rule leaves alone keeps its setting.
    OptionBoxes boxes = ReadOptionBoxes();
    ApplyChipTypeChange(ic, boxes);
    WriteOptionBoxes(boxes);
    // Only these two chip types may repeat an operation. The count field stays disabled until the
    // box is ticked, which OnMultiOperations handles.
    if (ic == kIcKR4x01 || ic == kIcKR3674) {
        multi->setEnabled(true);
    }
}

void CToolsDlg::OnOperationChange() {
    // A file chosen for the previous operation must not be carried over to the new one, so the
    // operator has to pick again.
    Control<QLineEdit>(IDC_FIRMWARE_FILE)->clear();
    OptionBoxes boxes = ReadOptionBoxes();
    ApplyOperationChange(IcIndex(), OperationIndex(), boxes);
    WriteOptionBoxes(boxes);
}

void CToolsDlg::OnMultiOperations() {
    // The count can be edited only while repeating is on; its text is kept when the box is
    // unticked.
    Control(IDC_REPEAT_COUNT)->setEnabled(Control<QCheckBox>(IDC_MULTI_OPERATIONS)->isChecked());
    Control(IDC_OPEN_RESULT)->setEnabled(false);
}

// ---- Start and the worker ------------------------------------------------------------------------

FileStageResult CToolsDlg::LoadImageFile(const QString& emptyPathText) {
    FileStageRequest request;
    request.path = Control<QLineEdit>(IDC_FIRMWARE_FILE)->text();
    request.encrypt = Control<QCheckBox>(IDC_ENCRYPTION)->isChecked();
    request.emptyPathText = emptyPathText;
    // The file stage reaches the page only through these hooks: one shows its messages with the
    // page as parent, the other scrambles with the page's seed. They capture this, so they must
    // not outlive the page.
    FileStageHooks hooks;
    hooks.message = [this](const QString& text, const QString& caption, QMessageBox::Icon icon) {
        ShowMessageBox(this, text, caption, icon);
    };
    hooks.scramble = [this](const QString& binaryPath) {
        return ScrambledImageOf(binaryPath, m_nScrambleSeed, Prompts());
    };
    // The leading colons select the free function; without them the name would find this member
    // function.
    return ::LoadImageFile(request, *m_Image, hooks);
}

void CToolsDlg::OnStart() {
    const int ic = IcIndex();
    const int op = OperationIndex();
    Control(IDC_OPEN_RESULT)->setEnabled(false);
    // The repeat count is checked before the file is read, so a bad count leaves the image as it
    // was.
    if (Control<QCheckBox>(IDC_MULTI_OPERATIONS)->isChecked() &&
        LeadingDecimal(Control<QLineEdit>(IDC_REPEAT_COUNT)->text()) <= 0) {
        ShowMessageBox(this, QStringLiteral("Operation times must >0!"), QStringLiteral("Warning"),
                       QMessageBox::Warning);
        return;
    }
    // A repeated run opens its own log when it begins on the worker: a run still writing the log
    // keeps it.
    const std::optional<OperationChoice> choice = LookUpOperation(ic, op);
    const bool chipChosen = ic >= 0 && ic < kChipTypeCount;
    // The load is skipped only when a known operation says that it needs no file. With a chip
    // chosen but no matching operation the file is still loaded, while nothing is posted
    // afterwards.
    if (chipChosen && !(choice && !choice->loadsFile)) {
        // Only Stopped ends the start; any other result goes on to the posting below with the
        // image as it then stands.
        if (LoadImageFile(QStringLiteral("Please input file")) == FileStageResult::Stopped) {
            return;
        }
    }
    if (choice) {
        PostToolOperation(choice->code);
    }
}

bool CToolsDlg::PostToolOperation(unsigned code) {
    // The current directory is read at the moment of posting, so the job is given the one in force
    // when the button was pressed.
    return m_pWorker->Post(code, *m_Image, QDir::currentPath());
}

void CToolsDlg::PostPageFlow(const FlowSpec& flow) {
    if (!m_pWorker->Started()) {
        // Just the address is kept, so the flow object has to live until OnInitDialog posts it. It
        // then goes out with the image as it is at that time, not as it was when the flow was
        // asked for.
        m_deferredFlows.push_back(&flow);
        return;
    }
    m_pWorker->PostFlow(flow, *m_Image, QDir::currentPath());
}

void CToolsDlg::OnUpdateBridgeFw() {
    // Needs neither a chip type nor a file; the image goes along unchanged, whatever it holds.
    PostToolOperation(TOOL_OP_BRIDGE_FW_UPDATE);
}

void CToolsDlg::OnOpenResult() {
    // The path is built from the directory current now. If that has changed since the run was
    // posted, the file is looked for in the new place.
    const QString path = TestResultPath(QDir::currentPath());
    if (!QFileInfo::exists(path)) {
        ShowMessageBox(this, QStringLiteral("Result file %1 not exist!").arg(path),
                       QStringLiteral("OpenFile"), QMessageBox::NoIcon);
        return;
    }
    OpenFileOnDesktop(this, path, QStringLiteral("Result file"));
}

// ---- The bridge's timing ---------------------------------------------------------------------

namespace {

// The board the timing buttons talk to: the current protocol object's, when it has one. The
// buttons keep off the link while a flow holds it.
template <class Call>
void withBoard(Call call) {
    // With no protocol object or a zero device handle the call is left out silently, so callers
    // must set up their results beforehand.
    const CComm* comm = CurrentComm();
    if (comm == nullptr || comm->m_hDevice == 0) {
        return;
    }
    // The lease lives until the end of the if statement and thus covers the whole call. When the
    // gate does not grant it, nothing is sent and the click has no effect.
    if (const GateLease lease = TheLinkGate().Take()) {
        call(comm->m_hDevice);
    }
}

}  // namespace

void CToolsDlg::OnSetByteDelay() {
    const QString text = Control<QLineEdit>(IDC_BYTE_DELAY)->text();
    if (text.isEmpty()) {
        return;
    }
    const int value = LeadingDecimal(text);
    withBoard([value](std::uint32_t device) {
        // Only the low byte is sent, so an entry of 300 goes out as 44.
        KV_Set_IIC_ByteDelay(device, static_cast<std::uint8_t>(value & 0xFF));
    });
}

void CToolsDlg::OnGetByteDelay() {
    // Stays 0 when withBoard makes no call, and the field then shows 0.
    std::uint8_t delay = 0;
    withBoard([&delay](std::uint32_t device) { KV_Get_IIC_ByteDelay(device, &delay); });
    Control<QLineEdit>(IDC_BYTE_DELAY)->setText(QString::number(delay));
}

void CToolsDlg::OnSetWrInterval() {
    const QString text = Control<QLineEdit>(IDC_WR_INTERVAL)->text();
    if (text.isEmpty()) {
        return;
    }
    const int value = LeadingDecimal(text);
    withBoard([value](std::uint32_t device) {
        // The interval has 16 bits, against 8 for the byte delay: 65535 is the largest value that
        // goes out as typed, and 70000 becomes 4464.
        KV_Set_IIC_WR_Delay(device, static_cast<std::uint16_t>(value & 0xFFFF));
    });
}

void CToolsDlg::OnGetWrInterval() {
    std::uint16_t interval = 0;
    withBoard([&interval](std::uint32_t device) { KV_Get_IIC_WR_Delay(device, &interval); });
    Control<QLineEdit>(IDC_WR_INTERVAL)->setText(QString::number(interval));
}

// ---- Browse buttons ------------------------------------------------------------------------------

void CToolsDlg::Browse(int editId, const QString& filter, const QString& defaultExtension) {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.parent = this;
    request.filter = filter;
    request.defaultExtension = defaultExtension;
    request.overwritePrompt = true;
    // Without a chosen path the edit keeps its former text.
    if (const std::optional<QString> path = ShowFileDialog(request)) {
        Control<QLineEdit>(editId)->setText(*path);
    }
}

void CToolsDlg::OnBrowseHexFile() {
    // The filter is a row of description and pattern pairs separated by bars, with a double bar
    // closing the list.
    Browse(IDC_HEX_FILE, QStringLiteral("Hex files(*.hex)|*.hex|All files(*.*)|*.*||"),
           QStringLiteral("hex"));
}

void CToolsDlg::OnBrowseBinFile() {
    Browse(IDC_BIN_FILE, QStringLiteral("Bin  files(*.bin)|*.bin|All files(*.*)|*.*||"),
           QStringLiteral("bin"));
}

void CToolsDlg::OnBrowseMergeFileA() {
    Browse(IDC_MERGE_FILE_A, QStringLiteral("Hex files(*.hex)|*.hex|All files (*.*)|*.*||"),
           QStringLiteral("hex"));
}

void CToolsDlg::OnBrowseMergeFileB() {
    Browse(IDC_MERGE_FILE_B, QStringLiteral("Hex files(*.hex)|*.hex|All   files(*.*)|*.*||"),
           QStringLiteral("hex"));
}

void CToolsDlg::OnBrowseFirmware() {
    // Unlike the other filters this one has no entry for all files; it offers binary and hex
    // files, with binary first.
    Browse(IDC_FIRMWARE_FILE, QStringLiteral("Binary files(*.bin)|*.bin|Hex files(*.hex)|*.hex||"),
           QStringLiteral("bin"));
}

void CToolsDlg::OnBrowseMainHex() {
    Browse(IDC_MAIN_HEX_FILE, QStringLiteral("Hex files(*.hex)|*.hex|All files (*.*)|*.*||"),
           QStringLiteral("hex"));
}

void CToolsDlg::OnBrowseBootHex() {
    Browse(IDC_BOOT_HEX_FILE, QStringLiteral("Hex files(*.hex)|*.hex|All files (*.*)|*.*||"),
           QStringLiteral("hex"));
}

// ---- Chip version ----------------------------------------------------------------------------------

void CToolsDlg::ShowChipVersionControls(int show) {
    for (const int id :
         {IDC_CHIP_VERSION, IDC_CHECK_CHIP_VERSION, IDC_CHIP_VERSION_LIST, IDC_WRITE_CHIP_VERSION}) {
        // Any value other than 0 shows the four controls; they are switched together, so the
        // version can be neither checked nor written while hidden.
        Control(id)->setHidden(show == 0);
    }
}

void CToolsDlg::OnGetChipVersion() {
    // Runs on the button's click and also whenever OnIcTypeChange meets chip type kIcKR3x04,
    // including the first call while the page is being set up.
    PostPageFlow(m_chipVersion.CheckFlow());
}

void CToolsDlg::OnSetChipVersion() {
    // Takes the same route as the check, so the write works on a copy of the image and runs on the
    // worker, not in this click.
    PostPageFlow(m_chipVersion.WriteFlow());
}

/*
 * Runs the settings dialog that edits two global records, g_LinkConf for the board link and
 * g_PanelConf for the touch panel, and passes link choices on to the opened board. Data goes from
 * the records through FillLinkControls into the dialog's members, and UpdateData moves it between
 * members and controls in either direction. List choices take effect as they are made, while typed
 * pixel, zoom and USB id values wait for OnSet. Handlers ask the link gate for a lease before
 * changing a setting and do nothing to the records when it is refused. Loading a file replaces
 * both records, then rebuilds the controls, reopens the device and restarts the current page, in
 * that order.
 */
#include "shell/settings/CSettingDlg.h"

#include "core/LinkGate.h"
#include "core/NumberText.h"
#include "core/ProtocolIndex.h"
#include "core/Records.h"
#include "core/SystemFileFormat.h"
#include "hidbridge.h"
#include "shell/AppMainWindow.h"
#include "shell/AppPaths.h"
#include "shell/CMainDlg.h"
#include "shell/CPageDlg.h"
#include "shell/CommTable.h"
#include "shell/FileDialog.h"
#include "shell/FileUtils.h"
#include "shell/MessageBox.h"
#include "shell/PageMessages.h"
#include "shell/SystemFile.h"
#include "shell/settings/HexEntry.h"
#include "shell/settings/SettingDlgTemplate.h"
#include "shell/settings/SettingsFile.h"
#include "shell/touch/BridgeDevice.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QImageReader>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <optional>

using namespace settingdlg;

namespace {

// The offered I2C addresses are even steps from the first one: 0x70, 0x72 and so on up to 0x70 + 2
// * 7 = 0x7E. FillLinkControls and OnSelchangeSlaveAddr both compute them this way and have to
// agree.
constexpr int kSlaveAddresses = 8;
constexpr std::uint8_t kFirstSlaveAddress = 0x70;
// These ids are what the dialog shows for I2C and SPI; for USB or without a device it shows the
// ids of the panel record.
constexpr std::uint16_t kBoardPid = 0x81B9;
constexpr std::uint16_t kBoardVid = 0x10C4;
// Given to FillLinkControls in place of an interface when no device is open. It must differ from
// every interface value so that the switch there reaches its default branch.
constexpr int kNoDevice = 10;
constexpr const char* kSettingsFileFilter = "dat files (*.dat)|*.dat||";

// Taking the array by reference keeps its length, so no count has to be passed. Items are appended
// only: a list that is filled again must be cleared first.
template <std::size_t N>
void fillList(QComboBox* combo, const char* const (&items)[N]) {
    for (const char* item : items) {
        combo->addItem(QLatin1String(item));
    }
}

// Pads to four lower-case digits, so 0x81B9 becomes "0x81b9" and 5 becomes "0x0005". A wider value
// is not cut, it just gets longer.
QString hexWord(std::uint32_t value) {
    return QStringLiteral("0x%1").arg(value, 4, 16, QLatin1Char('0'));
}

// The prefix is joined after the upper-casing, so 0x7E gives "0x7E" and not "0X7E". There is no
// padding: 5 gives "0x5".
QString hexAddress(std::uint8_t address) {
    return QStringLiteral("0x") + QString::number(address, 16).toUpper();
}

// A whole number of at least 1 filling the whole (trimmed) text.
// A typed maximum pixel or zoom value within what the panel record takes.
std::optional<int> scaleValue(const QString& text) {
    // toInt rejects text with anything after the number, so "12a" or an empty field ends as
    // nullopt and not as a partial value.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= static_cast<int>(kMinScale) && value <= static_cast<int>(kMaxScale)
               ? std::optional<int>(value)
               : std::nullopt;
}

// A typed USB id: 0 (not usable) when unreadable or wider than 16 bits.
std::uint16_t usbId(const QString& text) {
    const auto value = ReadHexEntry(text);
    return value && *value <= 0xFFFF ? static_cast<std::uint16_t>(*value) : 0;
}

// Zero stands for both cases without a board: no comm object, or one whose device is closed.
// Callers test for it before each KV_ call that takes a handle.
std::uint32_t deviceHandle() {
    const CComm* comm = CurrentComm();
    return comm != nullptr ? comm->m_hDevice : 0;
}

// The result is the id given to addButton in BuildControls, which is also the number kept in the
// panel record. -1 means that nothing is chosen, and OnSet then leaves the recorded value alone.
int checkedIndex(const QButtonGroup* group) {
    return group->checkedButton() != nullptr ? group->id(group->checkedButton()) : -1;
}

// An index without a button, such as a value out of range in a loaded record, leaves the whole
// group unchecked.
void setCheckedIndex(QButtonGroup* group, int index) {
    if (QAbstractButton* button = group->button(index)) {
        button->setChecked(true);
        return;
    }
    // No entry of the group is chosen: an exclusive group cannot show that, so step out of it.
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons()) {
        button->setChecked(false);
    }
    // Has to be restored, or the user could later check several radios of the group at once.
    group->setExclusive(true);
}

}  // namespace

// BuildControls comes before OnInitDialog because it may enlarge the dialog, and the background
// picture is rendered for the final size. The controls get their values only in showEvent.
CSettingDlg::CSettingDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CSettingDlg"));
    setWindowTitle(QString());
    setFixedSize(qRound(kDialogUnitsWide * kUnitX), qRound(kDialogUnitsHigh * kUnitY));
    // Without tracking, move events arrive only while a button is held, and the hand cursor over
    // the icon would not follow the pointer.
    setMouseTracking(true);
    BuildControls();
    OnInitDialog();
}

CSettingDlg::~CSettingDlg() {
    // The controls go after this object: their last focus changes must not reach its handlers.
    for (const auto& [id, w] : m_controls) {
        w->removeEventFilter(this);
        // An editable combo's line edit got the filter in a separate call, so it has to lose it
        // separately too.
        if (auto* combo = qobject_cast<QComboBox*>(w); combo != nullptr && combo->lineEdit() != nullptr) {
            combo->lineEdit()->removeEventFilter(this);
        }
    }
}

void CSettingDlg::BuildControls() {
    std::map<int, QButtonGroup*> groups;
    // Creates a group the first time its key is asked for: the map yields a null pointer for a new
    // key, and the reference stores the new group back. The dialog owns the groups, so they
    // outlive this local map.
    auto groupOf = [&](int first) {
        auto*& group = groups[first];
        if (group == nullptr) {
            group = new QButtonGroup(this);
            group->setExclusive(true);
        }
        return group;
    };
    // The radio groups of the template, each numbered from 0 by its first radio.
    auto radioGroup = [](int id) -> std::pair<int, int> {
        if (id >= IDC_ORIGIN_TL && id <= IDC_ORIGIN_BR) {
            return {IDC_ORIGIN_TL, id - IDC_ORIGIN_TL};
        }
        if (id == IDC_SCREEN_CUSTOM || id == IDC_SCREEN_MAXPIXEL) {
            return {IDC_SCREEN_CUSTOM, id - IDC_SCREEN_CUSTOM};
        }
        if (id == IDC_WIN7_SERIAL || id == IDC_WIN7_PARALLEL) {
            return {IDC_WIN7_SERIAL, id - IDC_WIN7_SERIAL};
        }
        // Looked up in a table, so these four ids need not be consecutive. The groups above
        // subtract ids and do depend on theirs being in sequence.
        const int rotations[] = {IDC_ROTATE_0, IDC_ROTATE_90, IDC_ROTATE_180, IDC_ROTATE_270};
        for (int i = 0; i < 4; ++i) {
            if (rotations[i] == id) {
                return {IDC_ROTATE_0, i};
            }
        }
        return {0, 0};
    };

    const controls::BuildOptions options{.unitX = kUnitX, .unitY = kUnitY, .eventFilter = this};
    const std::vector<controls::BuiltControl> placed =
        controls::BuildControls(Controls(), this, m_controls, options);
    // A text the template's width cuts widened its row: the dialog grows by as much.
    setFixedSize(size() + controls::Growth(placed, options));
    for (const controls::BuiltControl& built : placed) {
        if (built.def->kind == Kind::DropCombo) {
            // The focus is handled through the inner line edit of an editable combo, and
            // eventFilter compares against exactly that object to notice the end of typing.
            static_cast<QComboBox*>(built.widget)->lineEdit()->installEventFilter(this);
        } else if (built.def->kind == Kind::Radio) {
            const auto [first, index] = radioGroup(built.def->id);
            // The index becomes the button's id in its group, the number that checkedIndex and
            // setCheckedIndex work with. The radio at IDC_ORIGIN_TL + 2 is stored as origin 2, for
            // instance.
            groupOf(first)->addButton(static_cast<QRadioButton*>(built.widget), index);
        }
    }
    if (auto* group = GetDlgItem(IDC_GROUP)) {
        // Puts the frame below its sibling controls in the stacking order, so that it neither
        // covers them nor takes their clicks.
        group->lower();
    }

    // Texts, check boxes and radios are drawn straight on the background picture, in black; the
    // lists, edits and buttons keep their own look.
    for (const auto& [id, w] : m_controls) {
        if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
            QPalette palette = w->palette();
            palette.setColor(QPalette::WindowText, Qt::black);
            w->setPalette(palette);
            w->setAutoFillBackground(false);
        }
    }

    // The position of an entry is the value stored in the link record and sent to the board, so
    // the order of these texts matters.
    fillList(Combo(IDC_INTERFACE), kInterfaces);
    fillList(Combo(IDC_READMODE), kReadModes);
    fillList(Combo(IDC_PROTOCOL), kProtocols);
    // Other methods read the count as index + 1 and select it as count - 1, which is right only
    // while this list starts at 1 and has no gaps.
    for (int n = kMinTouchPoints; n <= kMaxTouchPoints; ++n) {
        Combo(IDC_MAXPOINTS)->addItem(QString::number(n));
    }
    for (int n = 4; n <= 20; ++n) {
        Combo(IDC_TXLIST)->addItem(QString::number(n));
    }
    for (int n = 3; n <= 13; ++n) {
        Combo(IDC_RXLIST)->addItem(QString::number(n));
    }
    // Outside these bounds a maximum pixel or zoom value places no touch inside the views.
    for (int id : {IDC_MAXX, IDC_MAXY, IDC_ZOOM}) {
        // The validator limits typing but still lets unfinished text such as an empty field stand,
        // so UpdateData checks the range again. Each edit owns its validator.
        Edit(id)->setValidator(
            new QIntValidator(static_cast<int>(kMinScale), static_cast<int>(kMaxScale), Edit(id)));
    }

    // The activated signal comes from a choice by the user and not from setCurrentIndex.
    // FillLinkControls and OnLoadConf rely on this: they set the lists without starting these
    // handlers.
    auto onActivated = [this](int id, void (CSettingDlg::*handler)()) {
        connect(Combo(id), &QComboBox::activated, this, [this, handler] { (this->*handler)(); });
    };
    onActivated(IDC_INTERFACE, &CSettingDlg::OnSelchangeInterface);
    onActivated(IDC_READMODE, &CSettingDlg::OnSelchangeReadMode);
    onActivated(IDC_CLOCK, &CSettingDlg::OnSelchangeClock);
    onActivated(IDC_SLAVE, &CSettingDlg::OnSelchangeSlaveAddr);
    onActivated(IDC_SPIMODE, &CSettingDlg::OnSlaveOrSpiEdit);
    onActivated(IDC_PROTOCOL, &CSettingDlg::OnSelchangeProtocol);
    onActivated(IDC_MAXPOINTS, &CSettingDlg::OnSelchangeMaxPoints);

    // The clicked signal is likewise not sent by setChecked, so UpdateData(false) can set boxes
    // and radios without applying anything.
    auto onClicked = [this](int id, void (CSettingDlg::*handler)()) {
        connect(Button(id), &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    onClicked(IDC_SCREEN_CUSTOM, &CSettingDlg::OnScreenModeCustom);
    onClicked(IDC_SCREEN_MAXPIXEL, &CSettingDlg::OnScreenModeMaxPixel);
    // The swap box and the origin radios share the handler of the set button, so a click on one of
    // them also applies what has been typed in the edits so far.
    for (int id : {IDC_SET, IDC_SWAPXY, IDC_ORIGIN_TL, IDC_ORIGIN_TR, IDC_ORIGIN_BL, IDC_ORIGIN_BR}) {
        onClicked(id, &CSettingDlg::OnSet);
    }
    onClicked(IDC_WIN7_SERIAL, &CSettingDlg::OnWin7ModeClick);
    onClicked(IDC_WIN7_PARALLEL, &CSettingDlg::OnWin7ModeClick);
    onClicked(IDC_SAVECONF, &CSettingDlg::OnSaveConf);
    onClicked(IDC_LOADCONF, &CSettingDlg::OnLoadConf);
}

void CSettingDlg::OnInitDialog() {
    // Rendered at the dialog's own size, so paintEvent can draw it without scaling.
    m_Picture = QPixmap::fromImage(ReadImageFile(AppResPath(QStringLiteral("setting_bg.svg")), size()));
    m_hIcon = QIcon(
        QPixmap::fromImage(ReadImageFile(AppResPath(QStringLiteral("setting_apply.svg")), QSize(64, 64))));
    if (parentWidget() != nullptr) {
        // The difference of the two centres is the top-left position at which they coincide. The
        // parent's top-level window is used because the parent itself may be a child widget.
        move(parentWidget()->window()->geometry().center() - rect().center());
    }
}

QWidget* CSettingDlg::GetDlgItem(int id) const {
    return m_controls.Get(id);
}

// Gives null when the control is of another kind. The methods here use the results of Combo, Edit
// and Button unchecked, so an id passed to them must belong to a control of that kind in the
// template.
QComboBox* CSettingDlg::Combo(int id) const {
    return qobject_cast<QComboBox*>(GetDlgItem(id));
}

QLineEdit* CSettingDlg::Edit(int id) const {
    return qobject_cast<QLineEdit*>(GetDlgItem(id));
}

QAbstractButton* CSettingDlg::Button(int id) const {
    return qobject_cast<QAbstractButton*>(GetDlgItem(id));
}

// ---- Data exchange -------------------------------------------------------------------------------

bool CSettingDlg::UpdateData(bool save) {
    // With save false the members go to the controls, with save true the controls go to the
    // members. Neither direction touches the global records. The result is false when at least one
    // typed number was refused, while the other values are still taken.
    auto* origin = Button(IDC_ORIGIN_TL)->group();
    auto* screen = Button(IDC_SCREEN_CUSTOM)->group();
    auto* win7 = Button(IDC_WIN7_SERIAL)->group();
    if (!save) {
        Button(IDC_SWAPXY)->setChecked(m_bSwapXY != 0);
        setCheckedIndex(origin, m_nOrigin);
        setCheckedIndex(screen, m_nScreenMode);
        Edit(IDC_ZOOM)->setText(QString::number(m_nZoom));
        Edit(IDC_MAXX)->setText(QString::number(m_nMaxPixelX));
        Edit(IDC_MAXY)->setText(QString::number(m_nMaxPixelY));
        Button(IDC_POINTID)->setChecked(m_bPointId != 0);
        Button(IDC_LENGTHBYTE)->setChecked(m_bLengthByte != 0);
        setCheckedIndex(win7, m_nWin7Mode);
        Edit(IDC_PID)->setText(m_strPid);
        Edit(IDC_VID)->setText(m_strVid);
        return true;
    }

    bool accepted = true;
    // A refused text is replaced by the last good number. If "abc" is typed over 1080, the member
    // stays 1080 and the edit shows 1080 again, so control and member agree afterwards.
    auto takeScale = [&accepted, this](int id, int& member) {
        if (const auto value = scaleValue(Edit(id)->text())) {
            member = *value;
        } else {
            Edit(id)->setText(QString::number(member));
            accepted = false;
        }
    };
    m_bSwapXY = Button(IDC_SWAPXY)->isChecked() ? 1 : 0;
    // Can be -1 when no radio is checked; whoever stores the member in an unsigned record field
    // must test for that first.
    m_nOrigin = checkedIndex(origin);
    m_nScreenMode = checkedIndex(screen);
    takeScale(IDC_ZOOM, m_nZoom);
    takeScale(IDC_MAXX, m_nMaxPixelX);
    takeScale(IDC_MAXY, m_nMaxPixelY);
    m_bPointId = Button(IDC_POINTID)->isChecked() ? 1 : 0;
    m_bLengthByte = Button(IDC_LENGTHBYTE)->isChecked() ? 1 : 0;
    m_nWin7Mode = checkedIndex(win7);
    // The ids stay as typed text here. OnSet parses them and ignores those it cannot use.
    m_strPid = Edit(IDC_PID)->text();
    m_strVid = Edit(IDC_VID)->text();
    return accepted;
}

// ---- Link controls -------------------------------------------------------------------------------

void CSettingDlg::FillLinkControls(int nInterface) {
    QComboBox* clock = Combo(IDC_CLOCK);
    QComboBox* slave = Combo(IDC_SLAVE);
    QComboBox* spiMode = Combo(IDC_SPIMODE);
    // Which entries these three lists hold depends on the interface, so they are emptied first and
    // each branch fills only those it needs. For USB and without a device they stay empty.
    clock->clear();
    slave->clear();
    spiMode->clear();

    const LinkConf& link = g_LinkConf;
    switch (nInterface) {
        case kInterfaceI2c:
            Combo(IDC_READMODE)->setEnabled(true);
            clock->setEnabled(true);
            slave->setEnabled(true);
            fillList(clock, kI2cClocks);
            clock->setCurrentIndex(0);
            static_cast<QLabel*>(GetDlgItem(IDC_LABEL_SLAVE))->setText(QStringLiteral("Slave Addr:"));
            spiMode->setEnabled(false);
            for (int i = 0; i < kSlaveAddresses; ++i) {
                // For example, i = 3 gives 0x70 + 6 = 0x76.
                slave->addItem(hexAddress(static_cast<std::uint8_t>(kFirstSlaveAddress + 2 * i)));
            }
            slave->setCurrentIndex(0);
            Combo(IDC_INTERFACE)->setCurrentIndex(0);
            Combo(IDC_READMODE)->setCurrentIndex(link.nReadMode);
            clock->setCurrentIndex(link.nClock);
            // Set as text and not as an index, because the recorded address may have been typed
            // and need not be among the eight entries. The list index stays at 0 whatever the text
            // says.
            slave->setEditText(hexAddress(link.nSlaveAddr));
            Combo(IDC_PROTOCOL)->setCurrentIndex(link.nProtocol);
            Combo(IDC_PROTOCOL)->setEnabled(true);
            m_strPid = hexWord(kBoardPid);
            m_strVid = hexWord(kBoardVid);
            break;
        case kInterfaceSpi:
            Combo(IDC_READMODE)->setEnabled(true);
            clock->setEnabled(true);
            slave->setEnabled(false);
            spiMode->setEnabled(true);
            fillList(clock, kSpiClocks);
            fillList(spiMode, kSpiModes);
            // The interface list is set as well, since the call may come from showEvent or a
            // loaded file and not from a choice in that list.
            Combo(IDC_INTERFACE)->setCurrentIndex(1);
            Combo(IDC_READMODE)->setCurrentIndex(link.nReadMode);
            clock->setCurrentIndex(link.nClock);
            spiMode->setCurrentIndex(link.nSpiMode);
            Combo(IDC_PROTOCOL)->setCurrentIndex(link.nProtocol);
            m_strPid = hexWord(kBoardPid);
            m_strVid = hexWord(kBoardVid);
            break;
        case kInterfaceUsb:
            for (QWidget* w : {GetDlgItem(IDC_READMODE), GetDlgItem(IDC_CLOCK), GetDlgItem(IDC_SLAVE),
                               GetDlgItem(IDC_SPIMODE)}) {
                w->setEnabled(false);
            }
            Combo(IDC_INTERFACE)->setCurrentIndex(2);
            Combo(IDC_PROTOCOL)->setCurrentIndex(link.nProtocol);
            m_strPid = hexWord(g_PanelConf.nUsbPid);
            m_strVid = hexWord(g_PanelConf.nUsbVid);
            break;
        // No usable interface: the link controls are off, protocol included, and the recorded USB
        // ids are shown.
        default:
            for (QWidget* w : {GetDlgItem(IDC_READMODE), GetDlgItem(IDC_CLOCK), GetDlgItem(IDC_SLAVE),
                               GetDlgItem(IDC_PROTOCOL), GetDlgItem(IDC_SPIMODE)}) {
                w->setEnabled(false);
            }
            m_strPid = hexWord(g_PanelConf.nUsbPid);
            m_strVid = hexWord(g_PanelConf.nUsbVid);
            break;
    }

    auto* firmware = static_cast<QLabel*>(GetDlgItem(IDC_FIRMWARE));
    // The top bit of nFwMajor marks a version that can be shown and is taken off for display:
    // major 0x82 with minor 5 reads "V2.5". Without the bit the label carries no number.
    if ((link.nFwMajor & 0x80) == 0) {
        firmware->setText(QStringLiteral("Brodix board FW version"));
    } else {
        firmware->setText(
            QStringLiteral("Brodix Board:HID interface,V%1.%2").arg(link.nFwMajor - 0x80).arg(link.nFwMinor));
    }

    // Reads the protocol list, so it has to come after the switch has selected the recorded
    // protocol.
    ShowProtocolOptions();

    const PanelConf& panel = g_PanelConf;
    m_nOrigin = static_cast<int>(panel.nOrigin);
    m_bSwapXY = panel.bSwapXY;
    m_bPointId = panel.bPointId;
    m_bLengthByte = panel.bLengthByte;
    // The dialog offers only the maximum pixel size; the custom size controls stay off.
    m_nScreenMode = 1;
    Edit(IDC_MAXX)->setEnabled(true);
    Edit(IDC_MAXY)->setEnabled(true);
    for (int id : {IDC_ZOOM, IDC_TXLIST, IDC_RXLIST}) {
        GetDlgItem(id)->setEnabled(false);
    }
    m_nZoom = static_cast<int>(panel.nZoom);
    // The fields show the maxima as they apply after the swap. With the swap on, a record of nMaxX
    // 1080 and nMaxY 1920 shows 1920 for X and 1080 for Y; OnSet turns them back the same way.
    m_nMaxPixelX = static_cast<int>(panel.bSwapXY ? panel.nMaxY : panel.nMaxX);
    m_nMaxPixelY = static_cast<int>(panel.bSwapXY ? panel.nMaxX : panel.nMaxY);
    m_nWin7Mode = static_cast<int>(panel.nWin7Mode);
    Combo(IDC_MAXPOINTS)->setCurrentIndex(static_cast<int>(panel.nMaxPoints) - 1);
    // Last, because it copies the members set above into the controls, including the id texts from
    // the switch.
    UpdateData(false);
}

void CSettingDlg::ShowProtocolOptions() {
    const int protocol = Combo(IDC_PROTOCOL)->currentIndex();
    if (protocol == kWin7Protocol) {
        GetDlgItem(IDC_LENGTHBYTE)->hide();
        GetDlgItem(IDC_POINTID)->hide();
        // This sets only the hidden box. The bPointId of the panel record changes when OnSet next
        // reads it.
        Button(IDC_POINTID)->setChecked(true);
        GetDlgItem(IDC_WIN7_SERIAL)->show();
        GetDlgItem(IDC_WIN7_PARALLEL)->show();
        return;
    }
    GetDlgItem(IDC_WIN7_SERIAL)->hide();
    GetDlgItem(IDC_WIN7_PARALLEL)->hide();
    GetDlgItem(IDC_POINTID)->show();
    // Only the plain register-map protocols know frames with or without a length byte.
    GetDlgItem(IDC_LENGTHBYTE)->setVisible(IsPlainRegisterProtocol(protocol));
}

void CSettingDlg::OnSelchangeInterface() {
    // The lease lasts until the end of the method, so board, record and controls change under one
    // hold. A refusal leaves the board and the record as they were.
    const GateLease change = TheLinkGate().BeginLinkChange(LinkLostReason::LinkSettingsChanged);
    if (!change) {
        return;
    }
    const int s = Combo(IDC_INTERFACE)->currentIndex();
    CComm* comm = CurrentComm();
    // USB is recorded without a command to the board, and therefore also when there is no comm
    // object.
    if (s == kInterfaceUsb) {
        if (comm != nullptr) {
            comm->m_nInterface = kInterfaceUsb;
        }
        // For the other interfaces the record follows only after SetInterface has returned 0, so
        // it does not name an interface the board has refused.
        g_LinkConf.nInterface = kInterfaceUsb;
    } else if (s >= 0 && comm != nullptr && comm->SetInterface(static_cast<std::uint8_t>(s)) == 0) {
        // The board tells what the new interface runs with.
        g_LinkConf.nInterface = static_cast<std::uint8_t>(s);
        ReadBackLinkSettings();
    }
    // Comes after the read-back, because it fills the lists from the link record.
    FillLinkControls(s);
    SyncCommParams();
}

void CSettingDlg::OnSelchangeClock() {
    const GateLease change = TheLinkGate().BeginLinkChange(LinkLostReason::LinkSettingsChanged);
    if (!change) {
        return;
    }
    // The recorded interface decides, since it tells whether the index means an I2C or an SPI
    // clock.
    if (g_LinkConf.nInterface == kInterfaceI2c) {
        const int clock = Combo(IDC_CLOCK)->currentIndex();
        if (clock < 0) {
            return;
        }
        // Without an open device the choice is still recorded, and only the board call is left
        // out.
        if (const std::uint32_t handle = deviceHandle(); handle != 0) {
            KV_I2C_Conf(handle, static_cast<std::uint8_t>(clock));
        }
        g_LinkConf.nClock = static_cast<std::uint8_t>(clock);
    } else if (g_LinkConf.nInterface == kInterfaceSpi) {
        ApplySpiSelection();
    }
    SyncCommParams();
}

// Clock and mode go to the board in one call, so both lists are read whichever of them changed.
// Without a choice in both, nothing is sent or recorded: -1 cast to a byte would become 255. The
// caller must hold the link lease.
void CSettingDlg::ApplySpiSelection() {
    const int clock = Combo(IDC_CLOCK)->currentIndex();
    const int mode = Combo(IDC_SPIMODE)->currentIndex();
    if (clock < 0 || mode < 0) {
        return;
    }
    if (const std::uint32_t handle = deviceHandle(); handle != 0) {
        KV_SPIConf(handle, static_cast<std::uint8_t>(clock), static_cast<std::uint8_t>(mode));
    }
    g_LinkConf.nClock = static_cast<std::uint8_t>(clock);
    g_LinkConf.nSpiMode = static_cast<std::uint8_t>(mode);
}

void CSettingDlg::OnSelchangeReadMode() {
    const int mode = Combo(IDC_READMODE)->currentIndex();
    // Tested before the lease is asked for, so an empty choice does not disturb whoever is using
    // the link.
    if (mode < 0) {
        return;
    }
    const GateLease change = TheLinkGate().BeginLinkChange(LinkLostReason::LinkSettingsChanged);
    if (!change) {
        return;
    }
    if (const std::uint32_t handle = deviceHandle(); handle != 0) {
        KV_SetReadTouchMode(handle, static_cast<std::uint8_t>(mode));
    }
    g_LinkConf.nReadMode = static_cast<std::uint8_t>(mode);
    SyncCommParams();
}

// Expects the caller to hold the link lease. The comm object takes the address only once the board
// has accepted it, while the link record takes it in any case.
void CSettingDlg::SetSlaveAddress(std::uint8_t address) {
    if (const std::uint32_t handle = deviceHandle(); handle != 0 && KV_SetSlaveAddr(handle, address) == 0) {
        // CurrentComm() cannot be null here, because a nonzero handle was just read from it.
        CurrentComm()->m_nSlaveAddr = address;
    }
    g_LinkConf.nSlaveAddr = address;
}

void CSettingDlg::OnSelchangeSlaveAddr() {
    const GateLease change = TheLinkGate().BeginLinkChange(LinkLostReason::LinkSettingsChanged);
    if (!change) {
        return;
    }
    if (g_LinkConf.nInterface == kInterfaceI2c) {
        const int index = Combo(IDC_SLAVE)->currentIndex();
        if (index < 0) {
            return;
        }
        // Reverses the filling in FillLinkControls: index 3 is 0x70 + 6 = 0x76.
        SetSlaveAddress(static_cast<std::uint8_t>(kFirstSlaveAddress + 2 * index));
    } else if (g_LinkConf.nInterface == kInterfaceSpi) {
        ApplySpiSelection();
    }
    SyncCommParams();
}

// Has two callers: the SPI mode list, and eventFilter when the slave address field loses the
// focus. The recorded interface decides which of the two settings is applied.
void CSettingDlg::OnSlaveOrSpiEdit() {
    const GateLease change = TheLinkGate().BeginLinkChange(LinkLostReason::LinkSettingsChanged);
    if (!change) {
        return;
    }
    if (g_LinkConf.nInterface == kInterfaceSpi) {
        ApplySpiSelection();
    } else if (g_LinkConf.nInterface == kInterfaceI2c) {
        const auto typed = ReadHexEntry(Combo(IDC_SLAVE)->currentText());
        if (typed && *typed > 0xFF) {
            // Not an I2C address: cut to a byte it would reach another chip.
            Combo(IDC_SLAVE)->setEditText(hexAddress(g_LinkConf.nSlaveAddr));
            return;
        }
        SetSlaveAddress(static_cast<std::uint8_t>(typed.value_or(0)));
    }
    SyncCommParams();
}

void CSettingDlg::OnSelchangeProtocol() {
    const int protocol = Combo(IDC_PROTOCOL)->currentIndex();
    if (protocol < 0) {
        return;
    }
    {
        // The lease belongs to this inner block, so it is given back before the page is activated
        // again below.
        const GateLease change = TheLinkGate().BeginLinkChange(LinkLostReason::ProtocolChanged);
        if (!change) {
            // Puts the list back to the protocol still in force, which the display options also
            // depend on.
            Combo(IDC_PROTOCOL)->setCurrentIndex(g_LinkConf.nProtocol);
            return;
        }
        g_LinkConf.nProtocol = static_cast<std::uint8_t>(protocol);
        SyncCommParams();
    }
    ShowProtocolOptions();
    // Activates the page again without deactivating it first, unlike after loading a file.
    RestartCurrentPage(false);
}

void CSettingDlg::OnSelchangeMaxPoints() {
    // With no entry chosen the index is -1 and n becomes 0, which the range test rejects.
    const int n = Combo(IDC_MAXPOINTS)->currentIndex() + 1;
    const GateLease change = TheLinkGate().BeginRecordsChange();
    if (change && n >= kMinTouchPoints && n <= kMaxTouchPoints) {
        g_PanelConf.nMaxPoints = static_cast<std::uint32_t>(n);
        g_LinkConf.nMaxPoints = static_cast<std::uint8_t>(n);
    }
}

// Called by eventFilter when the typed count loses the focus; choosing an entry goes through
// OnSelchangeMaxPoints.
void CSettingDlg::OnEditMaxPoints() {
    // The number at the start of the trimmed text, as "%d" reads it.
    const auto n = ScanDecimal(Combo(IDC_MAXPOINTS)->currentText().trimmed().toLatin1().toStdString());
    const GateLease change = TheLinkGate().BeginRecordsChange();
    if (change && n && *n >= kMinTouchPoints && *n <= kMaxTouchPoints) {
        g_PanelConf.nMaxPoints = static_cast<std::uint32_t>(*n);
    }
}

void CSettingDlg::OnWin7ModeClick() {
    // Refreshes all members from the controls, but only the Win7 mode is passed on to the panel
    // record here.
    UpdateData(true);
    const GateLease change = TheLinkGate().BeginRecordsChange();
    // The test keeps -1, no radio checked, from turning into a huge unsigned mode.
    if (change && m_nWin7Mode >= 0) {
        g_PanelConf.nWin7Mode = static_cast<std::uint32_t>(m_nWin7Mode);
    }
}

// The two screen modes enable opposite sets of controls: this one the zoom and the TX and RX
// lists, the other one the maximum pixel edits. OnSet then stores the mode.
void CSettingDlg::OnScreenModeCustom() {
    for (int id : {IDC_TXLIST, IDC_RXLIST, IDC_ZOOM}) {
        GetDlgItem(id)->setEnabled(true);
    }
    Edit(IDC_MAXX)->setEnabled(false);
    Edit(IDC_MAXY)->setEnabled(false);
    OnSet();
}

void CSettingDlg::OnScreenModeMaxPixel() {
    for (int id : {IDC_TXLIST, IDC_RXLIST, IDC_ZOOM}) {
        GetDlgItem(id)->setEnabled(false);
    }
    Edit(IDC_MAXX)->setEnabled(true);
    Edit(IDC_MAXY)->setEnabled(true);
    OnSet();
}

void CSettingDlg::OnSet() {
    // The old values have to be saved before UpdateData overwrites the members; the comparison at
    // the end needs them.
    const int swapBefore = m_bSwapXY;
    const int zoomBefore = m_nZoom;
    const int maxXBefore = m_nMaxPixelX;
    const int maxYBefore = m_nMaxPixelY;
    const std::uint32_t screenModeBefore = g_PanelConf.nScreenMode;

    // The result is not needed: refused fields keep their last good numbers, and the rest is
    // applied as entered.
    UpdateData(true);

    PanelConf& panel = g_PanelConf;
    // The length byte is part of every plain register frame: a flow holding the link must not go
    // on with frames it did not start with.
    const bool framesChange = (m_bLengthByte != 0) != (panel.bLengthByte != 0);
    GateLease change = framesChange ? TheLinkGate().BeginLinkChange(LinkLostReason::LinkSettingsChanged)
                                    : TheLinkGate().BeginRecordsChange();
    if (!change) {
        return;
    }
    // A value of -1 means no radio was checked and leaves the recorded origin as it is; screen
    // mode and Win7 mode are treated alike below.
    if (m_nOrigin >= 0) {
        panel.nOrigin = static_cast<std::uint32_t>(m_nOrigin);
    }
    panel.bSwapXY = m_bSwapXY != 0 ? 1 : 0;
    panel.bPointId = m_bPointId != 0 ? 1 : 0;
    panel.bLengthByte = m_bLengthByte != 0 ? 1 : 0;
    if (m_nScreenMode >= 0) {
        panel.nScreenMode = static_cast<std::uint32_t>(m_nScreenMode);
    }
    panel.nZoom = static_cast<std::uint32_t>(m_nZoom);
    // Takes the fields back to panel order. With 1920 in X and 1080 in Y and the swap on, nMaxX
    // becomes 1080 and nMaxY 1920; with it off they are stored as shown.
    panel.nMaxX = static_cast<std::uint32_t>(panel.bSwapXY ? m_nMaxPixelY : m_nMaxPixelX);
    panel.nMaxY = static_cast<std::uint32_t>(panel.bSwapXY ? m_nMaxPixelX : m_nMaxPixelY);
    if (m_nWin7Mode >= 0) {
        panel.nWin7Mode = static_cast<std::uint32_t>(m_nWin7Mode);
    }

    const std::uint16_t pid = usbId(m_strPid);
    const std::uint16_t vid = usbId(m_strVid);
    // Reopening interrupts the link, so it needs two usable ids of which at least one differs from
    // the record. An unreadable id comes back as 0 and prevents it.
    if (pid != 0 && vid != 0 && (pid != panel.nUsbPid || vid != panel.nUsbVid)) {
        ReopenDevice(pid, vid);
    }
    // Given back before the refresh is posted, so this method no longer holds the gate when the
    // page handles it.
    change.Release();

    // Only a changed swap, screen mode, zoom or maximum pixel value asks for a refresh; pressing
    // the set button with these unchanged posts nothing.
    if (m_bSwapXY != swapBefore || panel.nScreenMode != screenModeBefore || m_nZoom != zoomBefore ||
        m_nMaxPixelX != maxXBefore || m_nMaxPixelY != maxYBefore) {
        PostPageMessage(GetMainWindow(), WM_PAGE_REFRESH);
    }
}

void CSettingDlg::ReopenDevice(std::uint16_t pid, std::uint16_t vid) {
    const GateLease change = TheLinkGate().BeginLinkChange(LinkLostReason::BoardReopened);
    if (!change) {
        return;
    }
    // The library gets the new ids before the old device is closed and OpenBridgeDevice is called.
    KV_SetUsbPidVid(pid, vid);
    if (CComm* comm = CurrentComm(); comm != nullptr && comm->m_hDevice != 0) {
        KV_CloseDevice();
        // Cleared together with the closing, so deviceHandle() reports no device and no later call
        // uses the closed handle.
        comm->m_hDevice = 0;
    }
    OpenBridgeDevice();
    SyncCommParams();
    // Stored before the next call, because FillLinkControls shows these fields as the ids when the
    // interface is USB.
    g_PanelConf.nUsbPid = pid;
    g_PanelConf.nUsbVid = vid;
    // Applies the interface selected in the list again and refills the controls, so that list must
    // already show the wanted interface.
    OnSelchangeInterface();
}

void CSettingDlg::RestartCurrentPage(bool deactivateFirst) {
    // Does nothing when there is no main window or it has no current page.
    CMainDlg* window = GetMainWindow();
    CPageDlg* page = window != nullptr ? window->CurrentPage() : nullptr;
    if (page == nullptr) {
        return;
    }
    if (deactivateFirst) {
        SendPageMessage(page, WM_PAGE_DEACTIVATE);
    }
    SendPageMessage(page, WM_PAGE_ACTIVATE);
}

// ---- Settings file -------------------------------------------------------------------------------

void CSettingDlg::OnSaveConf() {
    const QString path = AskSaveFileName();
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty()) {
        return;
    }
    if (!WriteSettingsFile(path, g_LinkConf, g_PanelConf)) {
        ShowMessageBox(this, QStringLiteral("Create file failed!"), QStringLiteral("Error"),
                       QMessageBox::Critical);
        return;
    }
    g_LinkConf.hDevice = 0xFFFFFFFF;
}

void CSettingDlg::OnLoadConf() {
    const QString path = AskOpenFileName();
    if (path.isEmpty()) {
        return;
    }
    // Asked for only after the file has been chosen, so the link is not held while the user
    // browses.
    GateLease change = TheLinkGate().BeginLinkChange(LinkLostReason::LinkSettingsChanged);
    if (!change) {
        return;
    }
    switch (ReadSettingsFile(path, g_LinkConf, g_PanelConf)) {
        case SettingsFileResult::Loaded:
            break;
        case SettingsFileResult::OpenFailed:
            ShowMessageBox(this, QStringLiteral("Can't open file!"), QStringLiteral("Error"),
                           QMessageBox::Critical);
            return;
        case SettingsFileResult::TooShort:
            ShowMessageBox(this, QStringLiteral("Unexpected end of file while reading %1.").arg(path),
                           QStringLiteral("Tactilab"), QMessageBox::Warning);
            return;
    }
    // This field is not the handle used for board calls; those take m_hDevice of the comm object
    // through deviceHandle().
    g_LinkConf.hDevice = 0xFFFFFFFF;
    StoreSystemFile();

    // Show the loaded link values and send them to the board.
    const LinkConf& link = g_LinkConf;
    Combo(IDC_INTERFACE)->setCurrentIndex(link.nInterface);
    Combo(IDC_READMODE)->setCurrentIndex(link.nReadMode);
    const std::uint32_t handle = deviceHandle();
    if (handle != 0) {
        KV_SetReadTouchMode(handle, link.nReadMode);
    }
    SyncCommParams();
    // The clock and SPI mode lists may still hold another interface's entries here;
    // FillLinkControls rebuilds both and selects the loaded values again.
    Combo(IDC_CLOCK)->setCurrentIndex(link.nClock);
    Combo(IDC_SLAVE)->setEditText(hexAddress(link.nSlaveAddr));
    Combo(IDC_SPIMODE)->setCurrentIndex(link.nSpiMode);
    if (link.nInterface == kInterfaceSpi && handle != 0) {
        // The loaded values, not the lists: these may still hold the other interface's entries.
        KV_SPIConf(handle, link.nClock, link.nSpiMode);
    } else if (link.nInterface == kInterfaceI2c) {
        SetSlaveAddress(link.nSlaveAddr);
    }
    Combo(IDC_PROTOCOL)->setCurrentIndex(link.nProtocol);
    Combo(IDC_MAXPOINTS)->setCurrentIndex(link.nMaxPoints - 1);
    // Must precede ReopenDevice, which ends in OnSelchangeInterface and takes the interface from
    // the list that is set here.
    FillLinkControls(link.nInterface);

    // The board may carry other ids now.
    ReopenDevice(static_cast<std::uint16_t>(g_PanelConf.nUsbPid),
                 static_cast<std::uint16_t>(g_PanelConf.nUsbVid));
    // Released explicitly, because the refresh and the page restart below should not run under
    // this lease.
    change.Release();

    PostPageMessage(GetMainWindow(), WM_PAGE_REFRESH);
    // The page is deactivated first, since the loaded file may have replaced every setting it was
    // started with.
    RestartCurrentPage(true);
}

// Both file dialogs turn a cancelled choice into an empty string, which is what their callers
// test.
QString CSettingDlg::AskSaveFileName() {
    return ShowFileDialog({.kind = FileDialogRequest::Kind::Save,
                           .parent = this,
                           .filter = QString::fromLatin1(kSettingsFileFilter),
                           .defaultExtension = QStringLiteral("dat"),
                           .overwritePrompt = true})
        .value_or(QString());
}

QString CSettingDlg::AskOpenFileName() {
    return ShowFileDialog({.kind = FileDialogRequest::Kind::Open,
                           .parent = this,
                           .filter = QString::fromLatin1(kSettingsFileFilter),
                           .defaultExtension = QStringLiteral("dat"),
                           .fileMustExist = true})
        .value_or(QString());
}

void CSettingDlg::StoreSystemFile() {
    SaveSystemFile();
}

// ---- Look, mouse and keys ------------------------------------------------------------------------

void CSettingDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Filled at every showing, so changes made to the records while the dialog was hidden appear.
    // The recorded interface counts only while bOpened is set.
    FillLinkControls(g_LinkConf.bOpened ? g_LinkConf.nInterface : kNoDevice);
}

void CSettingDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_Picture.isNull()) {
        painter.drawPixmap(rect(), m_Picture);
    } else {
        painter.fillRect(rect(), palette().window());
    }
    const QRect client = rect();
    // QRect::right() and bottom() lie one short of the width and height, hence the + 1. In a
    // dialog of 500 by 400 the icon starts at 420, 355. The mouse handlers use this rectangle,
    // which is empty until the first painting.
    m_rcIcon = QRect(QPoint(client.right() + 1 - 80, client.bottom() + 1 - 45), QSize(32, 32));
    m_hIcon.paint(&painter, m_rcIcon);
}

// The icon is only painted and is not a widget, so its area has to be tested by hand.
void CSettingDlg::UpdateIconCursor(const QPoint& pos) {
    if (m_rcIcon.contains(pos)) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
}

void CSettingDlg::mouseMoveEvent(QMouseEvent* event) {
    UpdateIconCursor(event->position().toPoint());
    QDialog::mouseMoveEvent(event);
}

void CSettingDlg::mousePressEvent(QMouseEvent* event) {
    UpdateIconCursor(event->position().toPoint());
    QDialog::mousePressEvent(event);
}

void CSettingDlg::mouseReleaseEvent(QMouseEvent* event) {
    // Acts on release, as a button does: the icon applies the settings and closes the dialog.
    if (event->button() == Qt::LeftButton && m_rcIcon.contains(event->position().toPoint())) {
        setCursor(Qt::PointingHandCursor);
        OnSet();
        close();
        return;
    }
    QDialog::mouseReleaseEvent(event);
}

namespace {

// Checks the type first, because the cast to QKeyEvent is valid only for key events. Qt reports
// the main key as Key_Return and the keypad one as Key_Enter, so both are listed.
bool isEnterOrEscape(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

}  // namespace

void CSettingDlg::keyPressEvent(QKeyEvent* event) {
    // Neither key closes the dialog: it closes through its icon or its close box only.
    if (isEnterOrEscape(event)) {
        // Accepted so that the key does not travel on to the parent; QDialog's own handling would
        // press a default button or reject the dialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CSettingDlg::eventFilter(QObject* watched, QEvent* event) {
    // Swallowed before any control sees them, as they would be before the dialog's own handling.
    if (isEnterOrEscape(event)) {
        return true;
    }
    // Opening the drop-down list also takes the focus from the edit, with the popup reason. The
    // typing is not over then, so the text is not applied yet.
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        if (watched == Combo(IDC_SLAVE)->lineEdit()) {
            OnSlaveOrSpiEdit();
        } else if (watched == Combo(IDC_MAXPOINTS)->lineEdit()) {
            OnEditMaxPoints();
        }
    }
    // The focus event is passed on even after its text was applied, because the edit still has to
    // process the loss of focus itself.
    return QDialog::eventFilter(watched, event);
}

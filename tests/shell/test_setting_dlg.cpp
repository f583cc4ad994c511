/*
 * Drives the settings dialog through its own controls and compares the outcome with the global
 * records g_LinkConf and g_PanelConf, the simulated board's settings and the protocol objects in
 * g_pComm. Most tests walk a table of cases under SCOPED_TRACE, so a failure names its row. The
 * records are shared global state: a test fills or resets them first, then shows a dialog, because
 * showing it is what copies the record into the controls. After that an item is chosen or a button
 * clicked, and the records, the board and the redrawn controls are read back.
 */
#include "MainWindowTestSupport.h"
#include "SettingsTestSupport.h"
#include "ShellTestSupport.h"

#include "core/Records.h"
#include "hidbridge.h"
#include "shell/CommTable.h"
#include "shell/settings/HexEntry.h"
#include "sim/SimWorld.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <functional>
#include <optional>

using namespace settingdlg;

namespace shelltest {
namespace {

// Base for the tests that need no main window. board() returns the settings by value, so each call
// is a snapshot of that moment, and a test must call it again after every action. It needs a board
// present in the simulated world.
class SettingDlgTest : public ShellTest {
protected:
    static sim::BoardSettings board() { return sim::world().board()->settings(); }
};

// Reads the entries in display order. An empty combo gives an empty list, which is what a row's {}
// is compared with.
QStringList itemsOf(QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) {
        items << combo->itemText(i);
    }
    return items;
}

// N is deduced from the array, so the expected list follows the length of the dialog's own table;
// only a real array fits, not a pointer.
template <std::size_t N>
QStringList listOf(const char* const (&items)[N]) {
    QStringList list;
    for (const char* item : items) {
        list << QLatin1String(item);
    }
    return list;
}

// ---- FillLinkControls ---------------------------------------------------------------------------

TEST_F(SettingDlgTest, FillLinkControlsShowsEachInterfaceWithItsListsStatesIdsAndProtocolOptions) {
    // Even addresses in steps of two, so entry n is 0x70 + 2n: entry 2 is 0x74, the one chosen by
    // index in the board test below.
    const QStringList slaveAddresses{"0x70", "0x72", "0x74", "0x76", "0x78", "0x7A", "0x7C", "0x7E"};
    struct Row {
        const char* name;
        // Record before the dialog is shown.
        std::uint8_t opened, iface, readMode, clock, slave, spiMode, protocol, fwMajor, fwMinor, swapXY;
        // What the dialog shows.
        int interfaceItem;
        // An empty list here means the combo must hold no entries at all, and its item is then -1,
        // Qt's index for no current item.
        QStringList clocks;
        int clockItem;
        QStringList slaves;
        QString slaveText;
        QStringList spiModes;
        int spiModeItem;
        // Whether each control is enabled. A disabled control may still be shown, so this is
        // checked apart from the shown flags below.
        bool readModeOn, clockOn, slaveOn, protocolOn, spiModeOn;
        QString pid, vid;
        bool pointIdShown, lengthByteShown, win7Shown;
        // Major 0x82 with minor 3 is expected as V2.3, while major 0x02 or 0 leaves the plain
        // caption. The maxima are what the edits show, so with swapped axes the record's 1080 by
        // 1920 appears as 1920 by 1080.
        QString firmware, maxX, maxY;
    };
    // clang-format off
    const Row rows[] = {
        {"I2C, IIC Standard",
         1, 0, 1, 4, 0x74, 0xFF, 1, 0x82, 3, 0,
         0, listOf(kI2cClocks), 4, slaveAddresses, "0x74", {}, -1,
         true, true, true, true, false,
         "0x81b9", "0x10c4",
         true, true, false,
         "Brodix Board:HID interface,V2.3", "1080", "1920"},
        {"SPI, KZT_26Bytes, Tx and Rx swapped",
         1, 1, 0, 7, 0x70, 2, 0, 0x02, 3, 1,
         1, listOf(kSpiClocks), 7, {}, "", listOf(kSpiModes), 2,
         true, true, false, true, true,
         "0x81b9", "0x10c4",
         true, false, false,
         "Brodix board FW version", "1920", "1080"},
        {"USB, WIN7",
         1, 2, 1, 0, 0x70, 0, 4, 0x82, 3, 0,
         2, {}, -1, {}, "", {}, -1,
         false, false, false, true, false,
         "0x1234", "0xabcd",
         false, false, true,
         "Brodix Board:HID interface,V2.3", "1080", "1920"},
        // With no device the protocol list keeps the entry it showed (the first, in a new dialog), and
        // the options follow that entry.
        {"no device, IIC Standard_B",
         0, 0, 1, 4, 0x74, 0, 5, 0, 0, 0,
         0, {}, -1, {}, "", {}, -1,
         false, false, false, false, false,
         "0x1234", "0xabcd",
         true, false, false,
         "Brodix board FW version", "1080", "1920"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both records start from their defaults in every row, so nothing carries over from the
        // row before.
        g_LinkConf = LinkConf{};
        g_LinkConf.bOpened = row.opened;
        g_LinkConf.nInterface = row.iface;
        g_LinkConf.nReadMode = row.readMode;
        g_LinkConf.nClock = row.clock;
        g_LinkConf.nSlaveAddr = row.slave;
        g_LinkConf.nSpiMode = row.spiMode;
        g_LinkConf.nProtocol = row.protocol;
        g_LinkConf.nFwMajor = row.fwMajor;
        g_LinkConf.nFwMinor = row.fwMinor;
        g_PanelConf = PanelConf{};
        // These ids differ from 0x81b9 and 0x10c4 on purpose: the I2C and SPI rows must show those
        // two, the USB and no-device rows the record's own.
        g_PanelConf.nUsbPid = 0x1234;
        g_PanelConf.nUsbVid = 0xABCD;
        g_PanelConf.nMaxX = 1080;
        g_PanelConf.nMaxY = 1920;
        g_PanelConf.bSwapXY = row.swapXY;
        g_PanelConf.nMaxPoints = 7;

        // A new dialog for each row, built after the records are complete. The no-device row also
        // depends on it, since its protocol list must still stand at the first entry.
        ScriptedSettingDlg dialog;
        dialog.show();  // fills the link controls for the record's interface, or for no device

        EXPECT_EQ(dialog.Combo(IDC_INTERFACE)->currentIndex(), row.interfaceItem);
        EXPECT_EQ(itemsOf(dialog.Combo(IDC_CLOCK)), row.clocks);
        EXPECT_EQ(dialog.Combo(IDC_CLOCK)->currentIndex(), row.clockItem);
        EXPECT_EQ(itemsOf(dialog.Combo(IDC_SLAVE)), row.slaves);
        EXPECT_EQ(dialog.Combo(IDC_SLAVE)->currentText(), row.slaveText);
        EXPECT_EQ(itemsOf(dialog.Combo(IDC_SPIMODE)), row.spiModes);
        EXPECT_EQ(dialog.Combo(IDC_SPIMODE)->currentIndex(), row.spiModeItem);
        // The no-device row records protocol 5 but shows no length byte option, as for protocol 0,
        // so its list is not compared with the record.
        if (row.opened) {
            EXPECT_EQ(dialog.Combo(IDC_PROTOCOL)->currentIndex(), row.protocol);
        }
        EXPECT_EQ(dialog.GetDlgItem(IDC_READMODE)->isEnabled(), row.readModeOn);
        EXPECT_EQ(dialog.GetDlgItem(IDC_CLOCK)->isEnabled(), row.clockOn);
        EXPECT_EQ(dialog.GetDlgItem(IDC_SLAVE)->isEnabled(), row.slaveOn);
        EXPECT_EQ(dialog.GetDlgItem(IDC_PROTOCOL)->isEnabled(), row.protocolOn);
        EXPECT_EQ(dialog.GetDlgItem(IDC_SPIMODE)->isEnabled(), row.spiModeOn);
        EXPECT_EQ(dialog.Edit(IDC_PID)->text(), row.pid);
        EXPECT_EQ(dialog.Edit(IDC_VID)->text(), row.vid);
        // isHidden() looks only at the control's own state, so the result does not depend on
        // whether a parent is on screen.
        EXPECT_EQ(!dialog.GetDlgItem(IDC_POINTID)->isHidden(), row.pointIdShown);
        EXPECT_EQ(!dialog.GetDlgItem(IDC_LENGTHBYTE)->isHidden(), row.lengthByteShown);
        EXPECT_EQ(!dialog.GetDlgItem(IDC_WIN7_SERIAL)->isHidden(), row.win7Shown);
        EXPECT_EQ(!dialog.GetDlgItem(IDC_WIN7_PARALLEL)->isHidden(), row.win7Shown);
        EXPECT_EQ(static_cast<QLabel*>(dialog.GetDlgItem(IDC_FIRMWARE))->text(), row.firmware);
        EXPECT_EQ(dialog.Edit(IDC_MAXX)->text(), row.maxX);
        EXPECT_EQ(dialog.Edit(IDC_MAXY)->text(), row.maxY);
        EXPECT_EQ(dialog.Combo(IDC_MAXPOINTS)->currentText(), QStringLiteral("7"));
        EXPECT_EQ(dialog.m_nScreenMode, 1) << "the maximum pixel size, whatever the record holds";
        // In pixel mode the size edits are open and the zoom edit is locked.
        EXPECT_TRUE(dialog.Edit(IDC_MAXX)->isEnabled());
        EXPECT_FALSE(dialog.Edit(IDC_ZOOM)->isEnabled());
    }
}

// ---- Bus settings reach the board at once ------------------------------------------------------

TEST_F(SettingDlgTest, EachLinkChoiceReachesTheBoardAtOnceAndEveryProtocolObject) {
    openBoard();
    ScriptedSettingDlg dialog;
    dialog.show();
    // The first steps rely on starting in I2C: only there does a clock choice go to the board's
    // i2cClock.
    ASSERT_EQ(dialog.Combo(IDC_INTERFACE)->currentIndex(), 0);

    // True only if every protocol object has the given interface and slave address and a nonzero
    // device handle. One object left behind with old link fields is enough to fail the step.
    auto allObjectsHold = [](std::uint8_t iface, std::uint8_t slave) {
        for (const auto& comm : g_pComm) {
            if (comm->m_nInterface != iface || comm->m_nSlaveAddr != slave || comm->m_hDevice == 0) {
                return false;
            }
        }
        return true;
    };
    // The board and record values are held as functions because they must be read after act has
    // run; values taken while the table is built would be the old ones.
    struct Step {
        const char* name;
        std::function<void()> act;
        std::function<std::uint8_t(const sim::BoardSettings&)> onBoard;
        std::uint8_t boardValue;
        std::function<std::uint8_t()> inRecord;
        std::uint8_t recordValue;
        std::uint8_t iface, slave;  // every protocol object's link fields afterwards
    };
    // The board keeps separate I2C and SPI clocks, while the record has one nClock for whichever
    // interface is chosen.
    const auto i2cClock = [](const sim::BoardSettings& s) { return s.i2cClock; };
    const auto slaveAddress = [](const sim::BoardSettings& s) { return s.slaveAddress; };
    // The order matters, since each step starts from the state the last one left. Address 0x7A
    // stays through the SPI steps, and the final return to I2C must bring nClock from 5 back to
    // the 3 set in the first step. The lambdas hold the dialog by reference, so it must outlive
    // the table.
    const Step steps[] = {
        {"I2C clock", [&] { selectItem(dialog, IDC_CLOCK, 3); }, i2cClock, 3,
         [] { return g_LinkConf.nClock; }, 3, 0, 0x70},
        {"read mode", [&] { selectItem(dialog, IDC_READMODE, 0); },
         [](const sim::BoardSettings& s) { return s.touchMode; }, 0, [] { return g_LinkConf.nReadMode; }, 0,
         0, 0x70},
        {"slave address from the list", [&] { selectItem(dialog, IDC_SLAVE, 2); }, slaveAddress, 0x74,
         [] { return g_LinkConf.nSlaveAddr; }, 0x74, 0, 0x74},
        {"typed slave address with 0x", [&] { typeAndLeave(dialog, IDC_SLAVE, QStringLiteral(" 0x76 ")); },
         slaveAddress, 0x76, [] { return g_LinkConf.nSlaveAddr; }, 0x76, 0, 0x76},
        {"typed slave address without 0x", [&] { typeAndLeave(dialog, IDC_SLAVE, QStringLiteral("7a")); },
         slaveAddress, 0x7A, [] { return g_LinkConf.nSlaveAddr; }, 0x7A, 0, 0x7A},
        {"typed value wider than a byte: refused",
         [&] { typeAndLeave(dialog, IDC_SLAVE, QStringLiteral("0x17A")); }, slaveAddress, 0x7A,
         [] { return g_LinkConf.nSlaveAddr; }, 0x7A, 0, 0x7A},
        {"interface SPI", [&] { selectItem(dialog, IDC_INTERFACE, 1); },
         [](const sim::BoardSettings& s) { return s.interface; }, 1, [] { return g_LinkConf.nInterface; }, 1,
         1, 0x7A},
        {"SPI clock", [&] { selectItem(dialog, IDC_CLOCK, 5); },
         [](const sim::BoardSettings& s) { return s.spiClock; }, 5, [] { return g_LinkConf.nClock; }, 5, 1,
         0x7A},
        {"SPI mode", [&] { selectItem(dialog, IDC_SPIMODE, 2); },
         [](const sim::BoardSettings& s) { return s.spiMode; }, 2, [] { return g_LinkConf.nSpiMode; }, 2, 1,
         0x7A},
        {"back to I2C: the board's clock is read back", [&] { selectItem(dialog, IDC_INTERFACE, 0); },
         i2cClock, 3, [] { return g_LinkConf.nClock; }, 3, 0, 0x7A},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // board() is called here, after the action, to get a fresh snapshot.
        EXPECT_EQ(step.onBoard(board()), step.boardValue);
        EXPECT_EQ(step.inRecord(), step.recordValue);
        EXPECT_TRUE(allObjectsHold(step.iface, step.slave));
    }
    // The entry was typed as 7a and is shown in the list's own form, with prefix and capitals.
    EXPECT_EQ(dialog.Combo(IDC_SLAVE)->currentText(), QStringLiteral("0x7A"));
    EXPECT_EQ(dialog.Combo(IDC_CLOCK)->count(), 5) << "the I2C clocks again";
}

// Spaces around the entry and the case of prefix and digits do not matter. Reading ends at the
// first character that is not a hex digit, so 74h gives 0x74, but an entry with no digit to begin
// with, such as x74 or a bare 0x, gives no value.
TEST(HexEntry, ReadsHexWithOrWithoutThePrefixAndNeverDropsDigits) {
    const struct {
        const char* text;
        // No value is distinct from zero: the text 0 gives 0, an empty text gives nullopt. The
        // nine digits of 0x123456789 give kHexEntryTooLarge rather than a shortened number.
        std::optional<std::uint64_t> value;
    } cases[] = {
        {"0x74", 0x74},
        {"74", 0x74},
        {" 0X7a ", 0x7A},
        {"0x81B9", 0x81B9},
        {"81b9", 0x81B9},
        {"74h", 0x74},
        {"0", 0},
        {"", std::nullopt},
        {"0x", std::nullopt},
        {"zz", std::nullopt},
        {"x74", std::nullopt},
        {"0x123456789", kHexEntryTooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadHexEntry(QLatin1String(c.text)), c.value);
    }
}

// ---- Protocol change ----------------------------------------------------------------------------

class SettingDlgWindowTest : public MainWindowTest {};

// The records are set by hand to an open I2C link, without opening a board, because only the
// window's page handling and the option controls are checked.
TEST_F(SettingDlgWindowTest, AProtocolChangeStartsTheCurrentPageAgainAndShowsThatProtocolsOptions) {
    openWindow();
    g_LinkConf.bOpened = 1;
    g_LinkConf.nInterface = 0;
    ScriptedSettingDlg dialog(window_.get());
    dialog.show();
    // Drops whatever was logged while the window and dialog opened, so the first row sees only its
    // own entries.
    log_.clear();

    const struct {
        int protocol;
        bool pointId, lengthByte, win7;
    } rows[] = {
        {0, true, false, false}, {1, true, true, false}, {2, true, false, false}, {3, true, true, false},
        {4, false, false, true}, {5, true, true, false}, {6, true, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.protocol);
        selectItem(dialog, IDC_PROTOCOL, row.protocol);
        EXPECT_EQ(g_LinkConf.nProtocol, row.protocol);
        // Comparing the whole log proves that the page was started exactly once and nothing else
        // was logged. It is cleared afterwards so that entries do not add up from row to row.
        EXPECT_EQ(log_, Log{"activate CConfigDlg (reading)"});
        log_.clear();
        EXPECT_EQ(!dialog.GetDlgItem(IDC_POINTID)->isHidden(), row.pointId);
        EXPECT_EQ(!dialog.GetDlgItem(IDC_LENGTHBYTE)->isHidden(), row.lengthByte);
        EXPECT_EQ(!dialog.GetDlgItem(IDC_WIN7_SERIAL)->isHidden(), row.win7);
        EXPECT_EQ(!dialog.GetDlgItem(IDC_WIN7_PARALLEL)->isHidden(), row.win7);
        // For protocol 4 the point id box is hidden yet must be checked, so its state is tested
        // apart from its visibility.
        if (row.win7) {
            EXPECT_TRUE(dialog.Button(IDC_POINTID)->isChecked()) << "the USB panel reports point ids";
        }
    }
}

// ---- Coordinates --------------------------------------------------------------------------------

TEST_F(SettingDlgTest, MaximumPixelValuesOutsideTheirRangeAreRefusedAndSwappedAxesAreStoredCrosswise) {
    // Accepted values run from 1 to 65535. Anything else leaves the record at its default 320 and
    // puts 320 back into the edit. In the swapped row the 800 from the x edit goes to nMaxY, and
    // the 480 from the y edit goes to nMaxX.
    const struct {
        const char* name;
        const char* maxX;
        bool swap;
        std::uint32_t nMaxX, nMaxY;
        const char* shownX;
    } rows[] = {
        {"a size", "800", false, 800, 480, "800"},
        {"one pixel", "1", false, 1, 480, "1"},
        {"the largest", "65535", false, 65535, 480, "65535"},
        {"one more than the largest", "65536", false, 320, 480, "320"},
        {"what 0xFFFFFFFF shows as", "-1", false, 320, 480, "320"},
        {"zero", "0", false, 320, 480, "320"},
        {"negative", "-5", false, 320, 480, "320"},
        {"not a number", "abc", false, 320, 480, "320"},
        {"empty", "", false, 320, 480, "320"},
        {"swapped: the x edit is the record's y", "800", true, 480, 800, "800"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        g_PanelConf = PanelConf{};
        ScriptedSettingDlg dialog;
        dialog.show();
        // The refused rows expect 320 afterwards, so the row stops here if the default is
        // different.
        ASSERT_EQ(dialog.Edit(IDC_MAXX)->text(), QStringLiteral("320"));
        dialog.Edit(IDC_MAXX)->setText(QLatin1String(row.maxX));
        // Set before the corner is clicked, because that one click applies the edits and the swap
        // box together.
        dialog.Button(IDC_SWAPXY)->setChecked(row.swap);
        dialog.Button(IDC_ORIGIN_BR)->click();  // a corner applies the coordinate settings
        EXPECT_EQ(g_PanelConf.nOrigin, 3u);
        EXPECT_EQ(g_PanelConf.bSwapXY, row.swap ? 1 : 0);
        EXPECT_EQ(g_PanelConf.nMaxX, row.nMaxX);
        EXPECT_EQ(g_PanelConf.nMaxY, row.nMaxY);
        // The edit is written back from the record: a refused text is replaced, and with swapped
        // axes it still shows 800 although nMaxX is 480.
        EXPECT_EQ(dialog.Edit(IDC_MAXX)->text(), QLatin1String(row.shownX));
    }
}

// Compares the width each control asks for with the width it has, once per interface, since the
// interface changes the lists and which controls are enabled.
TEST_F(SettingDlgTest, EveryTextOfTheDialogIsShownWhole) {
    for (const std::uint8_t iface : {0, 1, 2}) {
        SCOPED_TRACE(static_cast<int>(iface));
        g_LinkConf = LinkConf{};
        g_LinkConf.bOpened = 1;
        g_LinkConf.nInterface = iface;
        g_LinkConf.nReadMode = 0;
        g_LinkConf.nClock = 0;
        g_LinkConf.nSpiMode = 0;
        // This major version selects the longer firmware text, the harder one to fit.
        g_LinkConf.nFwMajor = 0x82;
        ScriptedSettingDlg dialog;
        dialog.show();
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            // Editable combos are left out, as their text can scroll inside the edit field.
            const bool text = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                              (qobject_cast<QComboBox*>(w) && !qobject_cast<QComboBox*>(w)->isEditable());
            // Only controls with a ctrlId count, which passes over helper widgets inside them.
            // isVisibleTo() leaves out controls hidden for this interface.
            if (text && w->isVisibleTo(&dialog) && w->property("ctrlId").isValid()) {
                EXPECT_LE(w->sizeHint().width(), w->width()) << w->property("ctrlId").toInt();
            }
        }
    }
}

// Nothing is written to the record here: the version has to arrive from the board when it is
// opened, unlike in the table test that sets it by hand.
TEST_F(SettingDlgTest, TheSimulatedBoardReportsAFirmwareVersionTheDialogShows) {
    openBoard();
    ScriptedSettingDlg dialog;
    dialog.show();
    EXPECT_EQ(static_cast<QLabel*>(dialog.GetDlgItem(IDC_FIRMWARE))->text(),
              QStringLiteral("Brodix Board:HID interface,V2.3"));
}

// ---- USB ids ------------------------------------------------------------------------------------

TEST_F(SettingDlgTest, ChangedUsbIdsReopenTheDeviceUnderTheNewIds) {
    // A second board under other ids, added before any row runs. Its major version 0x85 differs
    // from the first board's 0x82, so the record shows which of the two is open.
    sim::BoardConfig other;
    other.vendorId = 0x1234;
    other.productId = 0x5678;
    other.firmwareMajor = 0x85;
    other.firmwareMinor = 1;
    sim::world().addBoard(other);

    // One bad id refuses both: with 0x as the product id, the readable vendor id 0x1234 is not
    // stored either. 0x15678 must not be cut to 16 bits, as that would give 0x5678, the second
    // board's product id.
    const struct {
        const char* name;
        const char* pid;
        const char* vid;
        bool reopened;
        std::uint32_t nUsbPid, nUsbVid;
    } rows[] = {
        {"the same ids", "0x81b9", "0x10c4", false, 0x81B9, 0x10C4},
        {"an unreadable id", "0x", "0x1234", false, 0x81B9, 0x10C4},
        {"an id wider than 16 bits", "0x15678", "0x1234", false, 0x81B9, 0x10C4},
        {"new ids, without and with 0x", "5678", "0x1234", true, 0x5678, 0x1234},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        g_LinkConf = LinkConf{};
        g_PanelConf = PanelConf{};
        // The last row leaves the new ids in use, so the first board's ids are set again before
        // opening, product id first.
        KV_SetUsbPidVid(0x81B9, 0x10C4);
        openBoard();
        // Remembered before the dialog acts, as a changed handle is the sign that the device was
        // reopened.
        const std::uint32_t handle = CurrentComm()->m_hDevice;

        ScriptedSettingDlg dialog;
        dialog.show();
        selectItem(dialog, IDC_INTERFACE, 2);  // the ids are the panel's own in USB mode
        dialog.Edit(IDC_PID)->setText(QLatin1String(row.pid));
        dialog.Edit(IDC_VID)->setText(QLatin1String(row.vid));
        dialog.Button(IDC_SET)->click();

        EXPECT_EQ(g_PanelConf.nUsbPid, row.nUsbPid);
        EXPECT_EQ(g_PanelConf.nUsbVid, row.nUsbVid);
        // Checked apart from the comparison below, because a failed reopen would leave 0, which
        // also differs from the old handle.
        EXPECT_NE(CurrentComm()->m_hDevice, 0u);
        EXPECT_EQ(CurrentComm()->m_hDevice != handle, row.reopened);
        EXPECT_EQ(g_LinkConf.nFwMajor, row.reopened ? 0x85 : 0x82) << "the version of the board now open";
        EXPECT_EQ(g_LinkConf.nInterface, 2) << "USB stays chosen";
        // Closes the device so that the next row opens its board afresh under the ids it sets.
        KV_CloseDevice();
    }
}

}  // namespace
}  // namespace shelltest

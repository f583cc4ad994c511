/*
 * Checks that the settings dialog's save and load buttons and the functions beneath them agree on
 * one 58-byte file format. Records go out through WriteSettingsFile or the save button and come
 * back through ReadSettingsFile or the load button, and are compared as encoded bytes or field by
 * field. Because a load through the dialog also writes System.sys, tests that load point
 * dialog.systemFile into a temporary folder first. The last test runs with a main window and an
 * open simulated board, and follows a load through to the board's settings and the page messages.
 */
#include "MainWindowTestSupport.h"
#include "SettingsTestSupport.h"
#include "ShellTestSupport.h"

#include "core/Records.h"
#include "core/SystemFileFormat.h"
#include "shell/CommTable.h"
#include "shell/SystemFile.h"
#include "shell/settings/SettingsFile.h"
#include "sim/SimWorld.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <iterator>

#include <sys/stat.h>

using namespace settingdlg;

namespace shelltest {
namespace {

// SHELL_FIXTURES has to expand to a string literal, since it is joined to the file name at compile
// time.
QString fixture() {
    return QStringLiteral(SHELL_FIXTURES "/settings-known.dat");
}

// The records the fixture holds.
void knownRecords(LinkConf& link, PanelConf& panel) {
    // hDevice is not set here because the file does not hold it; a test that cares about the
    // handle sets it itself.
    panel.nMaxPoints = 10;
    panel.nOrigin = 2;
    panel.nRxNum = 12;
    panel.nScreenMode = 1;
    panel.bPointId = 1;
    panel.bSwapXY = 1;
    panel.bLengthByte = 0;
    panel.nTxNum = 20;
    panel.nUsbPid = 0x81B9;
    panel.nUsbVid = 0x10C4;
    panel.nWin7Mode = 1;
    panel.nMaxX = 1080;
    panel.nMaxY = 1920;
    panel.nZoom = 64;
    link.bOpened = 1;
    link.nClock = 4;
    link.nFwMajor = 0x82;
    link.nInterface = 0;
    link.nReadMode = 1;
    link.nFwMinor = 3;
    link.nSpiMode = 2;
    link.nProtocol = 1;
    link.nSlaveAddr = 0x74;
    link.nMaxPoints = 10;
}

// The QByteArray constructor copies the bytes, so the result stays valid after a temporary vector
// passed in has gone.
QByteArray bytesOf(const std::vector<std::uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Encodes both records in the System.sys layout, which gives the tests one value to compare when
// they must show that no field of either record changed.
QByteArray systemBytes(const LinkConf& link, const PanelConf& panel) {
    const SystemFileBytes bytes = EncodeSystemFile(link, panel);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

class SettingsFileTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
    }
    QString path(const char* name) const { return dir_.filePath(QLatin1String(name)); }

    QTemporaryDir dir_;
};

// Saves through the dialog twice, once to a good path and once to a folder that does not exist. A
// successful save also sets the global device handle to 0xFFFFFFFF, while a failed one must leave
// it as it was.
TEST_F(SettingsFileTest, AKnownRecordIsSavedAsTheGolden58Bytes) {
    const QByteArray golden = readFile(fixture());
    ASSERT_EQ(golden.size(), 58);
    // The 58th byte is the closing byte and has the value 1; the records themselves take the 57
    // bytes before it.
    ASSERT_EQ(golden.back(), 1);

    knownRecords(g_LinkConf, g_PanelConf);
    g_PanelConf.bPointId = 3;  // any flag other than 0 is written as 1
    g_LinkConf.hDevice = 0x1234;
    ScriptedSettingDlg dialog;
    dialog.saveName = path("saved.dat");
    dialog.Button(IDC_SAVECONF)->click();
    EXPECT_EQ(readFile(dialog.saveName), golden);
    EXPECT_EQ(g_LinkConf.hDevice, 0xFFFFFFFFu);
    EXPECT_TRUE(dialog.errors.empty());

    // The handle is set again because the successful save above has just replaced it; otherwise
    // the last check could not tell whether the failed save had touched it.
    g_LinkConf.hDevice = 0x1234;
    dialog.saveName = path("no-such-folder/saved.dat");
    dialog.Button(IDC_SAVECONF)->click();
    ASSERT_EQ(dialog.errors.size(), 1u);
    EXPECT_EQ(dialog.errors[0],
              std::make_pair(QStringLiteral("Create file failed!"), QStringLiteral("Error")));
    EXPECT_EQ(g_LinkConf.hDevice, 0x1234u) << "nothing saved, nothing changed";
}

TEST_F(SettingsFileTest, ASavedFileLoadsBackToTheSameRecordsWithOrWithoutItsClosingByte) {
    LinkConf known;
    PanelConf knownPanel;
    knownRecords(known, knownPanel);
    ASSERT_TRUE(WriteSettingsFile(path("a.dat"), known, knownPanel));
    const QByteArray saved = readFile(path("a.dat"));
    // Drops only the closing byte, so b.dat ends exactly where the records end.
    writeFile(path("b.dat"), saved.left(57));

    for (const char* name : {"a.dat", "b.dat"}) {
        SCOPED_TRACE(name);
        LinkConf link;
        PanelConf panel;
        ASSERT_EQ(ReadSettingsFile(path(name), link, panel), SettingsFileResult::Loaded);
        // Encoding adds the closing byte again, so both files must give the full 58 bytes, b.dat
        // included.
        EXPECT_EQ(bytesOf(EncodeSettingsFile(link, panel)), saved);
        EXPECT_EQ(link.hDevice, LinkConf{}.hDevice) << "not in the file";
    }
}

TEST_F(SettingsFileTest, ValuesOutOfRangeLoadAsStartValuesAsSystemSysValuesDo) {
    LinkConf bad;
    PanelConf badPanel;
    knownRecords(bad, badPanel);
    // Five fields are spoiled and the others stay as knownRecords set them. WriteSettingsFile
    // stores such values without complaint; the range check happens on reading, and field by
    // field, so one bad field does not cost the good ones.
    bad.nProtocol = 9;
    bad.nMaxPoints = 0;
    badPanel.nMaxX = 0;
    badPanel.nOrigin = 7;
    badPanel.nUsbPid = 0x12345;
    ASSERT_TRUE(WriteSettingsFile(path("bad.dat"), bad, badPanel));

    LinkConf link;
    PanelConf panel;
    ASSERT_EQ(ReadSettingsFile(path("bad.dat"), link, panel), SettingsFileResult::Loaded);
    EXPECT_EQ(link.nProtocol, LinkConf{}.nProtocol);
    EXPECT_EQ(link.nMaxPoints, LinkConf{}.nMaxPoints);
    EXPECT_EQ(panel.nMaxX, PanelConf{}.nMaxX);
    EXPECT_EQ(panel.nOrigin, PanelConf{}.nOrigin);
    EXPECT_EQ(panel.nUsbPid, PanelConf{}.nUsbPid);
    EXPECT_EQ(panel.nMaxY, 1920u) << "values in range are taken";
    EXPECT_EQ(link.nSlaveAddr, 0x74);
}

// Channel counts, zoom and maximum pixels of 0xFFFFFFFF used to load, show as "-1" in the dialog,
// pass its OK and reach System.sys; the graph page then drew nothing.
TEST_F(SettingsFileTest, HugeCountsAndSizesLoadAsStartValuesAndTheDialogShowsThose) {
    LinkConf bad;
    PanelConf badPanel;
    knownRecords(bad, badPanel);
    badPanel.nTxNum = badPanel.nRxNum = badPanel.nZoom = badPanel.nMaxX = badPanel.nMaxY = 0xFFFFFFFF;
    badPanel.bSwapXY = 0;
    ASSERT_TRUE(WriteSettingsFile(path("huge.dat"), bad, badPanel));

    ScriptedSettingDlg dialog;
    // The dialog writes its System.sys here after the load, inside the temporary folder.
    dialog.systemFile = path("System.sys");
    dialog.openName = path("huge.dat");
    dialog.Button(IDC_LOADCONF)->click();
    EXPECT_TRUE(dialog.errors.empty());
    const PanelConf start;
    EXPECT_EQ(g_PanelConf.nTxNum, start.nTxNum);
    EXPECT_EQ(g_PanelConf.nRxNum, start.nRxNum);
    EXPECT_EQ(g_PanelConf.nZoom, start.nZoom);
    EXPECT_EQ(g_PanelConf.nMaxX, start.nMaxX);
    EXPECT_EQ(g_PanelConf.nMaxY, start.nMaxY);
    // The edit boxes must show the values as corrected, not the 0xFFFFFFFF read from the file.
    EXPECT_EQ(dialog.Edit(IDC_MAXX)->text(), QString::number(start.nMaxX));
    EXPECT_EQ(dialog.Edit(IDC_MAXY)->text(), QString::number(start.nMaxY));
    EXPECT_EQ(dialog.systemFileWrites, 1) << "what was saved holds the start values";
}

// Runs the load button on files that cannot be opened or that end too early. Each row must give
// exactly one error and leave the global records, System.sys and the open board as they were.
TEST_F(SettingsFileTest, AShortOrMissingFileChangesNothing) {
    openBoard();
    const QByteArray golden = readFile(fixture());
    const struct {
        const char* name;
        int length;  // -1: no file, -2: a FIFO nobody writes to (opening it would block for ever)
        const char* error;
        const char* caption;
    } rows[] = {
        {"missing", -1, "Can't open file!", "Error"},
        {"a FIFO", -2, "Can't open file!", "Error"},
        {"empty", 0, "Unexpected end of file while reading %1.", "Tactilab"},
        {"one byte", 1, "Unexpected end of file while reading %1.", "Tactilab"},
        {"panel record only", 47, "Unexpected end of file while reading %1.", "Tactilab"},
        {"one byte short of the record", 56, "Unexpected end of file while reading %1.", "Tactilab"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The row's name doubles as its file name, so each row has a path of its own.
        const QString file = path(row.name);
        if (row.length >= 0) {
            // A length of 0 still creates a file, an empty one, which must be told apart from a
            // missing one: it opens, and then fails on reading.
            writeFile(file, golden.left(row.length));
        } else if (row.length == -2) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        }
        // 777 differs from the fixture's 1080, so a panel record taken over before the file turned
        // out too short would show up in the comparison.
        g_PanelConf.nMaxX = 777;
        const QByteArray before = systemBytes(g_LinkConf, g_PanelConf);
        const sim::BoardSettings boardBefore = sim::world().board()->settings();

        ScriptedSettingDlg dialog;
        dialog.systemFile = path("System.sys");
        dialog.openName = file;
        dialog.Button(IDC_LOADCONF)->click();

        ASSERT_EQ(dialog.errors.size(), 1u);
        // The open error has no %1, and arg() then returns the text unchanged; the read error gets
        // the full path put in.
        EXPECT_EQ(dialog.errors[0].first, QString::fromLatin1(row.error).arg(file));
        EXPECT_EQ(dialog.errors[0].second, QLatin1String(row.caption));
        EXPECT_EQ(systemBytes(g_LinkConf, g_PanelConf), before);
        EXPECT_EQ(dialog.systemFileWrites, 0);
        EXPECT_EQ(sim::world().board()->settings().slaveAddress, boardBefore.slaveAddress);
        EXPECT_NE(CurrentComm()->m_hDevice, 0u) << "the board stays open";
    }
}

class SettingsLoadTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
    }
    QTemporaryDir dir_;
};

// Follows one load through its effects in turn: the System.sys on disk, the board's own settings,
// the dialog's boxes and the messages to the current page.
TEST_F(SettingsLoadTest, LoadingSavesSystemSysSendsTheSettingsToTheBoardAndRestartsTheCurrentPage) {
    openWindow();
    openBoard();
    auto board = sim::world().board();
    sim::BoardSettings settings = board->settings();
    // Touch mode and read mode both start at 0 while the fixture holds read mode 1, so the 1 found
    // on the board later can only come from the load.
    settings.touchMode = 0;
    board->setSettings(settings);
    g_LinkConf.nReadMode = 0;

    ScriptedSettingDlg dialog(window_.get());
    dialog.show();
    dialog.systemFile = dir_.filePath(QStringLiteral("System.sys"));
    dialog.openName = fixture();
    // Cleared after the window, the board and the dialog are up, so that only messages caused by
    // the load are compared.
    log_.clear();
    dialog.Button(IDC_LOADCONF)->click();

    EXPECT_TRUE(dialog.errors.empty());
    ASSERT_EQ(dialog.systemFileWrites, 1);
    LinkConf saved;
    PanelConf savedPanel;
    ASSERT_TRUE(ReadSystemFile(dialog.systemFile, saved, savedPanel));
    EXPECT_EQ(saved.nSlaveAddr, 0x74);
    EXPECT_EQ(saved.nClock, 4);
    EXPECT_EQ(saved.nProtocol, 1);
    // The board is open again by now, yet the saved record holds 0xFFFFFFFF and not the live
    // handle.
    EXPECT_EQ(saved.hDevice, 0xFFFFFFFFu);
    EXPECT_EQ(savedPanel.nMaxX, 1080u);
    EXPECT_EQ(savedPanel.nOrigin, 2u);

    EXPECT_EQ(board->settings().slaveAddress, 0x74);
    EXPECT_EQ(board->settings().i2cClock, 4);
    EXPECT_EQ(board->settings().touchMode, 1);
    EXPECT_NE(CurrentComm()->m_hDevice, 0u) << "opened again under the loaded ids";
    EXPECT_EQ(dialog.Combo(IDC_SLAVE)->currentText(), QStringLiteral("0x74"));
    EXPECT_EQ(dialog.Combo(IDC_PROTOCOL)->currentIndex(), 1);
    EXPECT_EQ(dialog.Combo(IDC_MAXPOINTS)->currentText(), QStringLiteral("10"));

    // The page messages; the touch read thread reads the new link once, which adds a touch.
    const auto messages = [&] {
        Log shown;
        // rfind with position 0 can match only at the start of the entry, so this drops entries
        // that begin with "touch " and keeps any that merely contain it.
        std::copy_if(log_.begin(), log_.end(), std::back_inserter(shown),
                     [](const std::string& entry) { return entry.rfind("touch ", 0) != 0; });
        return shown;
    };
    EXPECT_EQ(messages(), (Log{"deactivate CConfigDlg (reading)", "activate CConfigDlg (reading)"}));
    // Deactivate and activate are logged before click() returns, but the refresh comes later, so
    // the test has to wait for the third message.
    ASSERT_TRUE(waitUntil([&] { return messages().size() == 3; }));
    EXPECT_EQ(messages().back(), "refresh CConfigDlg");
}

}  // namespace
}  // namespace shelltest

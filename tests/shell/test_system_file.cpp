/*
 * Checks the 64-byte System.sys: where each field lies, how a load treats short, long, missing or
 * out-of-range content, and how a save behaves when it cannot finish. SaveSystemFileTo writes the
 * global records g_LinkConf and g_PanelConf, and LoadSystemFileFrom fills them, then passes the
 * USB ids to the bridge and the link fields to the protocol objects. Most tests write a file of
 * their own making, load it, and compare the globals with the expected records by encoding both.
 * Several count on the globals holding their start values when the test begins.
 */
#include "ShellTestSupport.h"

#include "core/SystemFileFormat.h"
#include "shell/SystemFile.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened reads as empty, the same as an empty file, so callers must compare
// with content that is known not to be empty.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The assertions return from this helper only; the calling test goes on after a failed write. The
// file is closed, and so flushed, when f goes out of scope, which lets a caller load it straight
// away.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray golden() {
    return readFile(QStringLiteral(SHELL_FIXTURES "/System.defaults.sys"));
}

// Turns both records into the 64 file bytes, so a single comparison covers every stored field and
// a hex dump shows which one differs.
QByteArray encoded(const LinkConf& link, const PanelConf& panel) {
    const SystemFileBytes bytes = EncodeSystemFile(link, panel);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

class SystemFileTest : public shelltest::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        // Only the name is set; there is no file until a test writes one, and the missing-file
        // test relies on that.
        path_ = dir_.filePath(QStringLiteral("System.sys"));
    }
    QTemporaryDir dir_;
    QString path_;
};

TEST_F(SystemFileTest, TheDefaultsAreTheGoldenBytes) {
    // The size is checked first, because a fixture that cannot be read would come back empty and
    // make the comparisons below hard to understand.
    ASSERT_EQ(golden().size(), 64);
    EXPECT_EQ(encoded(LinkConf{}, PanelConf{}), golden());

    ASSERT_TRUE(SaveSystemFileTo(path_));
    EXPECT_EQ(readFile(path_), golden());
}

// Changes one field per row and expects the default bytes to change at that offset and nowhere
// else. Offsets 6, 7 and 23 belong to no field and must keep their default content.
TEST_F(SystemFileTest, EveryFieldLiesAtItsOffsetLittleEndian) {
    const struct {
        const char* field;
        std::function<void(LinkConf&, PanelConf&)> set;
        int offset;
        // Built with explicit lengths, because many values contain zero bytes that would otherwise
        // end the string. The maximum 1080 is 0x0438, so offset 40 must hold 38 04 00 00.
        QByteArray bytes;
    } cases[] = {
        {"bOpened", [](LinkConf& l, PanelConf&) { l.bOpened = 1; }, 0, QByteArray("\x01", 1)},
        {"nInterface", [](LinkConf& l, PanelConf&) { l.nInterface = 1; }, 1, QByteArray("\x01", 1)},
        {"nReadMode", [](LinkConf& l, PanelConf&) { l.nReadMode = 0; }, 2, QByteArray("\x00", 1)},
        {"nClock", [](LinkConf& l, PanelConf&) { l.nClock = 3; }, 3, QByteArray("\x03", 1)},
        {"nSlaveAddr", [](LinkConf& l, PanelConf&) { l.nSlaveAddr = 0x72; }, 4, QByteArray("\x72", 1)},
        {"nSpiMode", [](LinkConf& l, PanelConf&) { l.nSpiMode = 2; }, 5, QByteArray("\x02", 1)},
        {"hDevice", [](LinkConf& l, PanelConf&) { l.hDevice = 0x11223344; }, 8,
         QByteArray("\x44\x33\x22\x11", 4)},
        {"nProtocol", [](LinkConf& l, PanelConf&) { l.nProtocol = 6; }, 12, QByteArray("\x06", 1)},
        {"nFwMajor", [](LinkConf& l, PanelConf&) { l.nFwMajor = 0x81; }, 13, QByteArray("\x81", 1)},
        {"nFwMinor", [](LinkConf& l, PanelConf&) { l.nFwMinor = 0x07; }, 14, QByteArray("\x07", 1)},
        {"link nMaxPoints", [](LinkConf& l, PanelConf&) { l.nMaxPoints = 10; }, 15, QByteArray("\x0a", 1)},
        {"nOrigin", [](LinkConf&, PanelConf& p) { p.nOrigin = 3; }, 16, QByteArray("\x03\x00\x00\x00", 4)},
        {"bSwapXY", [](LinkConf&, PanelConf& p) { p.bSwapXY = 1; }, 20, QByteArray("\x01", 1)},
        {"bPointId", [](LinkConf&, PanelConf& p) { p.bPointId = 1; }, 21, QByteArray("\x01", 1)},
        {"bLengthByte", [](LinkConf&, PanelConf& p) { p.bLengthByte = 0; }, 22, QByteArray("\x00", 1)},
        {"nScreenMode", [](LinkConf&, PanelConf& p) { p.nScreenMode = 1; }, 24,
         QByteArray("\x01\x00\x00\x00", 4)},
        {"nTxNum", [](LinkConf&, PanelConf& p) { p.nTxNum = 0x1234; }, 28, QByteArray("\x34\x12\x00\x00", 4)},
        {"nRxNum", [](LinkConf&, PanelConf& p) { p.nRxNum = 21; }, 32, QByteArray("\x15\x00\x00\x00", 4)},
        {"nZoom", [](LinkConf&, PanelConf& p) { p.nZoom = 128; }, 36, QByteArray("\x80\x00\x00\x00", 4)},
        {"nMaxX", [](LinkConf&, PanelConf& p) { p.nMaxX = 1080; }, 40, QByteArray("\x38\x04\x00\x00", 4)},
        {"nMaxY", [](LinkConf&, PanelConf& p) { p.nMaxY = 1920; }, 44, QByteArray("\x80\x07\x00\x00", 4)},
        {"panel nMaxPoints", [](LinkConf&, PanelConf& p) { p.nMaxPoints = 11; }, 48,
         QByteArray("\x0b\x00\x00\x00", 4)},
        {"nUsbPid", [](LinkConf&, PanelConf& p) { p.nUsbPid = 0xBEEF; }, 52,
         QByteArray("\xef\xbe\x00\x00", 4)},
        {"nUsbVid", [](LinkConf&, PanelConf& p) { p.nUsbVid = 0x1234; }, 56,
         QByteArray("\x34\x12\x00\x00", 4)},
        {"nWin7Mode", [](LinkConf&, PanelConf& p) { p.nWin7Mode = 1; }, 60,
         QByteArray("\x01\x00\x00\x00", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        LinkConf link;
        PanelConf panel;
        c.set(link, panel);
        QByteArray expected = golden();
        expected.replace(c.offset, c.bytes.size(), c.bytes);
        const QByteArray bytes = encoded(link, panel);
        EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));

        LinkConf readLink;
        PanelConf readPanel;
        readLink.nProtocol = 5;  // overwritten by the file
        // Decoding alone does no range check: a Tx count of 0x1234 has to come back unchanged
        // here, although loading a file replaces even 81.
        DecodeSystemFile(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), 64), readLink,
                         readPanel);
        EXPECT_EQ(encoded(readLink, readPanel), bytes);
    }
}

TEST_F(SystemFileTest, AShortFileReplacesOnlyTheBytesItHolds) {
    // 20 bytes: the link record and the panel record's origin corner.
    LinkConf fileLink;
    fileLink.bOpened = 1;
    fileLink.nInterface = 1;
    fileLink.nProtocol = 3;
    fileLink.nMaxPoints = 7;
    PanelConf filePanel;
    filePanel.nOrigin = 2;
    filePanel.nTxNum = 30;  // beyond the file's end: must not arrive
    // 16 bytes of link record plus the 4 bytes of nOrigin, so the cut falls exactly between two
    // fields.
    writeFile(path_, encoded(fileLink, filePanel).left(20));

    // 18 is neither the 30 in the cut-off part nor the start value 15, so it shows both that
    // nothing arrived and that nothing was reset.
    g_PanelConf.nTxNum = 18;
    LoadSystemFileFrom(path_);
    // Only the first 16 bytes, the link record, are compared; PanelConf{} merely fills the second
    // argument.
    EXPECT_EQ(encoded(g_LinkConf, PanelConf{}).left(16), encoded(fileLink, filePanel).left(16));
    EXPECT_EQ(g_PanelConf.nOrigin, 2u);
    EXPECT_EQ(g_PanelConf.nTxNum, 18u) << "a field the file does not hold keeps its value";
    EXPECT_EQ(g_PanelConf.nMaxX, 320u);
}

TEST_F(SystemFileTest, AMissingOrEmptyFileLeavesTheRecordsAndALongerOneGivesItsFirst64Bytes) {
    LoadSystemFileFrom(path_);
    EXPECT_EQ(encoded(g_LinkConf, g_PanelConf), golden());

    writeFile(path_, QByteArray());
    LoadSystemFileFrom(path_);
    EXPECT_EQ(encoded(g_LinkConf, g_PanelConf), golden());

    PanelConf panel;
    panel.nRxNum = 12;
    // The file is 64 + 16 = 80 bytes long. nWin7Mode takes the last four of the first 64, right
    // beside the surplus bytes.
    writeFile(path_, encoded(LinkConf{}, panel) + QByteArray(16, '\x7f'));
    LoadSystemFileFrom(path_);
    EXPECT_EQ(g_PanelConf.nRxNum, 12u);
    EXPECT_EQ(g_PanelConf.nWin7Mode, 0u);
}

// A load has to set the protocol index before it spreads the link fields, since the index decides
// which object is the source.
TEST_F(SystemFileTest, LoadingHandsTheIdsToTheBridgeAndTheLinkFieldsToEveryProtocolObject) {
    LinkConf link;
    link.nInterface = 1;
    link.nProtocol = 2;
    PanelConf panel;
    panel.nUsbPid = 0x1234;
    panel.nUsbVid = 0x5678;
    writeFile(path_, encoded(link, panel));
    // The file selects protocol 2, so this handle is the one every object must hold after the
    // load. It comes from the object and not from the file's hDevice.
    g_pComm[2]->m_hDevice = 9;

    LoadSystemFileFrom(path_);

    std::uint32_t pid = 0;
    std::uint32_t vid = 0;
    KV_GetUsbPidVid(&pid, &vid);
    EXPECT_EQ(pid, 0x1234u);
    EXPECT_EQ(vid, 0x5678u);
    for (std::size_t i = 0; i < g_pComm.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_pComm[i]->m_nInterface, 1);
        EXPECT_EQ(g_pComm[i]->m_hDevice, 9u);
    }
    // The bridge keeps its ids outside the records, so they are put back for the tests that run
    // later in this process.
    KV_SetUsbPidVid(0x81B9, 0x10C4);
}

// Together the rows fix the accepted ranges: protocol index up to 6, points 1 to 11, channel
// counts 1 to 80, pixels 1 to 65,535 and origin 0 to 3. A bad value is replaced by the start value
// and not moved to the nearest limit, so 81 Tx channels become 15, not 80.
TEST_F(SystemFileTest, FieldsOutOfRangeFallBackToTheirStartValues) {
    using Change = std::function<void(LinkConf&, PanelConf&)>;
    // Each row writes a file with a bad field (set) and expects the records to load as written
    // except for that field, which comes back as its start value (fix).
    const struct {
        const char* field;
        Change set;
        Change fix;
    } cases[] = {
        {"protocol index 7", [](LinkConf& l, PanelConf&) { l.nProtocol = 7; },
         [](LinkConf& l, PanelConf&) { l.nProtocol = 0; }},
        {"protocol index 255", [](LinkConf& l, PanelConf&) { l.nProtocol = 255; },
         [](LinkConf& l, PanelConf&) { l.nProtocol = 0; }},
        {"panel points 0", [](LinkConf&, PanelConf& p) { p.nMaxPoints = 0; },
         [](LinkConf&, PanelConf& p) { p.nMaxPoints = 5; }},
        {"panel points 12", [](LinkConf&, PanelConf& p) { p.nMaxPoints = 12; },
         [](LinkConf&, PanelConf& p) { p.nMaxPoints = 5; }},
        {"link points 0", [](LinkConf& l, PanelConf&) { l.nMaxPoints = 0; },
         [](LinkConf& l, PanelConf&) { l.nMaxPoints = 5; }},
        {"link points 12", [](LinkConf& l, PanelConf&) { l.nMaxPoints = 12; },
         [](LinkConf& l, PanelConf&) { l.nMaxPoints = 5; }},
        {"x pixels 0", [](LinkConf&, PanelConf& p) { p.nMaxX = 0; },
         [](LinkConf&, PanelConf& p) { p.nMaxX = 320; }},
        {"y pixels 0", [](LinkConf&, PanelConf& p) { p.nMaxY = 0; },
         [](LinkConf&, PanelConf& p) { p.nMaxY = 480; }},
        {"Tx count 0", [](LinkConf&, PanelConf& p) { p.nTxNum = 0; },
         [](LinkConf&, PanelConf& p) { p.nTxNum = 15; }},
        {"Rx count 0", [](LinkConf&, PanelConf& p) { p.nRxNum = 0; },
         [](LinkConf&, PanelConf& p) { p.nRxNum = 10; }},
        {"zoom 0", [](LinkConf&, PanelConf& p) { p.nZoom = 0; },
         [](LinkConf&, PanelConf& p) { p.nZoom = 64; }},
        {"Tx count 81", [](LinkConf&, PanelConf& p) { p.nTxNum = 81; },
         [](LinkConf&, PanelConf& p) { p.nTxNum = 15; }},
        {"Rx count 0xFFFFFFFF", [](LinkConf&, PanelConf& p) { p.nRxNum = 0xFFFFFFFF; },
         [](LinkConf&, PanelConf& p) { p.nRxNum = 10; }},
        {"zoom 0xFFFFFFFF", [](LinkConf&, PanelConf& p) { p.nZoom = 0xFFFFFFFF; },
         [](LinkConf&, PanelConf& p) { p.nZoom = 64; }},
        {"x pixels 65,536", [](LinkConf&, PanelConf& p) { p.nMaxX = 0x10000; },
         [](LinkConf&, PanelConf& p) { p.nMaxX = 320; }},
        {"y pixels 0xFFFFFFFF (shown as -1 if taken)", [](LinkConf&, PanelConf& p) { p.nMaxY = 0xFFFFFFFF; },
         [](LinkConf&, PanelConf& p) { p.nMaxY = 480; }},
        {"origin 4", [](LinkConf&, PanelConf& p) { p.nOrigin = 4; },
         [](LinkConf&, PanelConf& p) { p.nOrigin = 0; }},
        {"screen mode 2", [](LinkConf&, PanelConf& p) { p.nScreenMode = 2; },
         [](LinkConf&, PanelConf& p) { p.nScreenMode = 0; }},
        {"USB panel mode 2", [](LinkConf&, PanelConf& p) { p.nWin7Mode = 2; },
         [](LinkConf&, PanelConf& p) { p.nWin7Mode = 0; }},
        {"product id above 16 bits", [](LinkConf&, PanelConf& p) { p.nUsbPid = 0x181B9; },
         [](LinkConf&, PanelConf& p) { p.nUsbPid = 0x81B9; }},
        {"interface 3", [](LinkConf& l, PanelConf&) { l.nInterface = 3; },
         [](LinkConf& l, PanelConf&) { l.nInterface = 0xFF; }},
        {"I2C clock 5",
         [](LinkConf& l, PanelConf&) {
             // The interface has to be set as well, because the highest clock depends on it: 5 is
             // too high here, while 9 is accepted with interface 1. It is valid in itself, so the
             // fix leaves it at 0 and resets only the clock.
             l.nInterface = 0;
             l.nClock = 5;
         },
         [](LinkConf& l, PanelConf&) { l.nClock = 0xFF; }},
        {"SPI mode 4", [](LinkConf& l, PanelConf&) { l.nSpiMode = 4; },
         [](LinkConf& l, PanelConf&) { l.nSpiMode = 0xFF; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        LinkConf link;
        PanelConf panel;
        c.set(link, panel);
        writeFile(path_, encoded(link, panel));
        // Applied after the file is written, so the file keeps the bad value while the same
        // records now hold what the load should give.
        c.fix(link, panel);

        // Both globals start afresh for each row, so nothing loaded by the row before can make
        // this one pass.
        g_LinkConf = LinkConf{};
        g_PanelConf = PanelConf{};
        LoadSystemFileFrom(path_);
        EXPECT_EQ(encoded(g_LinkConf, g_PanelConf).toHex(' '), encoded(link, panel).toHex(' '));
    }
}

// The counterpart of the fallback test: values on the very limits must come back byte for byte.
// With interface 1 the clock may go up to 9, and counts, zoom and pixels may go down to 1.
TEST_F(SystemFileTest, ValuesAtTheEdgesOfTheirRangesAreKept) {
    LinkConf link;
    link.nProtocol = 6;
    link.nMaxPoints = 11;
    link.nInterface = 1;
    link.nClock = 9;  // the last SPI clock
    // The settings dialog takes any address typed into its slave address box, not only the
    // entries of its list; one the board accepted must survive a restart.
    link.nSlaveAddr = 0x55;
    link.nSpiMode = 3;
    PanelConf panel;
    panel.nMaxPoints = 1;
    panel.nOrigin = 3;
    panel.nTxNum = 1;
    panel.nRxNum = 80;
    panel.nZoom = 1;
    panel.nMaxX = 0xFFFF;
    panel.nMaxY = 1;
    panel.nUsbVid = 0xFFFF;
    const QByteArray bytes = encoded(link, panel);
    writeFile(path_, bytes);
    LoadSystemFileFrom(path_);
    EXPECT_EQ(encoded(g_LinkConf, g_PanelConf), bytes);
    // The load has already been through the range check, so running it again must find nothing to
    // correct.
    EXPECT_TRUE(SanitizeLinkConf(g_LinkConf).empty());
    EXPECT_TRUE(SanitizePanelConf(g_PanelConf).empty());
}

// The new content must not go straight over the old file, or a write that stops halfway would
// destroy it. The test makes the write fail through a limit on file size.
TEST_F(SystemFileTest, AFailedSaveKeepsTheOldFile) {
    PanelConf old;
    old.nTxNum = 22;
    const QByteArray oldBytes = encoded(LinkConf{}, old);
    writeFile(path_, oldBytes);

    g_PanelConf.nTxNum = 33;
    // Files may grow to 10 bytes only: the new content cannot be written whole.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error that the save can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered; a process may raise that again up to the untouched hard
    // limit, which the restore below depends on.
    small.rlim_cur = 10;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool savedOk = SaveSystemFileTo(path_);
    // Limit and handler are restored before any result is checked, so that neither a failed check
    // nor later file output in this process runs under the 10-byte limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(savedOk);
    EXPECT_EQ(readFile(path_), oldBytes);
    // Hidden files are listed too, since a temporary file may have a name that starts with a dot.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("System.sys")})
        << "no temporary file is left behind";

    // The same save works once the limit is gone, so the failure came from the limit and left
    // nothing behind that blocks a retry.
    ASSERT_TRUE(SaveSystemFileTo(path_));
    EXPECT_EQ(readFile(path_), encoded(LinkConf{}, g_PanelConf));
}

// A save into a folder that does not exist must fail and must not create the folder on the way.
TEST_F(SystemFileTest, TheResFolderIsNotCreated) {
    const QString missing = dir_.filePath(QStringLiteral("res/System.sys"));
    EXPECT_FALSE(SaveSystemFileTo(missing));
    EXPECT_FALSE(QDir(dir_.filePath(QStringLiteral("res"))).exists());
}

TEST_F(SystemFileTest, AReadOnlyFileIsLeftAlone) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may write any file";
    }
    PanelConf panel;
    panel.nTxNum = 40;
    const QByteArray bytes = encoded(LinkConf{}, panel);
    writeFile(path_, bytes);
    // The folder stays writable, so putting a new file in place of this one would still be
    // possible; the save has to respect the permission of the file itself.
    ASSERT_TRUE(QFile::setPermissions(path_, QFile::ReadOwner));
    LoadSystemFileFrom(path_);
    // The file can be read and holds 40, yet the Tx count stays at its start value 15: a file that
    // may not be written is not loaded either.
    EXPECT_EQ(g_PanelConf.nTxNum, 15u);
    EXPECT_FALSE(SaveSystemFileTo(path_));
    EXPECT_EQ(readFile(path_), bytes);
}

}  // namespace

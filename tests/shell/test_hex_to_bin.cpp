/*
 * Tests the conversion of an Intel HEX file into a flat image through HexToBin and HexToImage,
 * with a real converter program run from the path given to SetRomflatPath. Each test writes HEX
 * text into a fresh folder, converts it, then compares the returned path, the image bytes and the
 * full folder listing. The listing matters as much as the bytes, since stray or half-written files
 * count as failures. The converter path is shared by the whole process, so the fixture sets it
 * before each test and resets it afterwards.
 */
#include "shell/HexToBin.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <optional>
#include <thread>
#include <vector>

namespace {

// A HEX file of two records with a gap, and the image it must give.
const QByteArray kHex = ":0400000001020304F2\r\n:02000600AABB93\r\n:00000001FF\r\n";
// The records fill addresses 0 to 3 and 6 to 7, so bytes 4 and 5 are the gap and must read 0xFF.
const QByteArray kImage = QByteArray::fromHex("01020304FFFFAABB");

// The marker text keeps a file that cannot be opened distinct from an empty one, so a comparison
// with an expected image fails visibly.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A failed ASSERT here returns from this helper only; the calling test is marked failed but runs
// on.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList entries(const QString& path) {
    // Hidden and system entries are included so that a leftover dot file shows up too.
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                QDir::Name);
}

class HexToBinTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(operatorDir_.isValid());
        SetRomflatPath(ROMFLAT_PATH);
    }
    // A null path brings back the default converter, the one the last test expects.
    void TearDown() override { SetRomflatPath(QString()); }

    // The folder as callers pass it: with its trailing separator.
    QString folder() const { return operatorDir_.path() + '/'; }
    QString at(const QString& name) const { return operatorDir_.filePath(name); }

    QTemporaryDir operatorDir_;
};

TEST_F(HexToBinTest, ImageTakesTheStemBeforeTheFirstPoint) {
    const struct {
        QString hexName;
        QString imageName;
    } cases[] = {
        {"fw.hex", "fw.BIN"},
        {"a.b.hex", "a.BIN"},
        {"my firmware v2.hex", "my firmware v2.BIN"},
        {"firmware_v2_release_candidate.hex", "firmware_v2_release_candidate.BIN"},
        {"-rf.hex", "-rf.BIN"},
        {"fw.HEX", "fw.BIN"},
        {"noext", ".BIN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hexName.toStdString());
        // A folder per case is needed because fw.hex and fw.HEX both give fw.BIN, and the listing
        // must hold exactly two files.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        write(dir.filePath(c.hexName), kHex);
        QString imagePath;

        ASSERT_TRUE(HexToBin(dir.path() + '/', c.hexName, imagePath));

        EXPECT_EQ(imagePath, dir.path() + '/' + c.imageName);
        EXPECT_EQ(readAll(imagePath), kImage);
        QStringList expected{c.hexName, c.imageName};
        expected.sort();
        EXPECT_EQ(entries(dir.path()), expected) << "no other file appears";
    }
}

TEST_F(HexToBinTest, ReplacesAnOlderImage) {
    write(at("fw.hex"), kHex);
    // Being longer than the eight new bytes, this text would leave a tail behind if the file were
    // overwritten without being cut.
    write(at("fw.BIN"), "older image, longer than the new one");
    QString imagePath;
    ASSERT_TRUE(HexToBin(folder(), "fw.hex", imagePath));
    EXPECT_EQ(readAll(imagePath), kImage);
}

TEST_F(HexToBinTest, FailedConversionKeepsTheOldImageAndTheOutPath) {
    // The third and fourth cases carry correct checksums, so they must be refused for their
    // content: two bytes at 0xFFFF would end at 0x10000, and type 04 is an extended address
    // record. In the last case the final checksum byte is absent.
    const struct {
        const char* name;
        QByteArray hex;
    } cases[] = {
        {"checksum error", ":0400000001020304F3\n:00000001FF\n"},
        {"not a HEX file", "firmware\n"},
        {"data beyond 64 KiB", ":02FFFF000102FD\n:00000001FF\n"},
        {"address record", ":020000040001F9\n:0400000001020304F2\n:00000001FF\n"},
        {"record shorter than its count", ":0400000001020304\n:00000001FF\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(at("fw.hex"), c.hex);
        write(at("fw.BIN"), "old image");
        // A preset value shows whether a failed call touched the out parameter.
        QString imagePath = "unchanged";

        EXPECT_FALSE(HexToBin(folder(), "fw.hex", imagePath));

        EXPECT_EQ(imagePath, "unchanged");
        EXPECT_EQ(readAll(at("fw.BIN")), "old image");
        EXPECT_EQ(entries(operatorDir_.path()), (QStringList{"fw.BIN", "fw.hex"}));
    }
}

TEST_F(HexToBinTest, SucceedsOnlyWhenTheConverterRanAndMadeAnImage) {
    const struct {
        const char* name;
        QString converter;
    } cases[] = {
        {"converter missing", "/nonexistent/romflat"},
        {"converter fails", "/bin/false"},
        {"converter succeeds without an image", "/bin/true"},
        {"converter is no program", "/etc/passwd"},
    };
    // The HEX file is valid, so each failure below can come only from the converter: it cannot
    // start, exits with an error, or exits with success but writes no image.
    write(at("fw.hex"), kHex);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(at("fw.BIN"), "old image");
        SetRomflatPath(c.converter);
        QString imagePath = "unchanged";

        EXPECT_FALSE(HexToBin(folder(), "fw.hex", imagePath));

        EXPECT_EQ(imagePath, "unchanged");
        EXPECT_EQ(readAll(at("fw.BIN")), "old image");
    }
}

TEST_F(HexToBinTest, MissingHexFileOrUnwritableImageFails) {
    QString imagePath = "unchanged";
    EXPECT_FALSE(HexToBin(folder(), "missing.hex", imagePath));
    EXPECT_TRUE(entries(operatorDir_.path()).isEmpty());

    write(at("fw.hex"), kHex);
    // A folder holding the image's name blocks the last step after a good conversion. It must stay
    // in place and empty, with no image moved into it.
    ASSERT_TRUE(QDir(operatorDir_.path()).mkdir("fw.BIN"));
    EXPECT_FALSE(HexToBin(folder(), "fw.hex", imagePath));
    EXPECT_EQ(imagePath, "unchanged");
    EXPECT_EQ(entries(operatorDir_.path()), (QStringList{"fw.BIN", "fw.hex"}));
    EXPECT_TRUE(QDir(at("fw.BIN")).isEmpty());
}

TEST_F(HexToBinTest, HexToImageWritesNothingBesideTheHexFile) {
    const struct {
        const char* name;
        QByteArray hex;
        std::optional<QByteArray> image;
    } cases[] = {
        {"converts", kHex, kImage},
        {"does not convert", "firmware\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(at("fw.hex"), c.hex);
        write(at("fw.BIN"), "the operator's own");
        // The bytes come back in the optional, which is empty on failure; the fw.BIN alongside
        // must survive a successful conversion as well.
        EXPECT_EQ(HexToImage(at("fw.hex")), c.image);
        EXPECT_EQ(readAll(at("fw.BIN")), "the operator's own");
        EXPECT_EQ(entries(operatorDir_.path()), (QStringList{"fw.BIN", "fw.hex"}));
    }
    EXPECT_EQ(HexToImage(at("missing.hex")), std::nullopt);
}

TEST_F(HexToBinTest, LeavesNothingInTheTemporaryFolder) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray previous = qgetenv("TMPDIR");
    // Qt takes its temporary folder from TMPDIR on Unix, so redirecting it to an empty folder
    // makes leftovers of either conversion visible.
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    write(at("good.hex"), kHex);
    write(at("bad.hex"), "bad\n");
    QString imagePath;

    const bool good = HexToBin(folder(), "good.hex", imagePath);
    const bool bad = HexToBin(folder(), "bad.hex", imagePath);

    // A null value means the variable was not set, which differs from set but empty. The results
    // are checked only after the environment is restored.
    previous.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", previous);
    EXPECT_TRUE(good);
    EXPECT_FALSE(bad);
    EXPECT_TRUE(entries(temp.path()).isEmpty());
}

TEST_F(HexToBinTest, ConversionsAtOnceDoNotMix) {
    constexpr int kThreads = 4;
    // Each thread writes its own element, which needs no lock; a vector of bool would pack the
    // flags into shared bytes and race.
    std::array<bool, kThreads> results{};
    std::array<QString, kThreads> paths;
    for (int i = 0; i < kThreads; ++i) {
        // Each file differs in its first byte.
        const QByteArray first = QByteArray::number(i + 1, 16).rightJustified(2, '0');
        // Raising the first data byte by i lowers the checksum by i: for i = 3 the byte is 04 and
        // the checksum EF.
        const QByteArray checksum = QByteArray::number(0xF2 - i, 16);
        QByteArray hex = kHex;
        // The colon, count, address and type take nine characters, so the first data byte is at
        // offset 9 and, after eight data digits, the checksum is at 17.
        hex.replace(9, 2, first).replace(17, 2, checksum);
        write(at(QStringLiteral("fw%1.hex").arg(i)), hex);
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back(
            [&, i] { results[i] = HexToBin(folder(), QStringLiteral("fw%1.hex").arg(i), paths[i]); });
    }
    // All threads are joined before any ASSERT can return, as destroying a joinable thread ends
    // the program.
    for (auto& t : threads) {
        t.join();
    }
    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(results[i]);
        QByteArray expected = kImage;
        expected[0] = static_cast<char>(i + 1);
        EXPECT_EQ(readAll(paths[i]), expected);
    }
}

TEST_F(HexToBinTest, RunsTheRomflatBesideTheProgramByDefault) {
    // Undoes the path from SetUp, so this test needs a romflat in the test program's own folder.
    SetRomflatPath(QString());
    EXPECT_EQ(RomflatPath(), QCoreApplication::applicationDirPath() + "/romflat");
    write(at("fw.hex"), kHex);
    QString imagePath;
    EXPECT_TRUE(HexToBin(folder(), "fw.hex", imagePath));
    EXPECT_EQ(readAll(imagePath), kImage);
}

}  // namespace

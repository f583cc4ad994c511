// The firmware file tools without the page: the scrambler, the HEX merge (golden files), the main
// and boot merge, the checksum; every output through the atomic writer, every temporary file in a
// private folder, every failed write reported.

#include "ToolsTestSupport.h"

#include "chip/ChipConstants.h"
#include "shell/HexToBin.h"
#include "tools/filetools/FirmwareScrambler.h"
#include "tools/filetools/HexMerge.h"
#include "tools/filetools/ImageChecksum.h"
#include "tools/filetools/MainBootMerge.h"
#include "tools/filetools/ScrambleFile.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <vector>

namespace toolstest {
namespace {

// Answers the tools' prompts as scripted and notes them in order: "box:<text>|<caption>",
// "ask:<text>|<caption>", "save:<filter>|<extension>".
struct ScriptedPrompts {
    // Tests compare the whole list, so an extra prompt, a missing one or a changed order fails as
    // surely as a wrong text.
    std::vector<std::string> events;
    bool yes = true;
    // Without a value the save dialog counts as cancelled.
    std::optional<QString> saveAs;

    // The lambdas keep a pointer to this object and read yes and saveAs when they are called. The
    // object must outlive the prompts, and a test may change the answers between two calls.
    FileToolPrompts prompts() {
        FileToolPrompts p;
        p.message = [this](const QString& text, const QString& caption, QMessageBox::Icon) {
            events.push_back("box:" + text.toStdString() + "|" + caption.toStdString());
        };
        p.askYesNo = [this](const QString& text, const QString& caption) {
            events.push_back("ask:" + text.toStdString() + "|" + caption.toStdString());
            return yes;
        };
        p.chooseSaveFile = [this](const QString& filter, const QString& extension) {
            events.push_back("save:" + filter.toStdString() + "|" + extension.toStdString());
            return saveAs;
        };
        return p;
    }
};

// Hidden entries and folders are included, so a leftover temporary file with a leading dot shows
// up too.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// data() detaches the by-value copy, so the span changes only that copy and the caller keeps the
// plain bytes. Tests that compare files with this result rely on the keystream test below for the
// correctness of the scrambling itself.
QByteArray scrambled(QByteArray bytes) {
    ScrambleImage(
        std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), static_cast<std::size_t>(bytes.size())),
        chip::kScramblerSeed);
    return bytes;
}

// A private temporary folder for the test's TMPDIR, so what the tools leave there can be seen.
class FileToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(temp_.isValid());
        SetRomflatPath(QStringLiteral(ROMFLAT_PATH));
        // A null array means that the variable was not set, which differs from set but empty.
        // TearDown() needs the difference to choose between removing the variable and restoring
        // its value.
        previousTmp_ = qgetenv("TMPDIR");
        // Both member folders were created before this point, so they lie in the former temporary
        // folder. A QTemporaryDir made later without a template of its own lands inside temp_.
        qputenv("TMPDIR", QFile::encodeName(temp_.path()));
    }
    void TearDown() override {
        previousTmp_.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", previousTmp_);
        SetRomflatPath(QString());
    }
    QString at(const QString& name) const { return dir_.filePath(name); }
    QString file(const QString& name, const QByteArray& bytes) const {
        writeFile(at(name), bytes);
        return at(name);
    }

    QTemporaryDir dir_;
    QTemporaryDir temp_;
    QByteArray previousTmp_;
    ScriptedPrompts ask_;
};

// ---- Scrambler -------------------------------------------------------------------------------------

TEST(FirmwareScrambler, TheKeystreamFromTheSeed) {
    // Register 0x1B3A5, feedback bit 0 XOR bit 3 into bit 16, shifting right: its low bytes.
    const std::pair<std::size_t, std::uint8_t> rows[] = {
        {0, 0xA5},  {1, 0xD2},  {2, 0xE9},    {3, 0x74},    {4, 0x3A},    {5, 0x9D},    {6, 0xCE},
        {7, 0x67},  {8, 0xB3},  {9, 0xD9},    {10, 0xEC},   {11, 0x76},   {12, 0x3B},   {13, 0x1D},
        {14, 0x8E}, {15, 0x47}, {8186, 0x70}, {8187, 0x38}, {8188, 0x9C}, {8189, 0xCE}, {8190, 0x67},
    };
    // XOR with zero gives the key byte itself, so scrambling zeros lays the keystream bare. The
    // first step: 0x1B3A5 gives 0xA5; bit 0 is 1 and bit 3 is 0, so a 1 enters at bit 16 and the
    // register becomes 0x1D9D2, whose low byte is 0xD2.
    const QByteArray zeros(9000, '\0');
    const QByteArray keystream = scrambled(zeros);
    for (const auto& [offset, value] : rows) {
        // The cast to unsigned matters where char is signed: 0xA5 would otherwise compare as a
        // negative number.
        EXPECT_EQ(static_cast<std::uint8_t>(keystream[static_cast<qsizetype>(offset)]), value) << offset;
    }
    EXPECT_EQ(keystream.mid(8191), zeros.mid(8191)) << "from offset 8,191 on nothing is scrambled";
}

TEST(FirmwareScrambler, OnlyTheFirst8191BytesChangeAndTwiceGivesTheInputBack) {
    const QByteArray keystream = scrambled(QByteArray(8191, '\0'));
    // 8190, 8191 and 8192 stand on both sides of the limit. With 8192 bytes just the last one, at
    // offset 8,191, has to come through unchanged.
    for (const int size : {1, 100, 8190, 8191, 8192, 20000, 65536}) {
        SCOPED_TRACE(size);
        const QByteArray input = countingBytes(size);
        const QByteArray output = scrambled(input);
        ASSERT_EQ(output.size(), size);
        const int changed = std::min(size, 8191);
        for (int i = 0; i < changed; ++i) {
            ASSERT_EQ(static_cast<char>(input[i] ^ keystream[i]), output[i]) << i;
        }
        EXPECT_EQ(output.mid(changed), input.mid(changed));
        // The second pass cancels the first only because the register starts again from the seed
        // on each call. A keystream carried on from one call to the next would fail here.
        EXPECT_EQ(scrambled(output), input);
    }
}

TEST_F(FileToolsTest, TheScrambledFileIsNewPlusItsNameInTheFolderItIsGiven) {
    const QString input = file("fw.bin", countingBytes(300));
    // A folder apart from the input's, so the listing at the end can show that nothing was written
    // beside fw.bin.
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const std::optional<QString> written =
        ScrambleFirmwareFile(input, out.path() + '/', chip::kScramblerSeed, ask_.prompts());
    // Fatal, because the optional is dereferenced in the lines that follow.
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, out.path() + "/Newfw.bin");
    EXPECT_EQ(readFile(*written), scrambled(countingBytes(300)));
    EXPECT_EQ(entries(dir_.path()), QStringList{"fw.bin"});
}

TEST_F(FileToolsTest, TheEncryptionButton) {
    // Rows that fail early still carry a yes and a file name. If the tool went on to ask, the
    // question would be answered and would appear in the events, so its absence shows that the
    // refusal comes first. For 65,537 bytes two boxes are expected, the size message and then the
    // general failure.
    const struct {
        const char* name;
        int bytes;  // -1: no input file; -2: the edit is empty
        bool yes;
        const char* saveAs;  // nullptr: cancelled; "dir": a folder stands there
        std::vector<std::string> events;
        bool saved;
    } rows[] = {
        {"65,536 bytes saved whole",
         65536,
         true,
         "out.bin",
         {"ask:Completed, to save data?|Information", "save:Binary files (*.bin)|*.bin|||bin"},
         true},
        {"65,537 bytes",
         65537,
         true,
         "out.bin",
         {"box:The file size is too large!|Error", "box:File Encryption failed!|Error"},
         false},
        {"empty edit", -2, true, "out.bin", {"box:File does not exist!|Error"}, false},
        {"no such file", -1, true, "out.bin", {"box:File Encryption failed!|Error"}, false},
        {"empty file", 0, true, "out.bin", {"box:File Encryption failed!|Error"}, false},
        {"No", 100, false, "out.bin", {"ask:Completed, to save data?|Information"}, false},
        {"Cancel",
         100,
         true,
         nullptr,
         {"ask:Completed, to save data?|Information", "save:Binary files (*.bin)|*.bin|||bin"},
         false},
        {"a folder where the copy goes",
         100,
         true,
         "dir",
         {"ask:Completed, to save data?|Information", "save:Binary files (*.bin)|*.bin|||bin",
          "box:Create file failed!|Error"},
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The template puts the row's folder under dir_. Without it the folder would be created in
        // temp_, through TMPDIR, and the check that temp_ is empty would fail in every row.
        QTemporaryDir folder(dir_.filePath("row-XXXXXX"));
        ASSERT_TRUE(folder.isValid());
        const QString input = folder.filePath("fw.bin");
        // The markers -1 and -2 become an empty array; a size below zero has no meaning as a byte
        // count.
        const QByteArray bytes = countingBytes(std::max(row.bytes, 0));
        // A count of 0 does write a file, an empty one, which is a different case from no file at
        // all even though both end with the same message.
        if (row.bytes >= 0) {
            writeFile(input, bytes);
        }
        // The operator's own file of the scrambler's output name stays as it was.
        writeFile(folder.filePath("Newfw.bin"), "operator's own");
        // A folder in the target's place makes the write fail for any user, whereas a
        // write-protected folder would not stop a test run as root.
        ASSERT_TRUE(QDir(folder.path()).mkdir("dir"));
        const QString target = row.saveAs ? folder.filePath(row.saveAs) : QString();
        // The fields go in order of declaration: events, yes, saveAs. Assigning a fresh value also
        // drops the previous row's events.
        ask_ = ScriptedPrompts{{}, row.yes, row.saveAs ? std::optional(target) : std::nullopt};

        EncryptBinaryFile(row.bytes == -2 ? QString() : input, chip::kScramblerSeed, ask_.prompts());

        EXPECT_EQ(ask_.events, row.events);
        EXPECT_EQ(QFile::exists(folder.filePath("out.bin")), row.saved);
        if (row.saved) {
            EXPECT_EQ(readFile(target), scrambled(bytes));
        }
        EXPECT_EQ(readFile(folder.filePath("Newfw.bin")), "operator's own");
        if (row.bytes >= 0) {
            EXPECT_EQ(readFile(input), bytes) << "the input stays as it was";
        }
        EXPECT_TRUE(entries(temp_.path()).isEmpty()) << "no scrambled file is left anywhere";
    }
}

TEST_F(FileToolsTest, ScramblingTheSavedCopyAgainGivesTheFirstBinaryBack) {
    // 9,000 bytes reach past the 8,191 that are scrambled, so the round trip covers the unchanged
    // tail as well.
    const QByteArray original = countingBytes(9000);
    ask_.saveAs = at("once.bin");
    EncryptBinaryFile(file("fw.bin", original), chip::kScramblerSeed, ask_.prompts());
    // Only the answer to the save dialog changes. The events of both runs pile up in ask_, which
    // does no harm as this test does not compare them.
    ask_.saveAs = at("twice.bin");
    EncryptBinaryFile(at("once.bin"), chip::kScramblerSeed, ask_.prompts());
    EXPECT_NE(readFile(at("once.bin")), original);
    EXPECT_EQ(readFile(at("twice.bin")), original);
}

// ---- HEX merge -------------------------------------------------------------------------------------

TEST_F(FileToolsTest, HexMergeGoldenFiles) {
    const struct {
        const char* folder;
        const char* message;
    } rows[] = {
        {"basic", "box:The success of the merger document!|OK"},
        {"a-cr-only", "box:The success of the merger document!|OK"},
        {"a-without-end", "box:The success of the merger document!|OK"},
        {"a-missing", "box:File Merge Failure!|Error"},
        {"b-only-reset-vector", "box:File Merge Failure!|Error"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.folder);
        const QString golden = QStringLiteral(TOOLS_FIXTURES "/merge/") + row.folder;
        // The inputs are copied because the merge writes NewA.hex into the folder of A.hex; the
        // golden folder must not receive it.
        QTemporaryDir work;
        ASSERT_TRUE(work.isValid());
        for (const char* name : {"A.hex", "B.hex"}) {
            // A golden folder may lack an input on purpose. It is then missing from the work
            // folder too, and the merge gets a path to a file that does not exist.
            if (QFile::exists(golden + '/' + name)) {
                ASSERT_TRUE(QFile::copy(golden + '/' + name, work.filePath(name)));
            }
        }
        ask_.events.clear();

        MergeHexFiles(work.filePath("A.hex"), work.filePath("B.hex"), ask_.prompts());

        EXPECT_EQ(ask_.events, std::vector<std::string>{row.message});
        // Compared in the failure rows as well, so the text of the merged file is pinned down
        // along with the message.
        EXPECT_EQ(readFile(work.filePath("NewA.hex")), readFile(golden + "/NewA.hex"));
    }
}

TEST_F(FileToolsTest, HexMergeRefusesAnEmptyPathAndReportsAFailedWrite) {
    const QString a = file("A.hex", ":0200000012345A\r\n:00000001FF\r\n");
    const QString b = file("B.hex", ":0480000005060708E2\r\n:00000001FF\r\n");
    // The row with the folder in the way has to stay last: the folder is made in dir_, which the
    // rows share, and nothing removes it between them.
    const struct {
        const char* name;
        QString a, b;
        bool folderInTheWay;
        const char* message;
    } rows[] = {
        {"A empty", QString(), b, false, "box:File does not exist!|Error"},
        {"B empty", a, QString(), false, "box:File does not exist!|Error"},
        {"the merged file cannot be written", a, b, true, "box:File Merge Failure!|Error"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.folderInTheWay) {
            ASSERT_TRUE(QDir(dir_.path()).mkdir("NewA.hex"));
        }
        ask_.events.clear();
        MergeHexFiles(row.a, row.b, ask_.prompts());
        EXPECT_EQ(ask_.events, std::vector<std::string>{row.message});
        // Asks for a regular file, not for mere existence, since in the last row a folder of that
        // name does exist.
        EXPECT_FALSE(QFileInfo(at("NewA.hex")).isFile());
    }
}

// A file A whose lines end in CR alone: its end record is found, so B's records follow A's data in
// the merged file and the converter reaches them.
TEST_F(FileToolsTest, AMergeOfACrOnlyFileConvertsToTheDataOfBothFiles) {
    // The converter reads these records later, so their checksums must be right: 03 + 02 + 01 =
    // 06, and its two's complement is FA. The record after the end record is there to be dropped;
    // if it were copied, its data would appear at 0x20.
    const QString a =
        file("A.hex", ":03000000020100FA\r:040010001122334442\r:00000001FF\r:040020005566778822\r");
    // B's first record also lies at address 0. If the merge kept it, the image would start with 02
    // 02 00 in place of A's 02 01 00.
    const QString b = file("B.hex", ":03000000020200F9\r\n:0440000001020304B2\r\n:00000001FF\r\n");
    MergeHexFiles(a, b, ask_.prompts());
    ASSERT_EQ(ask_.events, std::vector<std::string>{"box:The success of the merger document!|OK"});

    const std::optional<QByteArray> image = HexToImage(at("NewA.hex"));
    ASSERT_TRUE(image) << readFile(at("NewA.hex")).toStdString();
    // B's data begins at 0x4000 and is four bytes long, so the image ends at 0x4004. The size is
    // checked first because the comparisons below depend on it.
    ASSERT_EQ(image->size(), 0x4004);
    EXPECT_EQ(image->left(3), QByteArray::fromHex("020100")) << "A's reset vector, not B's";
    EXPECT_EQ(image->mid(0x10, 4), QByteArray::fromHex("11223344")) << "A's data";
    // No remaining record covers 0x20, and the converter fills such gaps with 0xFF.
    EXPECT_EQ(image->mid(0x20, 4), QByteArray(4, '\xFF')) << "nothing of A after its end record";
    EXPECT_EQ(image->mid(0x4000, 4), QByteArray::fromHex("01020304")) << "B's data";
}

TEST(HexMergeText, ALineOfEitherFileEndsAtCrOrLfOrBoth) {
    // Whatever ends a line in the input, the merged text ends it with CR LF. B's end record is the
    // exception: it is copied without a line end, so a line after it continues on the same line,
    // as in ":00000001FFq". A's end record is not copied, and nothing after it is either.
    const struct {
        const char* name;
        // No value stands for a file that is not there, an empty array for one without content.
        // Neither counts as written.
        std::optional<QByteArray> a, b;
        QByteArray text;
        // These tell whether a line of that file reached the text, not whether the file was there:
        // an A that begins with its end record leaves aWritten false.
        bool aWritten, bWritten;
    } rows[] = {
        {"an empty line of A is copied", QByteArray("x\n\ny\n"), QByteArray(), "x\r\n\r\ny\r\n", true, false},
        {"a CR alone ends a line of A", QByteArray("x\ry\n"), std::nullopt, "x\r\ny\r\n", true, false},
        {"A in CR-only lines ends at its end record", QByteArray("x\r:00000001FF\ry\r"), std::nullopt,
         "x\r\n", true, false},
        {"B in CR-only lines loses its three bytes at 0", std::nullopt,
         QByteArray(":03000000020200F9\rz\r:00000001FF\r"), "z\r\n:00000001FF", false, true},
        {"CR CR LF: an empty line between", QByteArray("x\r\r\ny"), std::nullopt, "x\r\n\r\ny\r\n", true,
         false},
        {"last line without a line end", QByteArray("x"), QByteArray("y"), "x\r\ny\r\n", true, true},
        {":03000000 anywhere in a line of B", std::nullopt, QByteArray("ab:03000000cd\nz\n"), "z\r\n", false,
         true},
        {"A's end record first: nothing of A", QByteArray(":00000001FF\nx\n"), std::nullopt, "", false,
         false},
        {"end record of B ends the text without a line end", std::nullopt, QByteArray(":00000001FF\r\nq\r\n"),
         ":00000001FFq\r\n", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const HexMergeText merged = MergeHexText(row.a, row.b);
        EXPECT_EQ(merged.text, row.text);
        EXPECT_EQ(merged.aWritten, row.aWritten);
        EXPECT_EQ(merged.bWritten, row.bWritten);
    }
}

// ---- Main and boot merge ---------------------------------------------------------------------------

// Which input each stretch of the merged image comes from.
enum class From { Boot, Main, Fill };
// The stretches of each row join without gap or overlap from 0 to 0x8000, so together they check
// every byte of the image. New rows should keep to that.
struct Stretch {
    int begin, end;  // [begin, end)
    From from;
    // Fill stretches have no source, so their 0 is not used.
    int sourceOffset;  // where in its input the stretch starts
};

TEST(MainBootImage, TheLayout) {
    // The layouts match this order of steps: boot at 0, main over it, the first 0x400 bytes copied
    // to 0x7000, then boot's first 0x400 bytes put back at 0. A main of 0x200 bytes covers only
    // half of the copied block, so 0x7200 to 0x73FF shows boot's bytes from 0x200 on.
    const struct {
        const char* name;
        int mainSize, bootSize;
        std::vector<Stretch> layout;
    } rows[] = {
        {"1 KB boot, 20 KB main",
         0x5000,
         0x400,
         {{0x0000, 0x0400, From::Boot, 0},
          {0x0400, 0x5000, From::Main, 0x400},
          {0x5000, 0x7000, From::Fill, 0},
          {0x7000, 0x7400, From::Main, 0},
          {0x7400, 0x8000, From::Fill, 0}}},
        {"main shorter than boot: the boot shows through",
         0x600,
         0x800,
         {{0x0000, 0x0400, From::Boot, 0},
          {0x0400, 0x0600, From::Main, 0x400},
          {0x0600, 0x0800, From::Boot, 0x600},
          {0x0800, 0x7000, From::Fill, 0},
          {0x7000, 0x7400, From::Main, 0},
          {0x7400, 0x8000, From::Fill, 0}}},
        {"main shorter than 1 KB",
         0x200,
         0x400,
         {{0x0000, 0x0400, From::Boot, 0},
          {0x0400, 0x7000, From::Fill, 0},
          {0x7000, 0x7200, From::Main, 0},
          {0x7200, 0x7400, From::Boot, 0x200},
          {0x7400, 0x8000, From::Fill, 0}}},
        {"a main of the whole 32 KB",
         0x8000,
         0x400,
         {{0x0000, 0x0400, From::Boot, 0},
          {0x0400, 0x7000, From::Main, 0x400},
          {0x7000, 0x7400, From::Main, 0},
          {0x7400, 0x8000, From::Main, 0x7400}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Different contents, so a byte from the wrong input shows.
        const QByteArray main = countingBytes(row.mainSize + 7).mid(7);
        QByteArray bootBytes(row.bootSize, '\0');
        for (int i = 0; i < row.bootSize; ++i) {
            // The values run from 0x80 to 0xE0 and so never equal the 0xFF fill. The period of 97
            // does not divide 0x400, so a stretch taken 1 KB too early or too late differs as
            // well.
            bootBytes[i] = static_cast<char>(0x80 + i % 97);
        }
        const std::optional<QByteArray> image = BuildMainBootImage(main, bootBytes);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->size(), 0x8000);
        for (const Stretch& s : row.layout) {
            const int n = s.end - s.begin;
            const QByteArray expected = s.from == From::Fill   ? QByteArray(n, '\xFF')
                                        : s.from == From::Main ? main.mid(s.sourceOffset, n)
                                                               : bootBytes.mid(s.sourceOffset, n);
            EXPECT_EQ(image->mid(s.begin, n), expected) << std::hex << s.begin;
        }
    }
}

TEST(MainBootImage, ABinaryLargerThanTheWorkAreaIsRefused) {
    // Each input is tested alone at one byte over the limit, with the other well within it, so
    // neither check can hide behind the other. The last line puts both exactly at 0x8000.
    EXPECT_FALSE(BuildMainBootImage(QByteArray(0x8001, 'm'), QByteArray(0x400, 'b')));
    EXPECT_FALSE(BuildMainBootImage(QByteArray(0x400, 'm'), QByteArray(0x8001, 'b')));
    EXPECT_TRUE(BuildMainBootImage(QByteArray(0x8000, 'm'), QByteArray(0x8000, 'b')));
}

TEST_F(FileToolsTest, TheMainAndBootMerge) {
    const QByteArray boot = countingBytes(0x400);
    // Starting three bytes into the sequence makes main differ from boot at the same offset, so
    // mixed-up inputs show in the saved image.
    const QByteArray main = countingBytes(0x5000 + 3).mid(3);
    const std::string save = "save:Binary files (*.bin)|*.bin|||bin";
    // The oversized main is valid HEX, so it passes the conversion and is refused for its size
    // alone. Neither that row nor the conversion failures expect a save event: the operator is
    // asked for a file name only once there is an image to save.
    const struct {
        const char* name;
        QByteArray mainHex, bootHex;  // empty: the edit is empty
        const char* saveAs;           // nullptr: cancelled
        std::vector<std::string> events;
        bool saved;
    } rows[] = {
        {"merged and saved", intelHex(main), intelHex(boot), "merged.bin", {save}, true},
        {"main edit empty",
         QByteArray(),
         intelHex(boot),
         "merged.bin",
         {"box:Please input file!|Tools"},
         false},
        {"boot edit empty",
         intelHex(main),
         QByteArray(),
         "merged.bin",
         {"box:Please input file!|Tools"},
         false},
        {"main does not convert",
         "no HEX\r\n",
         intelHex(boot),
         "merged.bin",
         {"box:hex to bin Error!|Error"},
         false},
        {"boot does not convert",
         intelHex(main),
         "no HEX\r\n",
         "merged.bin",
         {"box:hex to bin Error!|Error"},
         false},
        {"main larger than 32 KB",
         intelHex(countingBytes(0x8001)),
         intelHex(boot),
         "merged.bin",
         {"box:The file size is too large!|Error"},
         false},
        {"cancelled", intelHex(main), intelHex(boot), nullptr, {save}, false},
        {"a folder where the image goes",
         intelHex(main),
         intelHex(boot),
         "dir",
         {save, "box:Create file failed!|Error"},
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Placed under dir_ for the same reason as in the encryption test: temp_ has to stay empty
        // for the last check of the row.
        QTemporaryDir folder(dir_.filePath("row-XXXXXX"));
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkdir("dir"));
        const QString mainPath = folder.filePath("MAIN.hex");
        const QString bootPath = folder.filePath("BOOT.hex");
        // Both files are written even when a row's text is empty, so the folder listing below is
        // the same for every row; an empty edit is simulated by the path passed to the merge.
        writeFile(mainPath, row.mainHex);
        writeFile(bootPath, row.bootHex);
        // The operator's own binaries beside the HEX files, named as the converter names its images.
        writeFile(folder.filePath("MAIN.BIN"), "operator's main");
        writeFile(folder.filePath("BOOT.BIN"), "operator's boot");
        const QString target = row.saveAs ? folder.filePath(row.saveAs) : QString();
        // The yes has no effect here, as no row expects an "ask:" event: the merge goes straight
        // to the save dialog.
        ask_ = ScriptedPrompts{{}, true, row.saveAs ? std::optional(target) : std::nullopt};

        MergeMainBootImage(row.mainHex.isEmpty() ? QString() : mainPath,
                           row.bootHex.isEmpty() ? QString() : bootPath, ask_.prompts());

        EXPECT_EQ(ask_.events, row.events);
        EXPECT_EQ(QFileInfo(folder.filePath("merged.bin")).isFile(), row.saved);
        if (row.saved) {
            // Only the first row saves, and its inputs are main and boot themselves. Both fit the
            // work area, so the optional holds an image and may be dereferenced.
            EXPECT_EQ(readFile(target), *BuildMainBootImage(main, boot));
        }
        EXPECT_EQ(readFile(folder.filePath("MAIN.BIN")), "operator's main");
        EXPECT_EQ(readFile(folder.filePath("BOOT.BIN")), "operator's boot");
        QStringList expected{"BOOT.BIN", "BOOT.hex", "MAIN.BIN", "MAIN.hex", "dir"};
        if (row.saved) {
            expected.append("merged.bin");
        }
        // Sorted by case like the listing from entries(), so capitals come before "dir" in both
        // lists.
        expected.sort();
        EXPECT_EQ(entries(folder.path()), expected);
        EXPECT_TRUE(entries(temp_.path()).isEmpty()) << "no temporary binary is left";
    }
}

// ---- Checksum --------------------------------------------------------------------------------------

TEST(ImageChecksum, TheXorOfTheLoadedImage) {
    // The bytes are XORed one after another: 0x01 ^ 0x02 is 0x03, and with 0x03 that gives 0x00;
    // 0x12 ^ 0x34 is 0x26. A result of zero is still shown as a checksum, while an image of length
    // 0 gives the error box instead.
    const struct {
        std::vector<std::uint8_t> bytes;
        const char* message;
    } rows[] = {
        {{0x01, 0x02, 0x03}, "box:File Checksum: 0x00|Checksum"},
        {{0x12, 0x34}, "box:File Checksum: 0x26|Checksum"},
        {{0xFF}, "box:File Checksum: 0xff|Checksum"},
        {{}, "box:File does not exist!|Error"},
    };
    for (const auto& row : rows) {
        ImageBuffer image;
        std::copy(row.bytes.begin(), row.bytes.end(), image.data.begin());
        image.length = static_cast<std::uint32_t>(row.bytes.size());
        // If this byte were counted, the first row would show 0x5a instead of 0x00. In the empty
        // row it lies at offset 0, so the length alone must decide that nothing is loaded.
        image.data[image.length] = 0x5A;  // beyond the length: not counted
        ScriptedPrompts ask;
        ShowImageChecksum(image, ask.prompts());
        EXPECT_EQ(ask.events, std::vector<std::string>{row.message});
    }
}

}  // namespace
}  // namespace toolstest

// The tools page's file stage: the firmware file into the image, converted from Intel HEX by the
// last three letters of its name, scrambled when asked, refused beyond 64 KB, with the page's
// messages; the operator's files and folder never changed, the image's tail zeroed on every load.

#include "ToolsTestSupport.h"

#include "shell/HexToBin.h"
#include "tools/FileStage.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace toolstest {
namespace {

// Works on its own copy, so the caller's array stays as it was. Complementing changes every byte
// (0x00 becomes 0xFF), so a plain image can never pass for a scrambled one.
QByteArray inverted(QByteArray bytes) {
    for (char& c : bytes) {
        c = static_cast<char>(~c);
    }
    return bytes;
}

// Binary and Hex both carry the row's counting bytes, raw or as Intel HEX records, so the image
// expected afterwards is the same for either.
enum class Content { Binary, Hex, BadHex, Missing };
enum class Scrambler { None, Invert, Refuse };

struct StageRow {
    const char* name;
    const char* fileName;  // "": the edit is empty
    Content content;
    int bytes;
    bool encrypt;
    Scrambler scrambler;
    FileStageResult result;
    std::vector<std::string> messages;  // "text|caption"
    // The 7 comes from untouchedImage(). No row loads a file of 7 bytes, so the value stays
    // unambiguous; keep it so when adding rows.
    int length;                         // the image's length afterwards (7: untouched)
    bool scrambled;
};

// Done does not mean that an image was loaded: the 65,537-byte row ends Done with length 0. A
// failed conversion or scrambling leaves the old image in place, while a file that cannot be
// opened empties it. The names fwhex and x.hex.bin show that the dot plays no part and that only
// the end of the name counts.
const StageRow kRows[] = {
    {"empty edit",
     "",
     Content::Binary,
     0,
     false,
     Scrambler::None,
     FileStageResult::Stopped,
     {"Please input file|Warning"},
     7,
     false},
    {"65,536 bytes load whole",
     "full.bin",
     Content::Binary,
     65536,
     false,
     Scrambler::None,
     FileStageResult::Done,
     {},
     65536,
     false},
    {"65,537 bytes",
     "big.bin",
     Content::Binary,
     65537,
     false,
     Scrambler::None,
     FileStageResult::Done,
     {"The max file size is 64K!|error"},
     0,
     false},
    {"a.HEX converted",
     "a.HEX",
     Content::Hex,
     300,
     false,
     Scrambler::None,
     FileStageResult::Done,
     {},
     300,
     false},
    {"fwhex converted",
     "fwhex",
     Content::Hex,
     40,
     false,
     Scrambler::None,
     FileStageResult::Done,
     {},
     40,
     false},
    {"x.hex.bin loaded as binary",
     "x.hex.bin",
     Content::Binary,
     50,
     false,
     Scrambler::None,
     FileStageResult::Done,
     {},
     50,
     false},
    {"missing file",
     "missing.bin",
     Content::Missing,
     0,
     false,
     Scrambler::None,
     FileStageResult::Stopped,
     {"Open file failed!|error"},
     0,
     false},
    {"HEX that does not convert",
     "bad.hex",
     Content::BadHex,
     0,
     false,
     Scrambler::None,
     FileStageResult::Stopped,
     {"hex to bin Error!|Error"},
     7,
     false},
    {"encryption without a scrambler",
     "plain.bin",
     Content::Binary,
     100,
     true,
     Scrambler::None,
     FileStageResult::Stopped,
     {"Encrypted file failed.|Error"},
     7,
     false},
    {"encryption",
     "plain.bin",
     Content::Binary,
     100,
     true,
     Scrambler::Invert,
     FileStageResult::Done,
     {},
     100,
     true},
    {"encryption after conversion",
     "b.hex",
     Content::Hex,
     64,
     true,
     Scrambler::Invert,
     FileStageResult::Done,
     {},
     64,
     true},
    {"scrambler refuses",
     "plain.bin",
     Content::Binary,
     100,
     true,
     Scrambler::Refuse,
     FileStageResult::Stopped,
     {"The file size is too large!|Error", "Encrypted file failed.|Error"},
     7,
     false},
};

class FileStageTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body. The path set for the HEX converter
    // outlives the fixture object, which is why TearDown() sets it back to an empty one.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        SetRomflatPath(QStringLiteral(ROMFLAT_PATH));
    }
    void TearDown() override { SetRomflatPath(QString()); }

    // The lambdas hold this fixture's address, so the hooks must not be used after the test ends.
    // With Scrambler::None the scramble member stays as FileStageHooks initialises it, which is
    // the case of encryption asked for with nothing to do it.
    FileStageHooks hooks(Scrambler scrambler) {
        FileStageHooks h;
        h.message = [this](const QString& text, const QString& caption, QMessageBox::Icon) {
            messages_.push_back(text.toStdString() + "|" + caption.toStdString());
        };
        if (scrambler == Scrambler::Invert) {
            // Reads whatever path the stage hands over. For b.hex the expected image is the 64
            // counting bytes inverted, so that path has to lead to the converted binary and not to
            // the HEX text.
            h.scramble = [](const QString& path) -> std::optional<QByteArray> {
                return inverted(readFile(path));
            };
        } else if (scrambler == Scrambler::Refuse) {
            // The refusal notes its own message before returning nothing, so the row expects two
            // messages in this order: this one, then the stage's "Encrypted file failed."
            h.scramble = [this](const QString&) -> std::optional<QByteArray> {
                messages_.push_back("The file size is too large!|Error");
                return std::nullopt;
            };
        }
        return h;
    }

    static ImageBuffer untouchedImage() {
        ImageBuffer image;
        image.length = 7;
        std::fill_n(image.data.begin(), 7, std::uint8_t{0xAA});
        return image;
    }

    // All rows of the table share this folder. Three of them write plain.bin again, and no row may
    // write missing.bin, or the missing-file row would find it.
    QTemporaryDir dir_;
    std::vector<std::string> messages_;
};

TEST_F(FileStageTest, TheFileIntoTheImageAsItsNameAndTheOptionsSay) {
    for (const StageRow& row : kRows) {
        SCOPED_TRACE(row.name);
        messages_.clear();
        const QByteArray bytes = countingBytes(row.bytes);
        // An empty name must become an empty path here, because filePath() with an empty name
        // returns the folder itself and not an empty string.
        const QString path = *row.fileName ? dir_.filePath(QString::fromLatin1(row.fileName)) : QString();
        switch (row.content) {
            case Content::Binary:
                // The empty-edit row is also marked Binary, but has no path to write to.
                if (!path.isEmpty()) {
                    writeFile(path, bytes);
                }
                break;
            case Content::Hex:
                writeFile(path, intelHex(bytes));
                break;
            case Content::BadHex:
                writeFile(path, "this is not a HEX file\r\n");
                break;
            case Content::Missing:
                break;
        }
        ImageBuffer image = untouchedImage();
        const FileStageResult result = LoadImageFile({path, row.encrypt, QStringLiteral("Please input file")},
                                                     image, hooks(row.scrambler));
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(messages_, row.messages);
        // Fatal, because the comparison below takes row.length bytes from the image. A wrong
        // length therefore ends the whole table, not just this row.
        ASSERT_EQ(image.length, static_cast<std::uint32_t>(row.length));
        if (row.length > 0 && row.length != 7) {
            const QByteArray expected = row.scrambled ? inverted(bytes) : bytes;
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image.data.data()), row.length), expected);
        }
    }
}

TEST_F(FileStageTest, AShorterFileLeavesZerosBeyondItsLengthNotTheEarlierFilesBytes) {
    ImageBuffer image;
    FileStageHooks none = hooks(Scrambler::None);
    writeFile(dir_.filePath("long.bin"), QByteArray(1000, '\x5A'));
    writeFile(dir_.filePath("short.bin"), QByteArray(100, '\x11'));
    ASSERT_EQ(LoadImageFile({dir_.filePath("long.bin"), false, {}}, image, none), FileStageResult::Done);
    ASSERT_EQ(LoadImageFile({dir_.filePath("short.bin"), false, {}}, image, none), FileStageResult::Done);
    EXPECT_EQ(image.length, 100u);
    // Offsets 100 to 999 held 0x5A after the first load, so they pass only if the second load
    // cleared them. The check runs on to the end of the buffer.
    EXPECT_TRUE(
        std::all_of(image.data.begin() + 100, image.data.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(FileStageTest, ConvertingLeavesTheOperatorsFolderAsItWas) {
    const QByteArray operatorsBin("the operator's own A.BIN");
    writeFile(dir_.filePath("A.BIN"), operatorsBin);
    writeFile(dir_.filePath("A.HEX"), intelHex(countingBytes(32)));
    ImageBuffer image;
    ASSERT_EQ(LoadImageFile({dir_.filePath("A.HEX"), false, {}}, image, hooks(Scrambler::None)),
              FileStageResult::Done);
    EXPECT_EQ(image.length, 32u);
    // The exact list catches a converted file left beside the HEX file as well as a lost one. The
    // content check after it catches an A.BIN that was overwritten under the same name.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), (QStringList{"A.BIN", "A.HEX"}));
    EXPECT_EQ(readFile(dir_.filePath("A.BIN")), operatorsBin);
}

TEST_F(FileStageTest, APathWithoutAFolderIsReadFromTheCurrentFolder) {
    const QString before = QDir::currentPath();
    // The current folder belongs to the whole process. Up to the call that restores it there is no
    // further ASSERT, since one that failed would return early and leave later tests in a folder
    // about to be deleted.
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    writeFile(QStringLiteral("rel.bin"), countingBytes(20));
    writeFile(QStringLiteral("relhex"), intelHex(countingBytes(24)));
    ImageBuffer image;
    const FileStageResult binary =
        LoadImageFile({QStringLiteral("rel.bin"), false, {}}, image, hooks(Scrambler::None));
    // Kept aside because the second load reuses the same image and replaces its length.
    const std::uint32_t binaryLength = image.length;
    const FileStageResult hex =
        LoadImageFile({QStringLiteral("relhex"), false, {}}, image, hooks(Scrambler::None));
    QDir::setCurrent(before);
    EXPECT_EQ(binary, FileStageResult::Done);
    EXPECT_EQ(binaryLength, 20u);
    EXPECT_EQ(hex, FileStageResult::Done);
    EXPECT_EQ(image.length, 24u);
}

TEST_F(FileStageTest, AFifoInPlaceOfTheFileIsRefusedWithoutWaiting) {
    const QString fifo = dir_.filePath("pipe.bin");
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here,
    // so a plain blocking open would hang the test instead of failing it. Mode 0600 rules out a
    // refusal for lack of permission.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ImageBuffer image;
    EXPECT_EQ(LoadImageFile({fifo, false, {}}, image, hooks(Scrambler::None)), FileStageResult::Stopped);
    EXPECT_EQ(messages_, (std::vector<std::string>{"Open file failed!|error"}));
    EXPECT_EQ(image.length, 0u);
}

}  // namespace
}  // namespace toolstest

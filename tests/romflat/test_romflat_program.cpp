// The romflat program end to end: exit status and the image it leaves.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "HexTestSupport.h"
#include "Subprocess.h"

namespace fs = std::filesystem;
using namespace romflat_test;

namespace {

// One conversion and its expected outcome. An empty Bytes asks for an image file of zero length,
// which is not the same as no image file.
struct ImageCase {
    std::string name;
    std::string hex;
    int exitStatus;
    std::optional<Bytes> image;  // no image file at all when empty
};

// The image that coverRecords(0, 32768) describes, filled straight from patternByte without going
// through HEX text.
Bytes low32k() {
    Bytes image(32768);
    for (std::uint32_t a = 0; a < image.size(); ++a) {
        image[a] = patternByte(a);
    }
    return image;
}

// Counts up from first and wraps after 0xFF: 0x30 gives 0x30 to 0x3F. Different starting values
// keep the records of one image apart.
Bytes sixteen(std::uint8_t first) {
    Bytes data;
    for (int i = 0; i < 16; ++i) {
        data.push_back(static_cast<std::uint8_t>(first + i));
    }
    return data;
}

// Takes the records by value, so the end record is added to a copy. Each line ends in LF; rows
// about other line ends call lines themselves.
std::string withEnd(std::vector<std::string> records) {
    records.push_back(kEndRecord);
    return lines(records);
}

// A line of exactly `length` characters: a valid record padded with characters that are never read.
std::string paddedRecordLine(std::size_t length) {
    // This record has 13 characters, so length must be at least 13; below that the unsigned
    // subtraction would wrap. A length of 1,022 adds 1,009 padding characters.
    std::string line = dataRecord(0, {0x42});
    line.append(length - line.size(), 'Z');
    return line;
}

// Builds the table with one image variable that is reset before a group of rows. Each push_back
// copies it, so changing it later leaves earlier rows alone. Some neighbouring rows expect the
// same bytes and put them into the same image again.
std::vector<ImageCase> imageCases() {
    Bytes image;
    std::vector<ImageCase> cases;

    cases.push_back({"32 KiB from address 0 gives exactly 32,768 bytes", withEnd(coverRecords(0, 32768)),
                     kExitOk, low32k()});

    // 32,784 is 32,768 + 16: the image begins at address 0 even when the first data byte lies far
    // above it.
    image = erased(32784);
    cases.push_back({"16 bytes at 32,768 follow 32,768 erased bytes",
                     withEnd({dataRecord(32768, sixteen(1))}), kExitOk, put(image, 32768, sixteen(1))});

    // The highest record ends at 0x30 + 16 = 0x40, which sets the image's length although that
    // record comes first in the file.
    image = erased(0x40);
    put(image, 0x30, sixteen(0x30));
    put(image, 0x00, {0xAA, 0xBB});
    put(image, 0x10, {0x01, 0x02, 0x03});
    // Must follow the put at 0x10, as the records do in the HEX text: 01 02 03 becomes 01 99 03.
    put(image, 0x11, {0x99});
    cases.push_back({"gaps read 0xFF, any order, the later record wins",
                     withEnd({dataRecord(0x30, sixteen(0x30)), dataRecord(0x00, {0xAA, 0xBB}),
                              dataRecord(0x10, {0x01, 0x02, 0x03}), dataRecord(0x11, {0x99})}),
                     kExitOk, image});

    // 0xFFF0 + 16 is 0x10000, exactly the size of the address space. Beginning one byte higher
    // gives 0x10001 and is refused.
    image = erased(65536);
    cases.push_back({"a record ending exactly at 65,536 is accepted",
                     withEnd({dataRecord(0xFFF0, sixteen(0))}), kExitOk, put(image, 0xFFF0, sixteen(0))});
    cases.push_back({"one byte further is refused", withEnd({dataRecord(0xFFF1, sixteen(0))}), kExitOverflow,
                     std::nullopt});
    // 0xFF02 + 255 is 0x10001, one byte too far with the largest count a record can have. The good
    // record before it shows that data already converted leaves no partial image.
    cases.push_back({"a full record at the top address is refused",
                     withEnd({dataRecord(0x0000, {1}), dataRecord(0xFF02, Bytes(255, 0x5A))}), kExitOverflow,
                     std::nullopt});

    image = erased(4);
    cases.push_back({"no end record converts up to the end of the file", lines({dataRecord(0, {1, 2, 3, 4})}),
                     kExitOk, put(image, 0, {1, 2, 3, 4})});
    // No input line at all is still a success: the image file exists and has no bytes.
    cases.push_back({"an empty file gives an empty image", "", kExitOk, Bytes{}});
    cases.push_back({"a last line without a line feed still counts", dataRecord(0, {1, 2, 3, 4}), kExitOk,
                     put(image, 0, {1, 2, 3, 4})});

    image = erased(4);
    // The end record is spelled out here because kEndRecord has upper-case digits.
    cases.push_back({"lower-case and upper-case digits",
                     lines({record(0, 0, {0xAB, 0xCD}, Digits::Lower),
                            record(0, 2, {0xEF, 0x0A}, Digits::Upper), ":00000001ff"}),
                     kExitOk, put(image, 0, {0xAB, 0xCD, 0xEF, 0x0A})});
    cases.push_back({"CR LF line ends", lines({dataRecord(0, {0xAB, 0xCD, 0xEF, 0x0A}), kEndRecord}, "\r\n"),
                     kExitOk, put(image, 0, {0xAB, 0xCD, 0xEF, 0x0A})});

    // A carriage return alone ends a line too: every record of such a file converts, none is lost
    // behind the first.
    image = erased(0x30);
    put(image, 0x00, sixteen(0x00));
    put(image, 0x10, sixteen(0x10));
    put(image, 0x20, sixteen(0x20));
    cases.push_back({"CR line ends",
                     lines({dataRecord(0x00, sixteen(0x00)), dataRecord(0x10, sixteen(0x10)),
                            dataRecord(0x20, sixteen(0x20)), kEndRecord},
                           "\r"),
                     kExitOk, image});
    // Expects the image of the row before it, so the three kinds of line end must split the
    // records in the same way.
    cases.push_back({"LF, CR LF and CR line ends mixed",
                     dataRecord(0x00, sixteen(0x00)) + "\n" + dataRecord(0x10, sixteen(0x10)) + "\r\n" +
                         dataRecord(0x20, sixteen(0x20)) + "\r" + kEndRecord,
                     kExitOk, image});
    // Two CRs in a row are two line ends with an empty line between them, not one end as CR LF is.
    cases.push_back({"a blank line between CR line ends", lines({dataRecord(0, {1}), "", kEndRecord}, "\r"),
                     kExitBadLine, std::nullopt});

    image = erased(2);
    // The checksum 00 stands where FF belongs. If reading went on, the garbage line would fail the
    // conversion, or the last record would replace 7 8 with 9 9.
    cases.push_back({"an end record with a wrong checksum ends the input; what follows is ignored",
                     lines({dataRecord(0, {7, 8}), ":0000000100", "garbage", "", dataRecord(0, {9, 9})}),
                     kExitOk, put(image, 0, {7, 8})});

    cases.push_back({"a blank line before the end record", lines({dataRecord(0, {1}), "", kEndRecord}),
                     kExitBadLine, std::nullopt});
    cases.push_back({"a line with a leading blank", lines({" " + dataRecord(0, {1}), kEndRecord}),
                     kExitBadLine, std::nullopt});
    cases.push_back({"a line without a colon", lines({dataRecord(0, {1}).substr(1), kEndRecord}),
                     kExitBadLine, std::nullopt});

    // All five bytes are 0, so the sum is 0 and 00 is the right checksum. The next row differs in
    // the last digit only and must fail, so a record without data is still summed.
    cases.push_back({"byte count 0 with a good checksum adds nothing",
                     withEnd({dataRecord(0, {1, 2}), ":0000000000"}), kExitOk, Bytes{1, 2}});
    cases.push_back(
        {"byte count 0 with a bad checksum", withEnd({":0000000001"}), kExitChecksum, std::nullopt});
    cases.push_back({"a data record with a bad checksum",
                     withEnd({dataRecord(0, {1}), recordWithChecksum(0, 4, {1, 2}, 0x00)}), kExitChecksum,
                     std::nullopt});

    // Address and start records never convert, whatever their checksum: a checksum left without
    // the type would let their bytes through as data.
    for (const std::uint8_t type : {2, 3, 4, 5, 6, 0xFF}) {
        const Bytes payload{0x00, 0x01, 0x00, 0x10};
        // The count 4 and the two non-zero payload bytes add up to 21, so the checksum without the
        // type is 235, or EB. For type 4 the standard one is E7, four less.
        const auto sumWithoutType = static_cast<std::uint8_t>(0x100 - (4 + 0x01 + 0x10) % 256);
        const std::string typeName = "type " + std::to_string(type);
        cases.push_back({typeName + " with the standard checksum",
                         withEnd({dataRecord(0, {1}), record(type, 0, payload)}), kExitChecksum,
                         std::nullopt});
        cases.push_back({typeName + " with a checksum that leaves out its type",
                         withEnd({dataRecord(0, {1}), recordWithChecksum(type, 0, payload, sumWithoutType)}),
                         kExitChecksum, std::nullopt});
    }

    // Only the line's shape is checked: characters that are not hex digits read as 0.
    cases.push_back(
        {"a non-digit inside a record reads as 0", withEnd({":01000000G0FF"}), kExitOk, Bytes{0x00}});

    // 1,022 characters is the longest line that converts. The padding behind the checksum has no
    // effect, so the image is the single byte 0x42.
    image = erased(1);
    cases.push_back({"a line of 1,022 characters is read", withEnd({paddedRecordLine(1022)}), kExitOk,
                     put(image, 0, {0x42})});
    cases.push_back({"a line of 1,023 characters is a bad line", withEnd({paddedRecordLine(1023)}),
                     kExitBadLine, std::nullopt});
    // The line has 1,024 + 11 = 1,035 characters. If reading resumed after the first 1,024, the
    // glued end record would look like a complete line.
    cases.push_back({"a very long line is a bad line, its tail never read as a line of its own",
                     withEnd({paddedRecordLine(1024) + kEndRecord}), kExitBadLine, std::nullopt});
    // A count of 16 needs 43 characters, the colon and 21 bytes of two digits; only 20 are left.
    cases.push_back({"a line shorter than its byte count", withEnd({dataRecord(0, sixteen(0)).substr(0, 20)}),
                     kExitBadLine, std::nullopt});
    cases.push_back({"a line missing the last checksum digit", withEnd({dataRecord(0, {1, 2}).substr(0, 14)}),
                     kExitBadLine, std::nullopt});
    cases.push_back(
        {"a line shorter than the record header", withEnd({":0000"}), kExitBadLine, std::nullopt});
    // Two data bytes need 15 characters and 14 are left. Counting the CR as part of the line would
    // make up the number and hide the missing digit.
    cases.push_back({"a short record followed by CR LF",
                     dataRecord(0, {1, 2}).substr(0, 14) + "\r\n" + kEndRecord + "\r\n", kExitBadLine,
                     std::nullopt});
    return cases;
}

TEST(RomflatProgram, ConvertsOrRefusesEachCase) {
    ScratchDir dir;
    // Has to live through the whole loop, because each child takes over the environment as it is
    // when it starts.
    ChildLeakChecksOff fastChildren;
    for (const auto& c : imageCases()) {
        SCOPED_TRACE(c.name);
        const ConversionResult r = convert(dir, c.hex);
        EXPECT_EQ(r.exitStatus, c.exitStatus);
        // Stops the test here on a mismatch, since the code below dereferences both images.
        ASSERT_EQ(r.image.has_value(), c.image.has_value());
        if (c.image) {
            EXPECT_EQ(r.image->size(), c.image->size());
            // The comparison is made outside the macro, so a mismatch prints no dump of images
            // that can reach 64 KiB.
            EXPECT_TRUE(*r.image == *c.image);
        }
        // convert has already removed out.bin, so any name besides in.hex was left behind by
        // romflat.
        EXPECT_EQ(listFolder(dir.path()), std::vector<std::string>{"in.hex"}) << "no temporary file left";
    }
}

// Each row ends in a different failure, and none may touch the bytes already at the destination.
TEST(RomflatProgram, FailedConversionLeavesAnExistingImageAlone) {
    ScratchDir dir;
    const std::string old = "old image";
    const struct {
        const char* name;
        std::string hex;
        int exitStatus;
    } cases[] = {
        {"bad line", lines({"x"}), kExitBadLine},
        {"checksum", withEnd({recordWithChecksum(0, 0, {1}, 0)}), kExitChecksum},
        {"overflow", withEnd({dataRecord(0xFFFF, {1, 2})}), kExitOverflow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir / "in.hex", c.hex);
        // Written anew for each row, so one row's damage cannot carry over into the next.
        writeFile(dir / "keep.bin", old);
        EXPECT_EQ(runForStatus(ROMFLAT_PATH, {"in.hex", "keep.bin"}, dir.path()), c.exitStatus);
        EXPECT_EQ(readFile(dir / "keep.bin"), Bytes(old.begin(), old.end()));
    }
}

TEST(RomflatProgram, CommandLineAndFileErrors) {
    ScratchDir dir;
    // A valid HEX file, so the failing rows can only fail through their arguments or paths.
    writeFile(dir / "in.hex", withEnd({dataRecord(0, {0x11, 0x22})}));
    fs::create_directory(dir / "folder.bin");
    fs::create_directory(dir / "folder.hex");

    // A null image marks the rows that must leave nothing. Trouble with the arguments or the HEX
    // file shares its status with a bad line, while trouble with the destination has its own.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int exitStatus;
        const char* image;  // a file that must hold the two bytes afterwards
    } cases[] = {
        {"no arguments", {}, kExitBadLine, nullptr},
        {"one argument", {"in.hex"}, kExitBadLine, nullptr},
        {"missing HEX file", {"missing.hex", "out.bin"}, kExitBadLine, nullptr},
        {"a folder as HEX file", {"folder.hex", "out.bin"}, kExitBadLine, nullptr},
        {"image in a missing folder", {"in.hex", "nowhere/out.bin"}, kExitImageNotWritten, nullptr},
        {"image path names a folder", {"in.hex", "folder.bin"}, kExitImageNotWritten, nullptr},
        {"arguments after the second are ignored",
         {"in.hex", "out.bin", "extra", "more"},
         kExitOk,
         "out.bin"},
        {"image and HEX names with blanks", {"in.hex", "my image.bin"}, kExitOk, "my image.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runForStatus(ROMFLAT_PATH, c.arguments, dir.path()), c.exitStatus);
        if (c.image != nullptr) {
            EXPECT_EQ(readFile(dir / c.image), (Bytes{0x11, 0x22}));
            // Removed before the folder is listed, so the same three names are expected after
            // successes and failures alike.
            fs::remove(dir / c.image);
        }
        EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"folder.bin", "folder.hex", "in.hex"}));
        // The folder listing does not look inside subfolders, so a temporary file made in
        // folder.bin would show only here.
        EXPECT_TRUE(fs::is_empty(dir / "folder.bin"));
    }
}

TEST(RomflatProgram, ReplacedImageKeepsItsPermissionsAndLinks) {
    ScratchDir dir;
    writeFile(dir / "in.hex", withEnd({dataRecord(0, {0x11, 0x22})}));
    writeFile(dir / "old.bin", "old image");
    // These are mode 0640. A newly created file is usually 0644 under a umask of 022, so an image
    // that did not take over the old permissions would be noticed.
    fs::permissions(dir / "old.bin", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The target is relative and resolves against the folder that holds the link.
    fs::create_symlink("old.bin", dir / "link.bin");

    ASSERT_EQ(runForStatus(ROMFLAT_PATH, {"in.hex", "link.bin"}, dir.path()), kExitOk);

    // Writing through the link has to change old.bin. If the link itself were replaced, it would
    // become a regular file and old.bin would keep its old text.
    EXPECT_TRUE(fs::is_symlink(dir / "link.bin"));
    EXPECT_EQ(readFile(dir / "old.bin"), (Bytes{0x11, 0x22}));
    EXPECT_EQ(fs::status(dir / "old.bin").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"in.hex", "link.bin", "old.bin"}));
}

TEST(RomflatProgram, UsageLineGoesToStandardOutput) {
    ScratchDir dir;
    const fs::path output = dir / "stdout.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opens the file as descriptor 1 in the child before the program starts; this process keeps
    // its own standard output.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn takes argv as pointers to non-const char, ended by a null pointer, so the
    // strings are arrays here and not literals. With a single argument romflat has no destination
    // and prints its usage.
    char program[] = ROMFLAT_PATH;
    char only[] = "in.hex";
    char* argv[] = {program, only, nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so 0 is success and errno is not consulted.
    ASSERT_EQ(posix_spawn(&pid, program, &actions, nullptr, argv, nullptr), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Waiting comes before reading the output file, which is complete only once the child has
    // ended.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    // WEXITSTATUS has a meaning only for a child that exited normally, so this has to be checked
    // first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kExitBadLine);
    const std::string usage = "romflat src.hex dst.bin\n";
    EXPECT_EQ(readFile(output), Bytes(usage.begin(), usage.end()));
}

}  // namespace

namespace {

// An exitStatus of -1 means that no status came in time; it equals none of the expected exit
// statuses.
struct ProgramRun {
    int exitStatus = -1;
    std::string stderrText;
};

// Runs romflat on two paths and collects what it says on standard error.
ProgramRun runWithMessages(const std::string& source, const std::string& destination) {
    testsupport::Subprocess program(ROMFLAT_PATH, std::vector<std::string>{source, destination}, {});
    ProgramRun run;
    // Bounded at 30 seconds, so a romflat that hangs fails the caller's comparison with -1. The
    // messages are fetched only after this wait.
    run.exitStatus = program.waitForExit(std::chrono::seconds(30)).value_or(-1);
    run.stderrText = program.stderrText();
    return run;
}

TEST(RomflatProgram, EveryFailureSaysWhyInOneLine) {
    ScratchDir dir;
    const std::string in = (dir / "in.hex").string();
    const std::string out = (dir / "out.bin").string();
    // Each text fails at the line its message names, so most rows need no end record. The short
    // record has 13 of its 17 characters: a whole header and two of three data bytes. The long
    // line is all colons, so its first character is right and only its length is wrong. The type
    // 04 record has a correct checksum and still ends with the checksum status, but its message
    // names the type.
    const struct {
        const char* name;
        std::string hex;
        int exitStatus;
        std::string message;  // after "romflat: "
    } cases[] = {
        {"no colon", lines({dataRecord(0, {1}), "x"}), kExitBadLine,
         in + ":2: the line does not begin with ':'"},
        {"blank line", lines({"", kEndRecord}), kExitBadLine, in + ":1: the line does not begin with ':'"},
        {"short header", lines({":0100"}), kExitBadLine, in + ":1: the line is shorter than a record header"},
        {"short record", lines({dataRecord(0, {1, 2, 3}).substr(0, 13)}), kExitBadLine,
         in + ":1: the line ends before the data and checksum its byte count needs"},
        {"long line", lines({dataRecord(0, {1}), std::string(5000, ':')}), kExitBadLine,
         in + ":2: the line is longer than 1022 characters"},
        {"checksum", lines({recordWithChecksum(0, 0, {1}, 0)}), kExitChecksum, in + ":1: checksum error"},
        {"record type", lines({dataRecord(0, {1}), record(4, 0, {0, 1})}), kExitChecksum,
         in + ":2: record type 04 is not converted (only data and end records are)"},
        {"beyond 64 KiB", lines({dataRecord(0xFFFF, {1, 2})}), kExitOverflow,
         in + ":1: the data record ends beyond 64 KiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir / "in.hex", c.hex);
        const ProgramRun run = runWithMessages(in, out);
        EXPECT_EQ(run.exitStatus, c.exitStatus);
        // Compares all of standard error, so a second line or a missing line feed fails too.
        EXPECT_EQ(run.stderrText, "romflat: " + c.message + "\n");
        EXPECT_FALSE(fs::exists(dir / "out.bin"));
    }

    // Without a file there is no line to name, so this message has the path and the system's
    // reason instead of a line number.
    const ProgramRun missing = runWithMessages((dir / "missing.hex").string(), out);
    EXPECT_EQ(missing.exitStatus, kExitBadLine);
    EXPECT_EQ(missing.stderrText,
              "romflat: cannot open " + (dir / "missing.hex").string() + ": No such file or directory\n");
}

// The image never replaces its own HEX file, under whatever name it is given.
TEST(RomflatProgram, RefusesToWriteTheImageOverItsOwnHexFile) {
    ScratchDir dir;
    // Valid input, so the only reason to refuse is that the destination is the source.
    const std::string hex = withEnd({dataRecord(0, {0x11, 0x22})});
    writeFile(dir / "a.hex", hex);
    fs::create_symlink("a.hex", dir / "link.hex");
    fs::create_hard_link(dir / "a.hex", dir / "hard.hex");
    // All four destinations reach the same file. Joining "./a.hex" to the folder does not
    // normalize the path, so it differs from the source as text, and the hard link shares neither
    // name nor path: comparing strings would miss them.
    const struct {
        const char* name;
        std::string destination;
    } cases[] = {
        {"the same name", "a.hex"},
        {"another spelling of the same path", "./a.hex"},
        {"a symbolic link to it", "link.hex"},
        {"a hard link to it", "hard.hex"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runWithMessages((dir / "a.hex").string(), (dir / c.destination).string());
        EXPECT_EQ(run.exitStatus, kExitImageNotWritten);
        EXPECT_EQ(run.stderrText, "romflat: cannot write " + (dir / c.destination).string() +
                                      ": it is the HEX file itself\n");
        // Reads the source back in full, since opening it for writing could already have emptied
        // it.
        EXPECT_EQ(readFile(dir / "a.hex"), Bytes(hex.begin(), hex.end()));
        // Replacing the link by a new file would leave a.hex intact, so the link is checked as
        // well.
        EXPECT_TRUE(fs::is_symlink(dir / "link.hex"));
        EXPECT_EQ(listFolder(dir.path()), (std::vector<std::string>{"a.hex", "hard.hex", "link.hex"}));
    }
}

// A destination that is not a regular file (shown on FIFOs and folders made for the test, never on
// a real device) is refused and left as it was, also behind a symbolic link.
TEST(RomflatProgram, RefusesADestinationThatIsNotARegularFile) {
    ScratchDir dir;
    writeFile(dir / "in.hex", withEnd({dataRecord(0, {0x11, 0x22})}));
    // Nothing reads this FIFO, so a plain open for writing would block; the time limit in
    // runWithMessages would then turn that into -1.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    fs::create_symlink("fifo", dir / "link-to-fifo");
    fs::create_symlink("folder", dir / "link-to-folder");
    for (const std::string destination : {"fifo", "link-to-fifo", "folder", "link-to-folder"}) {
        SCOPED_TRACE(destination);
        const ProgramRun run = runWithMessages((dir / "in.hex").string(), (dir / destination).string());
        EXPECT_EQ(run.exitStatus, kExitImageNotWritten);
        EXPECT_EQ(run.stderrText,
                  "romflat: cannot write " + (dir / destination).string() + ": it is not a regular file\n");
        // symlink_status does not follow links, so this looks at the entry itself: a regular file
        // put in the FIFO's place would be caught.
        EXPECT_EQ(fs::symlink_status(dir / "fifo").type(), fs::file_type::fifo);
        EXPECT_TRUE(fs::is_empty(dir / "folder"));
        // Lists the folder after each destination, so a temporary file or a replaced name is tied
        // to the row that caused it.
        EXPECT_EQ(listFolder(dir.path()),
                  (std::vector<std::string>{"fifo", "folder", "in.hex", "link-to-fifo", "link-to-folder"}));
    }
}

// A HEX file that is not a regular file is refused before anything is opened or read: a FIFO with
// no writer would hold romflat for ever, /dev/zero would feed it zeros without end and /dev/null
// would pass for an empty HEX file. Each run is bounded, so a romflat that waits fails the row
// instead of holding the test.
TEST(RomflatProgram, RefusesAHexFileThatIsNotARegularFileAtOnce) {
    ScratchDir dir;
    const fs::path out = dir / "out.bin";
    ASSERT_EQ(::mkfifo((dir / "fifo.hex").c_str(), 0600), 0);
    fs::create_symlink("fifo.hex", dir / "link-to-fifo.hex");
    fs::create_directory(dir / "folder.hex");
    // Sources are full paths because the two devices lie outside the scratch folder. The link row
    // needs the type of the link's target to be checked, not that of the link.
    const struct {
        const char* name;
        std::string source;
    } cases[] = {
        {"a FIFO nobody writes", (dir / "fifo.hex").string()},
        {"a symbolic link to that FIFO", (dir / "link-to-fifo.hex").string()},
        {"a folder", (dir / "folder.hex").string()},
        {"an empty device", "/dev/null"},
        {"an endless device", "/dev/zero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Started directly and not through runWithMessages, so a run that is still waiting shows
        // as an empty status and not as a wrong one.
        testsupport::Subprocess program(ROMFLAT_PATH, std::vector<std::string>{c.source, out.string()}, {});
        const std::optional<int> status = program.waitForExit(std::chrono::seconds(30));
        ASSERT_TRUE(status.has_value()) << "romflat is still waiting on " << c.source;
        EXPECT_EQ(*status, kExitBadLine);
        // The message repeats the path as it was given, so the link row must name the link and not
        // the FIFO behind it.
        EXPECT_EQ(program.stderrText(), "romflat: cannot read " + c.source + ": it is not a regular file\n");
        EXPECT_FALSE(fs::exists(out));
        // The source must survive as well: the FIFO is still a FIFO, and nothing was created
        // inside the folder.
        EXPECT_EQ(fs::symlink_status(dir / "fifo.hex").type(), fs::file_type::fifo);
        EXPECT_TRUE(fs::is_empty(dir / "folder.hex"));
    }
}

}  // namespace

// The strict check of a whole HEX file: what it accepts and refuses, on which line, and agreement
// with srecord's srec_cat, which reads Intel HEX strictly too.

#include "romflat/HexCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HexTestSupport.h"
#include "Subprocess.h"

using namespace romflat_test;
using romflat::CheckHexText;
using romflat::HexProblem;

namespace {

// One row serves both tests below. For an accepted text, line is that of the end record; for a
// refused one it is the line at fault, or the last line when no end record came, which is 0 for
// empty text.
struct CheckCase {
    const char* name;
    std::string text;
    HexProblem problem;
    std::size_t line;
    // srec_cat skips blank lines; the converter refuses them, and so does the check.
    bool srecSkipsIt = false;
};

std::vector<CheckCase> checkCases() {
    // This record is 17 characters long: the colon plus two digits for each of 3 data bytes and 5
    // bytes of count, address, type and checksum. Cut to 9 characters it keeps only its header,
    // and one or two more digits make it too long for its count.
    const std::string data = dataRecord(0x0100, {0x02, 0x00, 0x30});
    // Rows are built to break one rule where they can. The line with a G has the 13 characters its
    // count needs and a checksum that fits if G reads as 0, so only the digit is wrong. A trailing
    // blank also makes the line too long, yet the bad digit is what must be reported. The end
    // record carrying a byte has a correct checksum, so the refusal comes from its count.
    return {
        {"data and end", lines({data, kEndRecord}), HexProblem::None, 2},
        {"CR LF and lower-case digits", lines({record(0, 0x20, {0xAB}, Digits::Lower), kEndRecord}, "\r\n"),
         HexProblem::None, 2},
        {"an end record without a line end", lines({data}) + kEndRecord, HexProblem::None, 2},
        {"extended linear and segment address, start linear address",
         lines({record(4, 0, {0x00, 0x01}), data, record(2, 0, {0x20, 0x00}), data,
                record(5, 0, {0, 0, 1, 0}), kEndRecord}),
         HexProblem::None, 6},
        {"start segment address", lines({data, record(3, 0, {0, 0, 1, 0}), kEndRecord}), HexProblem::None, 3},
        {"whatever follows the end record", lines({data, kEndRecord, "not a record"}), HexProblem::None, 2},
        {"empty text", "", HexProblem::NoEndRecord, 0},
        {"no end record", lines({data, data}), HexProblem::NoEndRecord, 2},
        {"cut short in a record", lines({data}) + data.substr(0, 9), HexProblem::WrongLength, 2},
        {"a blank line", lines({data, "", kEndRecord}), HexProblem::NoColon, 2, true},
        {"text instead of records", lines({"Build failed", kEndRecord}), HexProblem::NoColon, 1},
        {"a digit that is not hex", lines({":0100000G01FE", kEndRecord}), HexProblem::BadDigit, 1},
        {"a trailing blank", lines({data + " ", kEndRecord}), HexProblem::BadDigit, 1},
        {"one digit too many", lines({data + "0", kEndRecord}), HexProblem::WrongLength, 1},
        {"longer than its count", lines({data + "00", kEndRecord}), HexProblem::WrongLength, 1},
        {"a bad checksum", lines({data, recordWithChecksum(0, 0x200, {1, 2}, 0x55), kEndRecord}),
         HexProblem::BadChecksum, 2},
        {"the end record's checksum counts", lines({data, ":00000001FE"}), HexProblem::BadChecksum, 2},
        {"record type 06", lines({record(6, 0, {}), kEndRecord}), HexProblem::UnknownType, 1},
        {"an address record of one byte", lines({record(4, 0, {1}), kEndRecord}),
         HexProblem::BadAddressRecord, 1},
        {"an end record carrying a byte", lines({data, record(1, 0, {0})}), HexProblem::BadAddressRecord, 2},
    };
}

TEST(HexCheck, AcceptsOnlyCompleteRecordsUpToTheEndRecord) {
    for (const CheckCase& c : checkCases()) {
        SCOPED_TRACE(c.name);
        const romflat::HexCheckResult result = CheckHexText(c.text);
        EXPECT_EQ(result.problem, c.problem) << romflat::HexProblemText(result.problem);
        EXPECT_EQ(result.line, c.line);
        // Checks ok() separately, so it cannot drift from the problem that is reported.
        EXPECT_EQ(result.ok(), c.problem == HexProblem::None);
    }
}

// srec_cat reads every record up to the end record and warns when there is none; a file it reads
// without a word is one the check accepts.
TEST(HexCheck, AgreesWithSrecCat) {
    const ScratchDir dir;
    for (const CheckCase& c : checkCases()) {
        SCOPED_TRACE(c.name);
        writeFile(dir / "in.hex", c.text);
        // The converted output is thrown away; only the exit status and the messages matter. Each
        // row rewrites the same input file, so a run must finish before the next row begins.
        testsupport::Subprocess srec(SREC_CAT_PATH,
                                     {(dir / "in.hex").string(), "-Intel", "-o", "/dev/null", "-Intel"}, {});
        srec.closeStdin();
        const std::optional<int> status = srec.waitForExit(std::chrono::seconds(10));
        // The status is empty if srec_cat has not exited within 10 seconds, and the lines below
        // dereference it.
        ASSERT_TRUE(status.has_value());
        // Exit status 0 alone is not enough, because a warning leaves it at 0 while the strict
        // check refuses the text.
        const bool srecAccepts = *status == 0 && srec.stderrText().empty();
        EXPECT_EQ(srecAccepts, c.problem == HexProblem::None || c.srecSkipsIt) << srec.stderrText();
    }
}

}  // namespace

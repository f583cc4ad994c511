// The conversion's ends: images it refuses, templates it cannot read, a sink that refuses bytes,
// Stop, progress, the file sink, and templates copied whatever they hold.

#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "TriTestSupport.h"

#include "fwbuild/vectors/TriTable.h"
#include "fwbuild/vectors/TriTemplates.h"
#include "fwbuild/vectors/TriVectorFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs ConvertTri with small images and checks how it ends by three things: the outcome with its
// message, the number of byte groups done, and the bytes that reached the sink. Output flows in a
// fixed order, the head template, the length field, the slave template where there is one, then
// the data, so what the sink holds tells how far a conversion got. Tests that damage or resize a
// template work on their own copy in a temporary folder, which leaves the shared fixtures
// unchanged. Hooks passed beside the sink count progress and ask for a stop. With a file sink the
// order is Open, conversion, Commit, and the target keeps its old content until the commit.
constexpr TriDirection W = TriDirection::Write;
constexpr TriDirection R = TriDirection::Read;
constexpr TriMode Boot = TriMode::BootLoad;
constexpr TriMode App = TriMode::App;

// A copy of the fixture templates that a test may change.
fs::path CopyOfTemplates(const TempFolder& folder) {
    const fs::path copy = folder.path() / "res" / "TRI";
    // Both levels are made first because fs::copy creates at most the last folder of its target.
    // As the target then exists, the fixtures' content lands directly in it, not in a further
    // subfolder.
    fs::create_directories(copy);
    fs::copy(FixtureTemplates(), copy, fs::copy_options::recursive);
    return copy;
}

// ---- Images refused before anything is written -------------------------------------------------

struct RefusalRow {
    const char* name;
    TriChip chip;
    std::size_t size;
    // No value means the size is accepted.
    std::optional<std::string> message;
};

// The sizes sit on both sides of each limit: 32 * 1024 = 32768 passes for KR3704 and 32769 does
// not, while 65536 passes for KR3404 and 65537 does not. One byte is the smallest image accepted.
const std::vector<RefusalRow> kRefusals = {
    {"KR3704_empty", TriChip::KR3704, 0, "The file is empty!"},
    {"KR3404_empty", TriChip::KR3404, 0, "The file is empty!"},
    {"KR3854_empty", TriChip::KR3854, 0, "The file is empty!"},
    {"KR4701_empty", TriChip::KR4701, 0, "The file is empty!"},
    {"KR3704_one_byte", TriChip::KR3704, 1, std::nullopt},
    {"KR3704_32768", TriChip::KR3704, 32768, std::nullopt},
    {"KR3704_32769", TriChip::KR3704, 32769, "The max file size of KR3704 is 32K!"},
    {"KR3704_65536", TriChip::KR3704, 65536, "The max file size of KR3704 is 32K!"},
    {"KR3404_65536", TriChip::KR3404, 65536, std::nullopt},
    {"KR3404_65537", TriChip::KR3404, 65537, "The max file size is 64K!"},
    {"KR3854_65537", TriChip::KR3854, 65537, "The max file size is 64K!"},
    {"KR4701_65537", TriChip::KR4701, 65537, "The max file size is 64K!"},
};

class TriRefusal : public testing::TestWithParam<RefusalRow> {};

TEST_P(TriRefusal, ImageIsCheckedFirst) {
    const RefusalRow& row = GetParam();
    const std::optional<TriMessage> refusal = CheckTriImage(row.chip, row.size);
    // Accepted sizes end here without a conversion, since the template folder used below does not
    // exist and would make it fail for another reason.
    if (!row.message) {
        EXPECT_FALSE(refusal.has_value());
        return;
    }
    // ASSERT, not EXPECT, because the next line dereferences the optional and must not be reached
    // when it is empty.
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(*refusal, (TriMessage{*row.message, "error"}));

    // Refused in both directions before any template is looked for or any byte is written.
    for (TriDirection direction : {W, R}) {
        CountingSink sink;
        const std::vector<std::uint8_t> image(row.size, 0x5A);
        // The folder does not exist, so a conversion that looked for its templates first would end
        // with a different message from the one CheckTriImage gave.
        const TriResult result = ConvertTri({row.chip, direction, App, image, "/nonexistent"}, sink);
        EXPECT_EQ(result.outcome, TriOutcome::Failed);
        EXPECT_EQ(result.message, *refusal);
        EXPECT_EQ(sink.Bytes(), 0U);
    }
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Images, TriRefusal, testing::ValuesIn(kRefusals),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Templates that cannot be read ---------------------------------------------------------------

enum class Damage { Missing, Folder, Fifo };

struct TemplateFailureRow {
    const char* name;
    TriCase tri;
    // Relative to the template folder; it may also name a whole chip folder.
    const char* file;  // the template damaged
    Damage damage;
    const char* message;
    bool headAndLengthWritten;  // what the sink holds: nothing, or the head and the length field
};

// A missing template gives "Open file failed!", while a name that exists but is no regular file
// gives "Read data failed!". A bad head leaves the sink empty; a bad slave is met only after the
// head and the length field have gone out.
const std::vector<TemplateFailureRow> kTemplateFailures = {
    {"head_missing",
     {TriChip::KR3404, W, App},
     "KR3404/firmware_write_head.txt",
     Damage::Missing,
     "Open file failed!",
     false},
    {"head_is_a_folder",
     {TriChip::KR4701, R, App},
     "KR4701/app_read_head.txt",
     Damage::Folder,
     "Read data failed!",
     false},
    {"slave_is_a_fifo_never_opened",
     {TriChip::KR3854, R, App},
     "KR3854/firmware_read_slave.txt",
     Damage::Fifo,
     "Read data failed!",
     true},
    {"slave_missing",
     {TriChip::KR3854, R, Boot},
     "KR3854/bootload_read_slave.txt",
     Damage::Missing,
     "Open file failed!",
     true},
    {"chip_folder_missing", {TriChip::KR3704, W, App}, "KR3704", Damage::Missing, "Open file failed!", false},
};

class TriTemplateFailure : public testing::TestWithParam<TemplateFailureRow> {};

TEST_P(TriTemplateFailure, EndsWithItsMessage) {
    const TemplateFailureRow& row = GetParam();
    TempFolder folder;
    const fs::path templates = CopyOfTemplates(folder);
    // Removes a single file or a whole chip folder alike. For Missing this is all the damage; for
    // the other two it frees the name for what is created next.
    fs::remove_all(templates / row.file);
    if (row.damage == Damage::Folder) {
        fs::create_directory(templates / row.file);
    }
    if (row.damage == Damage::Fifo) {
        // Nobody writes to this FIFO, so a plain blocking open for reading would wait forever and
        // hang the test instead of failing it.
        ASSERT_EQ(::mkfifo((templates / row.file).c_str(), 0600), 0);
    }

    StringSink sink;
    const TriResult result = ConvertTri(MakeJob(row.tri, TestImage(4), templates), sink);
    EXPECT_EQ(result.outcome, TriOutcome::Failed);
    EXPECT_EQ(result.message, (TriMessage{row.message, "error"}));
    if (!row.headAndLengthWritten) {
        EXPECT_EQ(sink.text, "");
        return;
    }
    // Only rows with a damaged slave get here, so the head in the copy is still intact and can
    // serve as the expected start.
    const std::string head = ReadBytes(templates / ExpectedTemplates(row.tri).head);
    EXPECT_TRUE(sink.text.starts_with(head));
    EXPECT_TRUE(sink.text.ends_with(" \r\n")) << "the length field's last line";
    // Together with the check on the ending, this shows that the output breaks off at the length
    // field, before any data.
    EXPECT_EQ(sink.text.find(" data0[7]"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Templates, TriTemplateFailure, testing::ValuesIn(kTemplateFailures),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Templates are copied whole, whatever they hold -----------------------------------------------

TEST(TriTemplates, AnyBytesAndSizeAreCopiedAsTheyAre) {
    TempFolder folder;
    const fs::path templates = CopyOfTemplates(folder);
    // Longer than any buffer a template was ever read into, with every byte value: NUL, lone CR
    // and LF, 0xFF.
    std::string head(300000, '\0');
    for (std::size_t i = 0; i < head.size(); ++i) {
        // 7 and 256 share no factor, so each run of 256 bytes holds every value once: i = 73 gives
        // 511 % 256 = 255, and i = 75 gives 525 % 256 = 13. Neighbours differ by 7, so a CR is
        // followed by 20 and never by LF, and any newline translation would show.
        head[i] = static_cast<char>(i * 7 % 256);
    }
    WriteBytes(templates / "KR4701/app_read_head.txt", head);
    WriteBytes(templates / "KR4701/bootload_read_slave.txt", "");

    const TriCase tri{TriChip::KR4701, R, App};
    const std::vector<std::uint8_t> image = TestImage(3);
    // Made after the templates are rewritten, so that the checker and the conversion work from the
    // same content.
    TriStreamChecker checker = MakeChecker(tri, templates);
    StringSink sink;
    ASSERT_EQ(ConvertTri(MakeJob(tri, image, templates), sink).outcome, TriOutcome::Completed);
    checker.Write(sink.text);
    checker.Finish();
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(checker.Problems().empty()) << checker.Problems().front();
    EXPECT_EQ(sink.text.substr(0, head.size()), head);
    // Compared inside EXPECT_TRUE so that a mismatch does not print both byte lists. The checker's
    // bytes are those it read back out of the vectors.
    EXPECT_TRUE(checker.Bytes() == image);
}

// ---- Templates beyond the size bound --------------------------------------------------------------

// A file of that size, sparse (no disk space taken) when larger than what is written.
void MakeSized(const fs::path& path, std::uint64_t size) {
    // truncate needs an existing file, and emptying it first makes the whole file read as zeros
    // once it is extended. The function returns void because ASSERT macros require that; a failure
    // leaves only this helper, not the calling test.
    WriteBytes(path, "");
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0) << std::strerror(errno);
}

struct TemplateBoundRow {
    const char* name;
    TriCase tri;
    const char* file;  // the template given the size
    std::uint64_t size;
    // No value means the template is accepted and the conversion completes.
    std::optional<std::string> refusal;
};

// The ULL makes the whole product 64 bits wide. The result, 2147483648, is one more than a signed
// 32-bit integer can hold, so a size squeezed into one would not compare as large.
constexpr std::uint64_t kTwoGiB = 2ULL * 1024 * 1024 * 1024;

// The first two rows differ by a single byte, which pins the bound as inclusive. The message names
// the template by chip folder and file, not by its full path.
const std::vector<TemplateBoundRow> kTemplateBounds = {
    {"head_at_the_bound_is_copied",
     {TriChip::KR3404, W, App},
     "KR3404/firmware_write_head.txt",
     kTriMaxTemplateBytes,
     std::nullopt},
    {"head_one_byte_beyond",
     {TriChip::KR3404, W, App},
     "KR3404/firmware_write_head.txt",
     kTriMaxTemplateBytes + 1,
     "The template KR3404/firmware_write_head.txt is larger than 1 MB!"},
    {"head_of_2_GiB",
     {TriChip::KR4701, W, Boot},
     "KR4701/bootload_write_head.txt",
     kTwoGiB,
     "The template KR4701/bootload_write_head.txt is larger than 1 MB!"},
    // Refused before the head and the length field that come in front of it.
    {"slave_of_2_GiB",
     {TriChip::KR3704, R, App},
     "KR3704/firmware_read_slave.txt",
     kTwoGiB,
     "The template KR3704/firmware_read_slave.txt is larger than 1 MB!"},
};

class TriTemplateBound : public testing::TestWithParam<TemplateBoundRow> {};

TEST_P(TriTemplateBound, LargerTemplatesAreRefusedBeforeAnythingIsWritten) {
    const TemplateBoundRow& row = GetParam();
    TempFolder folder;
    const fs::path templates = CopyOfTemplates(folder);
    MakeSized(templates / row.file, row.size);

    CountingSink sink;
    const TriResult result = ConvertTri(MakeJob(row.tri, TestImage(2), templates), sink);
    if (row.refusal) {
        EXPECT_EQ(result.outcome, TriOutcome::Failed);
        EXPECT_EQ(result.message, (TriMessage{*row.refusal, "error"}));
        // This also holds for the slave row, so the sizes of all templates needed must be checked
        // before the head is copied.
        EXPECT_EQ(sink.Bytes(), 0U);
    } else {
        EXPECT_EQ(result.outcome, TriOutcome::Completed);
        // Strictly greater, because the length field and the vectors follow the copied head.
        EXPECT_GT(sink.Bytes(), row.size);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TriTemplateBound, testing::ValuesIn(kTemplateBounds),
                         [](const auto& p) { return std::string(p.param.name); });

// A copy asks for Stop before every piece, so a stop is seen after at most one piece however large
// the template; what came before stays, nothing comes after.
TEST(TriTemplates, ACopyLooksForStopBeforeEveryPiece) {
    TempFolder folder;
    const fs::path path = folder.path() / "head.txt";
    MakeSized(path, kTriMaxTemplateBytes);
    // The counts below are exact only while the bound is a whole multiple of the piece size; a
    // remainder would add one shorter piece and one more question.
    const std::uint64_t pieces = kTriMaxTemplateBytes / kTriTemplatePiece;
    // Covers a stop before the first piece, after one piece, before the last piece, and one place
    // past the end, where the question is never put.
    for (const std::uint64_t stopAt : {std::uint64_t{0}, std::uint64_t{1}, pieces - 1, pieces}) {
        SCOPED_TRACE("stop asked before piece " + std::to_string(stopAt));
        CountingSink sink;
        TriVectorFile file(sink, TriTable(TriChip::KR3404, App).pins);
        std::uint64_t asked = 0;
        // True on exactly one call, counted from zero. With stopAt = 1 the first call compares 0
        // and lets a piece through, the second compares 1 and stops, leaving asked at 2 and one
        // piece in the sink.
        const TriTemplateCopy copy = CopyTriTemplate(path, file, [&] { return asked++ == stopAt; });
        // The vector file may still hold bytes back, so it is flushed before the sink's count is
        // compared.
        file.Flush();
        if (stopAt == pieces) {
            EXPECT_EQ(copy, TriTemplateCopy::Copied) << "no stop asked after the last piece";
            EXPECT_EQ(sink.Bytes(), kTriMaxTemplateBytes);
        } else {
            EXPECT_EQ(copy, TriTemplateCopy::Stopped);
            EXPECT_EQ(sink.Bytes(), stopAt * kTriTemplatePiece);
        }
        // A stop at n takes n + 1 questions, the last being the one answered yes. A full copy asks
        // once for each piece and not again afterwards.
        EXPECT_EQ(asked, std::min(stopAt + 1, pieces));
    }
}

// Stop asked while the head template is being copied ends the conversion there.
TEST(TriStop, StopDuringATemplateEndsTheConversionThere) {
    TempFolder folder;
    const fs::path templates = CopyOfTemplates(folder);
    // The largest size accepted, so that the head takes several pieces and the stop falls inside
    // it.
    MakeSized(templates / "KR3854/firmware_write_head.txt", kTriMaxTemplateBytes);
    CountingSink sink;
    int asked = 0;
    // Calls 1 to 3 answer no and call 4 answers yes: one before the head and one for each of two
    // pieces, then the stop before the third.
    const TriResult result = ConvertTri(MakeJob({TriChip::KR3854, W, App}, TestImage(10), templates), sink,
                                        {{}, [&] { return ++asked > 3; }});
    EXPECT_EQ(result.outcome, TriOutcome::Stopped);
    EXPECT_EQ(asked, 4) << "once before the head, then before each piece: stopped before the third";
    // An upper limit, not an exact count, because bytes not yet passed on when the stop comes need
    // not reach the sink.
    EXPECT_LE(sink.Bytes(), 2 * kTriTemplatePiece);
    EXPECT_EQ(result.byteGroups, 0U);
}

TEST(TriTemplates, EmptyHeadLeavesTheFirstLineStartingWithCrLf) {
    TempFolder folder;
    const fs::path templates = CopyOfTemplates(folder);
    // An empty template is valid and adds nothing, unlike an empty image, which is refused.
    WriteBytes(templates / "KR3704/firmware_write_head.txt", "");
    StringSink sink;
    ASSERT_EQ(ConvertTri(MakeJob({TriChip::KR3704, W, App}, TestImage(1), templates), sink).outcome,
              TriOutcome::Completed);
    // The CRLF stands in front of the first SET line, not behind the head, so it remains when the
    // head has no text.
    EXPECT_TRUE(sink.text.starts_with("\r\nSET FC           2 ")) << sink.text.substr(0, 30);
}

TEST(TriTemplates, FolderIsResTriUnderTheStartFolder) {
    // Paths are compared as text, so these folders need not exist.
    EXPECT_EQ(TriTemplateFolder("/opt/bench"), fs::path("/opt/bench/res/TRI"));
    EXPECT_EQ(TriTemplatePath("/opt/bench/res/TRI", TriChip::KR3854, "bootload_read_slave.txt"),
              fs::path("/opt/bench/res/TRI/KR3854/bootload_read_slave.txt"));
}

// Where the mode changes nothing but the template's name, both modes give the same file from
// templates of the same content.
class TriModeBlind : public testing::TestWithParam<TriCase> {};

TEST_P(TriModeBlind, BothModesGiveTheSameFile) {
    TempFolder folder;
    const fs::path templates = CopyOfTemplates(folder);
    // Only the chip and the direction come from the parameter; its mode is ignored, as both are
    // built here.
    const TriCase boot{GetParam().chip, GetParam().direction, Boot};
    const TriCase app{GetParam().chip, GetParam().direction, App};
    const std::string sameHead = "; one head for both modes\r\n";
    // Only the heads are made equal. Any slave text that a read copies stays as it is in the
    // fixtures, so it must already agree between the modes.
    WriteBytes(templates / ExpectedTemplates(boot).head, sameHead);
    WriteBytes(templates / ExpectedTemplates(app).head, sameHead);

    const std::vector<std::uint8_t> image = TestImage(130);
    StringSink bootFile;
    StringSink appFile;
    ASSERT_EQ(ConvertTri(MakeJob(boot, image, templates), bootFile).outcome, TriOutcome::Completed);
    ASSERT_EQ(ConvertTri(MakeJob(app, image, templates), appFile).outcome, TriOutcome::Completed);
    EXPECT_TRUE(bootFile.text == appFile.text);
}

INSTANTIATE_TEST_SUITE_P(Chips, TriModeBlind,
                         testing::Values(TriCase{TriChip::KR3704, W, App}, TriCase{TriChip::KR3704, R, App},
                                         TriCase{TriChip::KR4701, W, App}, TriCase{TriChip::KR4701, R, App}),
                         [](const auto& p) { return TriCaseName(p.param); });

// ---- A sink that refuses bytes ---------------------------------------------------------------------

class RefusingSink final : public VectorSink {
public:
    // room is the number of bytes taken before the first refusal.
    explicit RefusingSink(std::size_t room) : m_room(room) {}
    bool Write(std::span<const char> bytes) override {
        // Tested before the size check, so the refusing call itself is not counted, only calls
        // that follow it.
        if (m_refused) {
            ++writesAfterRefusal;
        }
        // A write is taken whole or not at all, and a refusal leaves the room unchanged. With room
        // for 1000000, a write of 600000 is kept and one of 500000 is then refused, yet a later
        // 400000 would still fit; m_refused is what reveals such a call. With no room, an empty
        // write still succeeds.
        if (bytes.size() > m_room) {
            m_refused = true;
            return false;
        }
        m_room -= bytes.size();
        kept += bytes.size();
        return true;
    }
    std::size_t kept = 0;
    int writesAfterRefusal = 0;

private:
    std::size_t m_room;
    bool m_refused = false;
};

class TriSinkRefusal : public testing::TestWithParam<std::size_t> {};

TEST_P(TriSinkRefusal, ConversionStopsWithWriteDataFailed) {
    RefusingSink sink(GetParam());
    int progressCalls = 0;
    const TriResult result = ConvertTri(MakeJob({TriChip::KR3404, W, App}, TestImage(2000)), sink,
                                        {[&](std::uint32_t, std::uint32_t) { ++progressCalls; }, {}});
    EXPECT_EQ(result.outcome, TriOutcome::Failed);
    EXPECT_EQ(result.message, (TriMessage{"Write data failed!", "error"}));
    // A caller that goes on after a refusal could leave a gap in the output, so the first false
    // must be the last call.
    EXPECT_EQ(sink.writesAfterRefusal, 0);
    EXPECT_LT(result.byteGroups, 2000U);
    // Progress is reported once for each group counted in the result, even when the conversion
    // breaks off. With room for 0 bytes both checks also hold if no group was reached.
    EXPECT_EQ(static_cast<std::uint32_t>(progressCalls), result.byteGroups);
}

// Refused with the head and length field, and in the data part.
INSTANTIATE_TEST_SUITE_P(Room, TriSinkRefusal, testing::Values(0, 1000000),
                         [](const auto& p) { return "after_" + std::to_string(p.param) + "_bytes"; });

// ---- Stop and progress ---------------------------------------------------------------------------

TEST(TriStop, NothingReachesTheSinkOnceStopIsAsked) {
    CountingSink sink;
    std::uint32_t done = 0;
    std::uint64_t bytesAtStop = 0;
    bool stop = false;
    TriHooks hooks;
    hooks.progress = [&](std::uint32_t groups, std::uint32_t) { done = groups; };
    hooks.stopRequested = [&] {
        // Relies on the stop question being put between the report of group 1500 and that of group
        // 1501. The byte count is taken once, at the first yes; without !stop a later call would
        // renew it and hide bytes written in between.
        if (!stop && done == 1500) {
            stop = true;
            bytesAtStop = sink.Bytes();
        }
        return stop;
    };
    const TriResult result = ConvertTri(MakeJob({TriChip::KR3854, R, App}, TestImage(4000)), sink, hooks);
    EXPECT_EQ(result.outcome, TriOutcome::Stopped);
    // A stop is asked for by the caller, so it carries no message, unlike failure and completion.
    EXPECT_EQ(result.message, TriMessage{});
    EXPECT_EQ(result.byteGroups, 1500U);
    EXPECT_EQ(done, 1500U);
    // Also rules out a late flush: bytes still held back when the stop was answered must be
    // dropped, not passed on.
    EXPECT_EQ(sink.Bytes(), bytesAtStop);
}

TEST(TriStop, StopBeforeTheStartWritesNothing) {
    CountingSink sink;
    const TriResult result =
        ConvertTri(MakeJob({TriChip::KR4701, W, Boot}, TestImage(10)), sink, {{}, [] { return true; }});
    // The very first question is answered yes, so the stop must be looked for before the head is
    // copied.
    EXPECT_EQ(result.outcome, TriOutcome::Stopped);
    EXPECT_EQ(sink.Bytes(), 0U);
}

struct ProgressRow {
    TriCase tri;
    std::size_t size;
    // Both the expected number of progress calls and the total passed with each of them.
    std::uint32_t total;
};

class TriProgress : public testing::TestWithParam<ProgressRow> {};

TEST_P(TriProgress, EveryByteGroupIsReported) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> calls;
    CountingSink sink;
    const TriResult result =
        ConvertTri(MakeJob(GetParam().tri, TestImage(GetParam().size)), sink,
                   {[&](std::uint32_t done, std::uint32_t total) { calls.emplace_back(done, total); }, {}});
    ASSERT_EQ(result.outcome, TriOutcome::Completed);
    EXPECT_EQ(result.message, (TriMessage{"Completed conversion!", "Conversion"}));
    ASSERT_EQ(calls.size(), GetParam().total);
    for (std::uint32_t i = 0; i < calls.size(); ++i) {
        // The count starts at 1, rises by one and ends at the total, which stays the same
        // throughout. The KR3854 write of 3 bytes gives (1, 4), (2, 4), (3, 4) and (4, 4).
        EXPECT_EQ(calls[i], std::make_pair(i + 1, GetParam().total));
    }
}

// A KR3854 write of an odd image has one group more than the image has bytes.
INSTANTIATE_TEST_SUITE_P(Groups, TriProgress,
                         testing::Values(ProgressRow{{TriChip::KR3854, W, Boot}, 3, 4},
                                         ProgressRow{{TriChip::KR3854, R, Boot}, 3, 3},
                                         ProgressRow{{TriChip::KR4701, W, App}, 3, 3}),
                         [](const auto& p) { return TriCaseName(p.param.tri); });

// ---- The file sink -------------------------------------------------------------------------------

// The names in folder, the hidden ones (temporary files) included.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives entries in no set order, so they are sorted to be comparable with
    // a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(TriFileSink, FileHoldsExactlyTheBytesOfTheConversion) {
    TempFolder folder;
    const fs::path out = folder.path() / "out.tri";
    // Had the new bytes been written over the old ones, the rest of the longer file would remain
    // as a tail of x.
    WriteBytes(out, std::string(2000000, 'x'));  // an older, longer file is replaced whole
    const TriCase tri{TriChip::KR3704, R, App};
    const std::vector<std::uint8_t> image = TestImage(300);

    // The same job is first converted into memory, which gives the content the file must have.
    StringSink expected;
    ASSERT_EQ(ConvertTri(MakeJob(tri, image), expected).outcome, TriOutcome::Completed);
    FileSink file(out);
    ASSERT_TRUE(file.Open().ok());
    ASSERT_EQ(ConvertTri(MakeJob(tri, image), file).outcome, TriOutcome::Completed);
    EXPECT_EQ(ReadBytes(out), std::string(2000000, 'x')) << "the older file stays until the commit";
    ASSERT_TRUE(file.Commit().ok());
    EXPECT_TRUE(ReadBytes(out) == expected.text);
    // The commit leaves no temporary file beside the target.
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"out.tri"});
}

TEST(TriFileSink, UncommittedFileLeavesTheOlderOneAndNoPartialFile) {
    TempFolder folder;
    const fs::path out = folder.path() / "out.tri";
    WriteBytes(out, "older vectors");
    {
        FileSink file(out);
        ASSERT_TRUE(file.Open().ok());
        EXPECT_EQ(ConvertTri(MakeJob({TriChip::KR3404, W, App}, TestImage(50)), file).outcome,
                  TriOutcome::Completed);
        EXPECT_EQ(Names(folder.path()).size(), 2U) << "the new file is written beside the old one";
    }
    EXPECT_EQ(ReadBytes(out), "older vectors");
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"out.tri"});
}

TEST(TriFileSink, UnwritablePlaceEndsWithWriteDataFailed) {
    TempFolder folder;
    FileSink file(folder.path() / "no-such-folder" / "out.tri");
    const platform::FileWriteStatus open = file.Open();
    // Open does not create missing parent folders; the system's own error code is kept beside the
    // sink's.
    EXPECT_EQ(open.error, platform::FileWriteError::CreateFailed);
    EXPECT_EQ(open.systemError, ENOENT);
    // Converting into a sink that failed to open is allowed: its writes are refused, so the
    // conversion ends with the usual write failure.
    const TriResult result = ConvertTri(MakeJob({TriChip::KR3404, W, Boot}, TestImage(5)), file);
    EXPECT_EQ(result.outcome, TriOutcome::Failed);
    EXPECT_EQ(result.message, (TriMessage{"Write data failed!", "error"}));
    EXPECT_FALSE(file.Commit().ok());
    // The first error stays, and neither the refused writes nor the failed commit replaces it.
    EXPECT_EQ(file.Status().error, platform::FileWriteError::CreateFailed);
}

TEST(TriFileSink, WriteErrorEndsWithWriteDataFailedAndNoFile) {
    TempFolder folder;
    const fs::path out = folder.path() / "out.tri";
    WriteBytes(out, "older vectors");
    FileSink file(out);
    ASSERT_TRUE(file.Open().ok());
    TriResult result;
    {
        // Kept to this block so that the limit covers only the conversion. The output of 5000
        // bytes must exceed 100000 bytes for the write to fail, which the system reports as EFBIG.
        const testsupport::FileSizeLimit limit(100000);
        ASSERT_TRUE(limit.ok());
        result = ConvertTri(MakeJob({TriChip::KR3854, W, App}, TestImage(5000)), file);
    }
    EXPECT_EQ(result.outcome, TriOutcome::Failed);
    EXPECT_EQ(result.message, (TriMessage{"Write data failed!", "error"}));
    EXPECT_EQ(file.Status().error, platform::FileWriteError::WriteFailed);
    EXPECT_EQ(file.Status().systemError, EFBIG);
    EXPECT_FALSE(file.Commit().ok());
    EXPECT_EQ(ReadBytes(out), "older vectors");
    // The sink is still alive here, so the partial file must already be gone after the failure and
    // the refused commit, not only once the destructor runs.
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"out.tri"});
}

// A FIFO or a device in the file's place is refused before it is opened: it would block the writer
// or swallow the vectors.
TEST(TriFileSink, NoRegularFileIsRefusedUntouched) {
    TempFolder folder;
    const fs::path fifo = folder.path() / "pipe.tri";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO, a device and a folder: three kinds of existing path that a commit must not replace
    // with a regular file.
    for (const fs::path& place : {fifo, fs::path("/dev/null"), folder.path()}) {
        SCOPED_TRACE(place.string());
        FileSink file(place);
        EXPECT_EQ(file.Open().error, platform::FileWriteError::NotRegularFile);
        const TriResult result = ConvertTri(MakeJob({TriChip::KR3854, W, App}, TestImage(5)), file);
        EXPECT_EQ(result.outcome, TriOutcome::Failed);
        EXPECT_EQ(result.message, (TriMessage{"Write data failed!", "error"}));
    }
    // Still a FIFO and alone in the folder, so it was neither replaced nor given a temporary file
    // beside it.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"pipe.tri"});
}

}  // namespace

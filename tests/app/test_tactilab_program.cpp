// The workbench program itself, run offscreen on the simulated board from a folder of its own
// (a copy of the program, its libraries and res/), so the build tree's System.sys is never touched.

#include "Subprocess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string golden() {
    return readFile(SHELL_FIXTURES "/System.defaults.sys");
}

// What the program writes back after a run on the default simulated board: the board was opened
// and the link record holds what it reported (I2C, clock 0, address 0x70, trigger mode, firmware
// 2.3 with the bit that marks a version read from the board, handle 1); the panel record is left
// as it was.
std::string withSimulatedBoardOpened(std::string bytes) {
    const std::string link("\x01\x00\x01\x00\x70", 5);
    bytes.replace(0, link.size(), link);
    bytes.replace(8, 4, std::string("\x01\x00\x00\x00", 4));
    bytes[13] = static_cast<char>(0x82);
    bytes[14] = 3;
    return bytes;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class TactilabProgram : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() /
                (std::string("tactilab-") + info->name() + "-" + std::to_string(getpid()));
        fs::remove_all(root_);
        programDir_ = root_ / "program";
        fs::create_directories(programDir_ / "res");
        fs::create_directories(root_ / "config");
        fs::create_directories(root_ / "run");
        fs::permissions(root_ / "run", fs::perms::owner_all);

        const fs::path built = fs::path(TACTILAB_PATH).parent_path();
        fs::copy_file(TACTILAB_PATH, programDir_ / "tactilab");
        fs::copy_file(QUIT_PROBE_PATH, programDir_ / "tactilab_quit_probe");
        for (const auto& entry : fs::directory_iterator(built)) {
            if (entry.path().extension() == ".so") {
                fs::copy_file(entry.path(), programDir_ / entry.path().filename());
            }
        }
        for (const auto& entry : fs::directory_iterator(built / "res")) {
            if (entry.path().extension() == ".svg") {
                fs::copy_file(entry.path(), programDir_ / "res" / entry.path().filename());
            }
        }
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path systemFile() const { return programDir_ / "res" / "System.sys"; }

    std::unique_ptr<testsupport::Subprocess> start(const std::string& option = "--simulate") const {
        return run("tactilab", {option});
    }

    std::unique_ptr<testsupport::Subprocess> run(const std::string& program,
                                                 const std::vector<std::string>& arguments) const {
        const testsupport::Subprocess::Environment env{
            {"QT_QPA_PLATFORM", "offscreen"},
            {"QT_LOGGING_RULES", "tactilab.shell.info=true"},
            {"XDG_RUNTIME_DIR", (root_ / "run").string()},
            {"XDG_CONFIG_HOME", (root_ / "config").string()},
            // Only --simulate may choose the simulated board and its chip.
            {"HIDBRIDGE_BACKEND", ""},
            {"HIDBRIDGE_SIM_CHIP", ""},
        };
        return std::make_unique<testsupport::Subprocess>((programDir_ / program).string(), arguments, env);
    }

    static bool waitUntilUp(testsupport::Subprocess& program) {
        return program.waitForStderr([](const std::string& err) { return contains(err, "main window up"); },
                                     30s);
    }

    fs::path root_;
    fs::path programDir_;
};

TEST_F(TactilabProgram, StartsShowsItsWindowAndOnASignalClosesItAndSavesItsSettings) {
    std::string custom = golden();
    // The zoom (the channel counts are the configuration page's: it sets them from its profile).
    custom[36] = 20;
    custom[12] = 9;  // a protocol index out of range
    std::string expected = withSimulatedBoardOpened(custom);
    expected[12] = 0;

    const struct {
        const char* name;
        int signal;
        std::optional<std::string> before;
        std::string after;
    } cases[] = {
        {"SIGTERM, first start without System.sys", SIGTERM, std::nullopt,
         withSimulatedBoardOpened(golden())},
        {"SIGINT, settings kept from the last run", SIGINT, custom, expected},
        {"SIGHUP: the terminal it was started from closed", SIGHUP, std::nullopt,
         withSimulatedBoardOpened(golden())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(systemFile());
        if (c.before) {
            writeFile(systemFile(), *c.before);
        }
        auto program = start();
        ASSERT_TRUE(waitUntilUp(*program)) << program->stderrText();
        EXPECT_TRUE(contains(program->stderrText(), "Tactilab V")) << "the window has its title";
        // Built, then on the screen: the log tells when the first frame has been painted.
        ASSERT_TRUE(program->waitForStderr(
            [](const std::string& err) { return contains(err, "main window shown: Tactilab V"); }, 30s))
            << program->stderrText();
        EXPECT_LT(program->stderrText().find("main window up"),
                  program->stderrText().find("main window shown"));

        ASSERT_TRUE(program->sendSignal(c.signal));
        const auto code = program->waitForExit(30s);
        ASSERT_TRUE(code.has_value()) << "the program must end";
        EXPECT_EQ(*code, 0) << program->stderrText();
        EXPECT_TRUE(contains(program->stderrText(), "main window closed")) << "closed as its close box does";
        EXPECT_EQ(readFile(systemFile()), c.after);
    }
}

// FIFOs made for the test (never a real device) where the workbench keeps its files: nothing blocks
// (a FIFO nobody writes to would block an open for ever), the window comes up, a signal still
// closes it cleanly, and no FIFO is replaced by a file.
TEST_F(TactilabProgram, FifosInPlaceOfItsFilesNeitherFreezeItNorGetReplaced) {
    const fs::path fifo = root_ / "fifo";
    const fs::path profile = root_ / "config" / "Corvana-Quorel" / "tactilab.conf";
    const fs::path gestures = programDir_ / "log" / "GestureDef.dat";
    fs::create_directories(profile.parent_path());
    fs::create_directories(gestures.parent_path());
    const struct {
        const char* name;
        std::vector<fs::path> fifos;
        bool systemFileIsALinkToTheFifo;
        std::string note;  // on standard error
    } cases[] = {
        {"GestureDef.dat and the profile's settings file are FIFOs",
         {gestures, profile},
         false,
         "tactilab.conf is not a regular file; the profile is not kept in this run"},
        {"System.sys is a link to a FIFO", {fifo}, true, "System.sys not saved: not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::path& p : {systemFile(), fifo, profile, gestures}) {
            fs::remove(p);
        }
        for (const fs::path& p : c.fifos) {
            ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
        }
        if (c.systemFileIsALinkToTheFifo) {
            fs::create_symlink(fifo, systemFile());
        }

        auto program = start();
        ASSERT_TRUE(waitUntilUp(*program)) << program->stderrText();
        ASSERT_TRUE(program->sendSignal(SIGTERM));
        const auto code = program->waitForExit(30s);
        ASSERT_TRUE(code.has_value()) << "the program must end";
        EXPECT_EQ(*code, 0) << program->stderrText();
        EXPECT_TRUE(contains(program->stderrText(), "main window closed"));
        EXPECT_TRUE(contains(program->stderrText(), c.note)) << program->stderrText();
        for (const fs::path& p : c.fifos) {
            EXPECT_EQ(fs::symlink_status(p).type(), fs::file_type::fifo) << p;
        }
        if (c.systemFileIsALinkToTheFifo) {
            EXPECT_TRUE(fs::is_symlink(systemFile()));
        } else {
            EXPECT_EQ(readFile(systemFile()), withSimulatedBoardOpened(golden())) << "System.sys saved";
        }
    }
}

// --simulate-chip=<family> simulates on its own and hands the family to the simulator, which names
// the families it knows when it knows none by that name and keeps its default chip.
TEST_F(TactilabProgram, SimulateChipPicksTheSimulatedChipFamily) {
    const struct {
        const char* option;
        bool known;
    } cases[] = {{"--simulate-chip=KR4x01", true}, {"--simulate-chip=KR9999", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        fs::remove(systemFile());
        auto program = start(c.option);
        ASSERT_TRUE(waitUntilUp(*program)) << program->stderrText();
        ASSERT_TRUE(program->sendSignal(SIGTERM));
        ASSERT_TRUE(program->waitForExit(30s).has_value());
        const std::string err = program->stderrText();
        EXPECT_EQ(contains(err, "HIDBRIDGE_SIM_CHIP: no simulated chip family \"KR9999\"; known: KR3x05"),
                  !c.known)
            << err;
        EXPECT_EQ(readFile(systemFile()), withSimulatedBoardOpened(golden()))
            << "the simulated board was used";
    }
}

TEST_F(TactilabProgram, AQuitSignalClosesOpenDialogsAsCancelledThenTheWorkbenchWithSystemSysSaved) {
    const struct {
        const char* dialog;
        int signal;
    } cases[] = {
        {"setting", SIGTERM},     {"about", SIGHUP},           {"message", SIGTERM},
        {"setting+file", SIGINT}, {"message+dialog", SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        fs::remove(systemFile());
        auto program = run("tactilab_quit_probe", {c.dialog});
        ASSERT_TRUE(program->waitForStderr(
            [&](const std::string& err) { return contains(err, std::string("dialog open: ") + c.dialog); },
            30s))
            << program->stderrText();

        ASSERT_TRUE(program->sendSignal(c.signal));
        // A dialog left running keeps the program alive until someone answers it: for ever here.
        const auto code = program->waitForExit(30s);
        ASSERT_TRUE(code.has_value()) << "the program must end";
        EXPECT_EQ(*code, 0) << program->stderrText();
        EXPECT_TRUE(contains(program->stderrText(), "main window closed")) << "closed as its close box does";
        EXPECT_EQ(readFile(systemFile()), withSimulatedBoardOpened(golden()));
    }
}

TEST_F(TactilabProgram, ASecondInstanceEndsAtOnceAndLeavesSystemSysAlone) {
    fs::remove(systemFile());
    auto first = start();
    ASSERT_TRUE(waitUntilUp(*first)) << first->stderrText();

    auto second = start();
    const auto secondCode = second->waitForExit(30s);
    ASSERT_TRUE(secondCode.has_value()) << "the second instance must not stay";
    EXPECT_EQ(*secondCode, 0);
    EXPECT_TRUE(contains(second->stderrText(), "another instance is running")) << second->stderrText();
    EXPECT_FALSE(contains(second->stderrText(), "main window up"));
    EXPECT_FALSE(fs::exists(systemFile())) << "the second instance wrote nothing";
    EXPECT_FALSE(first->waitForExit(0ms).has_value()) << "the first instance runs on";

    ASSERT_TRUE(first->sendSignal(SIGTERM));
    const auto firstCode = first->waitForExit(30s);
    ASSERT_TRUE(firstCode.has_value());
    EXPECT_EQ(*firstCode, 0);
    EXPECT_EQ(readFile(systemFile()), withSimulatedBoardOpened(golden()));
}

}  // namespace

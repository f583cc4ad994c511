// The install: cmake --install into a folder of its own lays out the program, its libraries and
// the folders it reads and writes, and the program runs from there and keeps its settings there.

#include "Subprocess.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    // A file that cannot be opened reads as an empty string, with no error of its own.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The shipped System.sys after a run on the default simulated board: the link record holds what
// the board reported (I2C, clock 0, address 0x70, trigger mode, handle 1, firmware 2.3 with the bit
// that marks a version read from the board).
std::string withSimulatedBoardOpened(std::string bytes) {
    // The explicit length keeps the zero bytes: built from the literal alone, the string would end
    // at the first of them, after one byte.
    const std::string link("\x01\x00\x01\x00\x70", 5);
    // Each replacement is as long as what it replaces, so later offsets stay put and bytes 5 to 7,
    // 12 and all from 15 on keep their shipped values. The input must hold at least 15 bytes.
    bytes.replace(0, link.size(), link);
    bytes.replace(8, 4, std::string("\x01\x00\x00\x00", 4));
    // 0x80 is the mark and the low bits are the major number: 0x80 | 2 = 0x82, with the minor
    // number 3 in the next byte.
    bytes[13] = static_cast<char>(0x82);
    bytes[14] = 3;
    return bytes;
}

class Install : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time apart; a folder left behind
        // under a reused id is cleared before use.
        root_ = fs::temp_directory_path() / ("tactilab-install-" + std::to_string(getpid()));
        fs::remove_all(root_);
        prefix_ = root_ / "Tactilab";
        fs::create_directories(root_ / "config");
        fs::create_directories(root_ / "run");
        // Sets the mode to 0700, as a runtime directory must be accessible to its owner alone.
        fs::permissions(root_ / "run", fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Returns void because the ASSERT macros leave the function with a plain return. Tests call it
    // again to install over an existing prefix.
    void install() const {
        testsupport::Subprocess cmake(CMAKE_PATH, {"--install", BUILD_DIR, "--prefix", prefix_.string()}, {});
        const auto code = cmake.waitForExit(120s);
        // No value means the time ran out, so this has to be checked before the code is read.
        ASSERT_TRUE(code.has_value()) << "the install must end";
        ASSERT_EQ(*code, 0) << cmake.stdoutText() << cmake.stderrText();
    }

    // Runs the installed binary, not the built one, with its configuration and runtime folders
    // under root_. The logging rule turns on the messages that waitForStderr looks for.
    std::unique_ptr<testsupport::Subprocess> startProgram() const {
        const testsupport::Subprocess::Environment env{
            {"QT_QPA_PLATFORM", "offscreen"},
            {"QT_LOGGING_RULES", "tactilab.shell.info=true"},
            {"XDG_RUNTIME_DIR", (root_ / "run").string()},
            {"XDG_CONFIG_HOME", (root_ / "config").string()},
            {"HIDBRIDGE_BACKEND", ""},
        };
        return std::make_unique<testsupport::Subprocess>((prefix_ / "bin" / "tactilab").string(),
                                                         std::vector<std::string>{"--simulate"}, env);
    }

    fs::path systemFile() const { return prefix_ / "bin" / "res" / "System.sys"; }

    fs::path root_;
    fs::path prefix_;
};

TEST_F(Install, LaysOutTheProgramWithItsLibrariesFoldersDesktopEntryAndUdevRule) {
    install();
    const struct {
        const char* path;
        bool executable;
    } cases[] = {
        {"bin/tactilab", true},
        {"bin/romflat", true},
        {"bin/sfmconsole", true},
        {"lib/libhidbridge.so", false},
        {"lib/libtactilab_platform.so", false},
        {"include/hidbridge.h", false},
        {"bin/res/System.sys", false},
        {"bin/res/tactilab.svg", false},
        {"bin/res/bg.svg", false},
        {"bin/pic/01-test-chart.jpg", false},
        {"bin/log/GestureDef.dat", false},
        {"share/applications/tactilab.desktop", false},
        {"share/icons/hicolor/scalable/apps/tactilab.svg", false},
        {"lib/udev/rules.d/70-brodix-bridge.rules", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const fs::path path = prefix_ / c.path;
        // A missing file ends the test here, while a missing execute permission is noted and the
        // remaining paths are still checked.
        ASSERT_TRUE(fs::is_regular_file(path));
        if (c.executable) {
            EXPECT_EQ(access(path.c_str(), X_OK), 0);
        }
    }
    // Compared before any run, since a clean close rewrites the file.
    EXPECT_EQ(readFile(systemFile()), readFile(SHIPPED_SYSTEM_FILE));
    EXPECT_EQ(access((prefix_ / "bin" / "log").c_str(), W_OK), 0) << "log/ is writable";

    const std::string entry = readFile(prefix_ / "share" / "applications" / "tactilab.desktop");
    // The entry must carry the absolute path under the prefix given at install time, in quotes;
    // the closing newline also rules out anything after it on the line.
    EXPECT_TRUE(contains(entry, "Exec=\"" + (prefix_ / "bin" / "tactilab").string() + "\"\n")) << entry;
    EXPECT_TRUE(contains(
        entry, "Icon=" + (prefix_ / "share/icons/hicolor/scalable/apps/tactilab.svg").string() + "\n"))
        << entry;
}

TEST_F(Install, TheInstalledProgramRunsOnTheSimulatedBoardAndKeepsItsSettingsBesideItself) {
    install();
    const std::string shipped = readFile(SHIPPED_SYSTEM_FILE);

    auto program = startProgram();
    // The signal waits for this message, so that it meets a program that is up and can close
    // cleanly.
    ASSERT_TRUE(
        program->waitForStderr([](const std::string& err) { return contains(err, "main window up"); }, 30s))
        << program->stderrText();
    ASSERT_TRUE(program->sendSignal(SIGTERM));
    const auto code = program->waitForExit(30s);
    ASSERT_TRUE(code.has_value()) << "the program must end";
    EXPECT_EQ(*code, 0) << program->stderrText();
    EXPECT_EQ(readFile(systemFile()), withSimulatedBoardOpened(shipped)) << "written on the clean close";

    // The file now differs from the shipped one, so an install that copied over it would bring the
    // shipped bytes back and fail the comparison below.
    install();
    EXPECT_EQ(readFile(systemFile()), withSimulatedBoardOpened(shipped)) << "installing again keeps it";
}

}  // namespace

/*
 * Checks platform::readRegularFile against one scratch folder that holds regular files, links, a
 * FIFO, a folder and a socket. Each table row names one of them with a byte cap and an extent, and
 * expects both a status and the bytes handed back. A separate test fills in results by hand and
 * checks the message that describe() makes of them.
 */
#include "ScratchDir.h"

#include "platform/RegularFileRead.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using platform::ReadExtent;
using platform::readRegularFile;
using Status = platform::RegularFileRead::Status;

namespace {

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Turns the bytes into a string, so a failed comparison prints readable text.
std::string text(const platform::RegularFileRead& read) {
    return {read.bytes.begin(), read.bytes.end()};
}

// Every kind of file that may stand where a stored file is expected. The FIFOs have no writer: a
// read that opened them the usual way would block for ever, so these rows also show that nothing
// blocks.
TEST(RegularFileRead, ReadsRegularFilesWithinTheCapAndRefusesEverythingElse) {
    ScratchDir dir{"read-test"};
    writeFile(dir / "eight", "12345678");
    writeFile(dir / "empty", "");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    // The target is relative and is resolved from the link's own folder, not from the working
    // folder of the test.
    fs::create_symlink("eight", dir / "link-to-file");
    fs::create_symlink("fifo", dir / "link-to-fifo");
    fs::create_symlink("missing", dir / "dangling");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir / "socket";
    // sun_path is a short fixed array. The strict comparison leaves room for the terminating zero,
    // which the copy below includes through its + 1.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // Binding is enough to create the socket's entry in the folder; nobody has to listen on it.
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    const struct {
        const char* name;
        std::string file;
        std::size_t cap;
        // Decides what a file longer than the cap means. Of the eight bytes in "eight", WholeFile
        // with a cap of 7 gives TooLarge, yet still returns the first seven; Prefix with a cap of
        // 3 gives Ok and "123".
        ReadExtent extent;
        Status status;
        std::string bytes;
    } cases[] = {
        {"a file within the cap", "eight", 100, ReadExtent::WholeFile, Status::Ok, "12345678"},
        {"a file exactly at the cap", "eight", 8, ReadExtent::WholeFile, Status::Ok, "12345678"},
        {"a file one byte over the cap", "eight", 7, ReadExtent::WholeFile, Status::TooLarge, "1234567"},
        {"the start of a longer file", "eight", 3, ReadExtent::Prefix, Status::Ok, "123"},
        {"an empty file", "empty", 10, ReadExtent::WholeFile, Status::Ok, ""},
        {"a link to a regular file is followed", "link-to-file", 100, ReadExtent::WholeFile, Status::Ok,
         "12345678"},
        {"a missing file", "missing", 100, ReadExtent::WholeFile, Status::Missing, ""},
        {"a dangling link", "dangling", 100, ReadExtent::WholeFile, Status::Missing, ""},
        {"a FIFO", "fifo", 100, ReadExtent::WholeFile, Status::NotRegularFile, ""},
        {"a link to a FIFO", "link-to-fifo", 100, ReadExtent::Prefix, Status::NotRegularFile, ""},
        {"a folder", "folder", 100, ReadExtent::WholeFile, Status::NotRegularFile, ""},
        {"a socket", "socket", 100, ReadExtent::WholeFile, Status::NotRegularFile, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = readRegularFile(dir / c.file, c.cap, c.extent);
        EXPECT_EQ(read.status, c.status);
        // Checked for refused files too: they must come back with no bytes.
        EXPECT_EQ(text(read), c.bytes);
    }
    ::close(sock);
}

TEST(RegularFileRead, SaysWhatWentWrong) {
    platform::RegularFileRead read;
    read.status = Status::TooLarge;
    // The number comes from the cap passed in, not from the result, so callers must pass the cap
    // they read with.
    EXPECT_EQ(platform::describe(read, 64), "larger than 64 bytes");
    read.status = Status::NotRegularFile;
    EXPECT_EQ(platform::describe(read, 64), "not a regular file");
    read.status = Status::Failed;
    // Only the Failed message draws on error, which holds an errno value; the expected text is the
    // system's own for EACCES.
    read.error = EACCES;
    EXPECT_EQ(platform::describe(read, 64), "Permission denied");
}

}  // namespace

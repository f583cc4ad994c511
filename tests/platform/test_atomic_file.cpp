/*
 * Replaces files on a real file system and checks what is left: contents, permissions, and the
 * names in the folder, where a leftover temporary file would show. Each test works in its own
 * scratch folder under a fixed umask. Small contents go through writeFileAtomically in one call;
 * AtomicFile and BlockFileWriter are opened, written to and then committed, and the old file must
 * stay readable until that commit. Pairs of AtomicFile go to commitTogether, which must place both
 * or neither. Most rules are tables of cases: a function in each case arranges or disturbs the
 * folder, and one test body per table makes the common checks.
 */
#include "platform/AtomicFile.h"
#include "platform/BlockFileWriter.h"

#include "FileSizeLimit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::FileWriteError;

// A file that cannot be opened or read gives an empty string, so an empty result does not prove
// that the file exists. A folder reads as empty too, which one case of Together relies on.
std::string contentOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the file or empties the one there. The stream is a temporary that closes at the end of
// the statement, so the text is in the file before the next step of a test looks at it. Errors are
// not reported.
void put(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Follows links, so for a link this is the mode of the file it leads to.
mode_t modeOf(const fs::path& p) {
    // Zeroed first, so a failed stat gives mode 0, which none of the cases that expect a written
    // file accept.
    struct stat st {};
    ::stat(p.c_str(), &st);
    // Drops the file type bits and keeps the permissions with the set-id and sticky bits, so
    // 0100644 becomes 0644.
    return st.st_mode & 07777;
}

// Names in the folder, so a test sees that no temporary file was left behind.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    // The order of a directory iterator is unspecified; sorting makes the result comparable with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test an empty folder of its own and a known umask, and takes both back afterwards.
class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time apart. The name of a
        // parameterized test contains a slash, so folder_ can lie two levels deep; that is why
        // create_directories is needed below.
        folder_ =
            fs::temp_directory_path() / ("atomic-file-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // The mode of a new file depends on the umask: 0666 less 022 gives the 0644 that the
        // ANewFile case expects. The umask belongs to the whole process, so the old one is kept
        // for TearDown.
        oldUmask_ = ::umask(022);
    }
    void TearDown() override {
        ::umask(oldUmask_);
        fs::remove_all(folder_);
    }

    fs::path folder_;
    mode_t oldUmask_ = 0;
};

// ---- Where the new content goes, and what is refused ----------------------------------------------

struct DestinationCase {
    // Also becomes the end of the test's name, so it must be unique in its table and made of
    // letters and digits.
    std::string name;
    // Lays out the folder; returns the destination to write.
    std::function<fs::path(const fs::path& folder)> arrange;
    FileWriteError error;
    // The file that must hold "new" afterwards (relative to the folder; empty when refused).
    std::string written;
    // Compared only when written is not empty; the refused cases carry 0.
    mode_t mode;
};

// GoogleTest finds this through the type's namespace and shows the case by name in its output;
// otherwise it would print the bytes of the struct.
void PrintTo(const DestinationCase& c, std::ostream* os) {
    *os << c.name;
}

class Destinations : public AtomicFileTest, public ::testing::WithParamInterface<DestinationCase> {};

TEST_P(Destinations, TakeTheNewContentOrAreLeftAlone) {
    const DestinationCase& c = GetParam();
    const fs::path destination = c.arrange(folder_);
    const auto status = platform::writeFileAtomically(destination, std::string_view("new"));
    EXPECT_EQ(status.error, c.error);
    // This sees a leftover only by its leading dot, so no case may arrange a file whose name
    // begins with one.
    for (const auto& name : namesIn(folder_)) {
        EXPECT_NE(name.front(), '.') << "a temporary file is left: " << name;
    }
    if (!c.written.empty()) {
        EXPECT_EQ(contentOf(folder_ / c.written), "new");
        EXPECT_EQ(modeOf(folder_ / c.written), c.mode);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Destinations,
    ::testing::Values(DestinationCase{"ANewFile", [](const fs::path& d) { return d / "a.txt"; },
                                      FileWriteError::None, "a.txt", 0644},
                      DestinationCase{"AnExistingFileKeepsItsPermissions",
                                      [](const fs::path& d) {
                                          put(d / "a.txt", "old");
                                          // 0600 differs from the 0644 of a new file, so the check
                                          // shows that the mode was carried over to the
                                          // replacement.
                                          fs::permissions(d / "a.txt",
                                                          fs::perms::owner_read | fs::perms::owner_write);
                                          return d / "a.txt";
                                      },
                                      FileWriteError::None, "a.txt", 0600},
                      DestinationCase{"ALinkReplacesTheFileItLeadsTo",
                                      [](const fs::path& d) {
                                          put(d / "real.txt", "old");
                                          fs::permissions(d / "real.txt", fs::perms(0640));
                                          // A relative target is resolved from the link's own
                                          // folder, not from the working directory of the test.
                                          fs::create_symlink("real.txt", d / "link.txt");
                                          return d / "link.txt";
                                      },
                                      FileWriteError::None, "real.txt", 0640},
                      DestinationCase{"AFolderIsRefused",
                                      [](const fs::path& d) {
                                          fs::create_directory(d / "a.txt");
                                          return d / "a.txt";
                                      },
                                      FileWriteError::NotRegularFile, "", 0},
                      DestinationCase{"APipeIsRefusedWithoutBlocking",
                                      [](const fs::path& d) {
                                          ::mkfifo((d / "a.txt").c_str(), 0600);
                                          // Nobody reads this pipe. Opening a pipe for writing
                                          // normally blocks until a reader comes, so a writer that
                                          // opened it would hang the test.
                                          return d / "a.txt";
                                      },
                                      FileWriteError::NotRegularFile, "", 0},
                      DestinationCase{"ALinkToAFolderIsRefused",
                                      [](const fs::path& d) {
                                          fs::create_directory(d / "sub");
                                          fs::create_directory_symlink("sub", d / "a.txt");
                                          return d / "a.txt";
                                      },
                                      FileWriteError::NotRegularFile, "", 0},
                      DestinationCase{"ALinkLeadingNowhereIsRefused",
                                      [](const fs::path& d) {
                                          // create_symlink does not look at its target, so this
                                          // makes a link that leads nowhere.
                                          fs::create_symlink("missing.txt", d / "a.txt");
                                          return d / "a.txt";
                                      },
                                      FileWriteError::NotRegularFile, "", 0},
                      DestinationCase{"AMissingFolderCannotHoldTheTemporaryFile",
                                      [](const fs::path& d) { return d / "missing" / "a.txt"; },
                                      FileWriteError::CreateFailed, "", 0}),
    [](const auto& row) { return row.param.name; });

TEST_F(AtomicFileTest, ALinkStaysALink) {
    put(folder_ / "real.txt", "old");
    fs::create_symlink("real.txt", folder_ / "link.txt");
    ASSERT_TRUE(platform::writeFileAtomically(folder_ / "link.txt", std::string_view("new")).ok());
    // A rename onto the link's own name would turn it into a regular file. is_symlink looks at the
    // link itself, while contentOf below follows it, so together they show that only the target
    // changed.
    EXPECT_TRUE(fs::is_symlink(folder_ / "link.txt"));
    EXPECT_EQ(contentOf(folder_ / "link.txt"), "new");
}

// ---- A write that does not finish keeps the old file ----------------------------------------------

TEST_F(AtomicFileTest, AStreamedFileAppearsWholeOnlyAtCommit) {
    const fs::path p = folder_ / "a.txt";
    put(p, "old");
    platform::AtomicFile file(p);
    ASSERT_TRUE(file.open().ok());
    ASSERT_TRUE(file.write(std::string_view("first ")).ok());
    ASSERT_TRUE(file.write(std::string_view("second")).ok());
    EXPECT_EQ(contentOf(p), "old") << "nothing shows before the commit";
    ASSERT_TRUE(file.commit().ok());
    EXPECT_EQ(contentOf(p), "first second");
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"a.txt"});
    // A commit ends the object's use: later writes are refused and cannot reach the file now in
    // place.
    EXPECT_EQ(file.write(std::string_view("late")).error, FileWriteError::NotOpen);
}

// Fills a block of the writer with text and hands it over.
platform::FileWriteStatus sendText(platform::BlockFileWriter& writer, std::string_view text) {
    platform::BlockFileWriter::Block block = writer.take();
    // The copy has no bound of its own, so text must fit the block size given to the writer's
    // constructor, which is 16 bytes in these tests.
    std::copy(text.begin(), text.end(), block.bytes);
    // The block does not know how much was copied into it; size tells the writer how many of its
    // bytes count.
    block.size = text.size();
    return writer.send(std::move(block));
}

TEST_F(AtomicFileTest, AFileWrittenInBlocksHoldsThemInOrderOnlyAfterTheCommit) {
    const fs::path p = folder_ / "a.txt";
    put(p, "old");
    // Two blocks of 16 bytes serve 200 sends, so each must be reused many times, and a block
    // refilled before it was written would spoil the content. The longest text, "block 199;", has
    // 10 bytes.
    platform::BlockFileWriter writer(p, 16, 2);
    ASSERT_TRUE(writer.open().ok());
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        const std::string text = "block " + std::to_string(i) + ";";
        ASSERT_TRUE(sendText(writer, text).ok());
        expected += text;
    }
    EXPECT_TRUE(writer.send(writer.take()).ok()) << "an empty block is nothing to write";
    EXPECT_EQ(contentOf(p), "old") << "nothing shows before the commit";
    ASSERT_TRUE(writer.commit().ok());
    EXPECT_EQ(contentOf(p), expected);
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"a.txt"});
    // sendText takes a block before it sends, so take must also return after the commit and not
    // wait.
    EXPECT_EQ(sendText(writer, "late").error, FileWriteError::NotOpen);
}

// Threads that fill blocks side by side and send them in turns agreed among themselves, as the
// record text's formatters do: the file holds the blocks in the order of the sends.
TEST_F(AtomicFileTest, BlocksSentFromSeveralThreadsInTurnAreWrittenInTheOrderSent) {
    constexpr int kThreads = 4;
    constexpr int kBlocks = 400;
    const fs::path p = folder_ / "a.txt";
    // A block each: a thread holds one while it waits for its turn.
    platform::BlockFileWriter writer(p, 16, kThreads);
    ASSERT_TRUE(writer.open().ok());
    std::mutex mutex;
    std::condition_variable turns;
    int next = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop goes on changing it. The rest is used by reference, which
        // holds because the threads are joined before any of it goes out of scope.
        threads.emplace_back([&, t] {
            // The threads share out the numbers without overlap: thread 1 makes blocks 1, 5, 9 and
            // so on up to 397.
            for (int i = t; i < kBlocks; i += kThreads) {
                const std::string text = "block " + std::to_string(i) + ";";
                // Taken before the turn and outside the mutex, so that the threads fill blocks
                // side by side. With fewer blocks than threads, those still waiting for their turn
                // could hold all of them while the thread whose turn it is waits here, and none
                // would get on.
                platform::BlockFileWriter::Block block = writer.take();
                std::copy(text.begin(), text.end(), block.bytes);
                block.size = text.size();
                std::unique_lock lock(mutex);
                turns.wait(lock, [&] { return next == i; });
                // Sent with the mutex held, so the order of the sends is the order of next. The
                // status is not looked at here; the commit below has to succeed.
                writer.send(block);
                ++next;
                // Only one of the waiting threads has the next number. notify_one could wake
                // another, which would go back to sleep, and the turn would be lost.
                turns.notify_all();
            }
        });
    }
    // The commit must not start until the last send has returned.
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::string expected;
    for (int i = 0; i < kBlocks; ++i) {
        expected += "block " + std::to_string(i) + ";";
    }
    ASSERT_TRUE(writer.commit().ok());
    EXPECT_EQ(contentOf(p), expected);
}

// Blocks whose sizes together overflow are refused, not made from a smaller piece of memory.
TEST_F(AtomicFileTest, BlocksTooLargeForTheAddressSpaceAreRefusedBeforeAnyFileIsMade) {
    // A third of the maximum times 4 is the maximum plus a third of it, which wraps round to one
    // less than a single block. An unchecked product would therefore ask for less memory than even
    // the first block needs.
    EXPECT_THROW(platform::BlockFileWriter(folder_ / "a.txt", std::numeric_limits<std::size_t>::max() / 3, 4),
                 std::bad_alloc);
    EXPECT_TRUE(namesIn(folder_).empty());
}

struct FailureCase {
    std::string name;
    // Runs a write of p that does not complete; returns its final status.
    std::function<platform::FileWriteStatus(const fs::path& p)> attempt;
    // Where attempt has no final call that could report an error, it returns this value itself,
    // and the checks of the folder carry the test.
    FileWriteError error;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class Failures : public AtomicFileTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Failures, LeaveTheOldFileAndNoTemporaryFile) {
    const fs::path p = folder_ / "a.txt";
    put(p, "old");
    EXPECT_EQ(GetParam().attempt(p).error, GetParam().error);
    EXPECT_EQ(contentOf(p), "old");
    // One case turns p into a folder for a while, so the test also makes sure that a file is back
    // in its place.
    EXPECT_TRUE(fs::is_regular_file(p));
    // Besides temporary files this would show the ".moved" file of the last case, had it not been
    // put back.
    EXPECT_EQ(namesIn(folder_), std::vector<std::string>{"a.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Failures,
    ::testing::Values(FailureCase{"DiscardedBeforeCommit",
                                  [](const fs::path& p) {
                                      {
                                          // The inner scope ends without a commit, so the
                                          // destructor has to remove the temporary file before the
                                          // folder is checked.
                                          platform::AtomicFile file(p);
                                          file.open();
                                          file.write(std::string_view("half"));
                                      }
                                      return platform::FileWriteStatus{FileWriteError::NotOpen, 0};
                                  },
                                  FileWriteError::NotOpen},
                      FailureCase{"AWriteFails",
                                  [](const fs::path& p) {
                                      // A file size limit makes the write fail part way, as a full disk
                                      // would.
                                      rlimit old{};
                                      ::getrlimit(RLIMIT_FSIZE, &old);
                                      // A write over the limit raises SIGXFSZ, which by default
                                      // ends the process. While it is ignored, the write call
                                      // fails with an error instead.
                                      const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
                                      rlimit small = old;
                                      // Only the soft limit is lowered: a process without
                                      // privileges may raise that again, but not a lowered hard
                                      // limit. Four bytes leave the 16 bytes of the text below cut
                                      // short.
                                      small.rlim_cur = 4;
                                      ::setrlimit(RLIMIT_FSIZE, &small);
                                      const auto status = platform::writeFileAtomically(
                                          p, std::string_view("longer than four"));
                                      ::setrlimit(RLIMIT_FSIZE, &old);
                                      // The handler comes back after the limit. The other way
                                      // round, a write over four bytes in between would end the
                                      // process. Both apply to the whole process, so they are
                                      // undone before anything is asserted.
                                      std::signal(SIGXFSZ, oldHandler);
                                      return status;
                                  },
                                  FileWriteError::WriteFailed},
                      FailureCase{"BlocksDiscardedBeforeCommit",
                                  [](const fs::path& p) {
                                      {
                                          // Destroyed with two blocks sent and no commit, so the
                                          // file must be dropped whether or not the blocks have
                                          // been written by then.
                                          platform::BlockFileWriter writer(p, 16);
                                          writer.open();
                                          sendText(writer, "a block");
                                          sendText(writer, "and a half");
                                      }
                                      return platform::FileWriteStatus{FileWriteError::NotOpen, 0};
                                  },
                                  FileWriteError::NotOpen},
                      FailureCase{"AWriteOfABlockFails",
                                  [](const fs::path& p) {
                                      // Declared before the writer and so destroyed after it,
                                      // which keeps the limit in force until the writer is done.
                                      // With 20 bytes the first block of 16 fits and the second,
                                      // which would end at 32, does not.
                                      const testsupport::FileSizeLimit limit(20);
                                      platform::BlockFileWriter writer(p, 16);
                                      writer.open();
                                      // The failure shows at a later send at the latest, and at the
                                      // commit.
                                      for (int i = 0; i < 8; ++i) {
                                          // The text is exactly 16 bytes and fills the block. The
                                          // result is ignored because it is open which send first
                                          // reports the failure.
                                          sendText(writer, "sixteen bytes...");
                                      }
                                      return writer.commit();
                                  },
                                  FileWriteError::WriteFailed},
                      FailureCase{"TheDestinationBecameAFolderBeforeCommit",
                                  [](const fs::path& p) {
                                      platform::AtomicFile file(p);
                                      file.open();
                                      file.write(std::string_view("new"));
                                      // Keeps the old file aside, so that it can come back for the
                                      // checks all cases share.
                                      fs::rename(p, p.string() + ".moved");
                                      fs::create_directory(p);
                                      // p was a regular file at open, so the commit has to look at
                                      // the destination again to refuse it.
                                      const auto status = file.commit();
                                      // remove deletes a folder only when it is empty, so this
                                      // also depends on the refused commit having put nothing
                                      // inside.
                                      fs::remove(p);
                                      fs::rename(p.string() + ".moved", p);
                                      return status;
                                  },
                                  FileWriteError::NotRegularFile}),
    [](const auto& row) { return row.param.name; });

// ---- Two files put in place together ---------------------------------------------------------------

struct TogetherCase {
    std::string name;
    bool oldFiles;  // a.txt and b.txt hold "old a" and "old b" before
    // Done after "new a" went to the first writer and before "new b" goes to the second.
    std::function<void(const fs::path& folder, platform::AtomicFile& second)> fault;
    FileWriteError error;
    // An index into the array given to commitTogether: 0 is a.txt and 1 is b.txt. Compared only
    // when the commit fails.
    std::size_t failed;  // the file the failure concerns
    // Afterwards; nullopt: no such file.
    std::optional<std::string> a;
    // An empty string also stands for a folder in the file's place, since that exists and
    // contentOf reads it as empty.
    std::optional<std::string> b;
};

void PrintTo(const TogetherCase& c, std::ostream* os) {
    *os << c.name;
}

class Together : public AtomicFileTest, public ::testing::WithParamInterface<TogetherCase> {
protected:
    void TearDown() override {
        // The hook is state outside the fixture, so a failure armed by one case would otherwise
        // reach the renames of the next. TearDown runs even when an assertion ended the test
        // early.
        platform::test_hooks::failRenameOnto({}, 0);
        AtomicFileTest::TearDown();
    }
};

TEST_P(Together, BothTakeTheirPlaceOrNeither) {
    const TogetherCase& c = GetParam();
    if (c.oldFiles) {
        put(folder_ / "a.txt", "old a");
        put(folder_ / "b.txt", "old b");
    }
    platform::AtomicFile first(folder_ / "a.txt");
    platform::AtomicFile second(folder_ / "b.txt");
    ASSERT_TRUE(first.open().ok());
    ASSERT_TRUE(second.open().ok());
    ASSERT_TRUE(first.write(std::string_view("new a")).ok());
    // Cases without a fault hold an empty function, and calling that would throw.
    if (c.fault) {
        c.fault(folder_, second);
    }
    // The result is ignored because the fault may already have broken this writer. The four-byte
    // limit is gone by now and this text would fit, so the commit fails only if the writer
    // remembers its earlier error.
    second.write(std::string_view("new b"));
    platform::AtomicFile* const files[] = {&first, &second};
    const platform::FilesCommitStatus status = platform::commitTogether(files);

    EXPECT_EQ(status.status.error, c.error);
    if (!status.ok()) {
        EXPECT_EQ(status.failed, c.failed);
    }
    for (const auto& [name, expected] : {std::pair{"a.txt", c.a}, std::pair{"b.txt", c.b}}) {
        SCOPED_TRACE(name);
        // An ASSERT, because contentOf cannot tell a missing file from an empty one.
        ASSERT_EQ(fs::exists(folder_ / name), expected.has_value());
        if (expected) {
            EXPECT_EQ(contentOf(folder_ / name), *expected);
        }
    }
    for (const auto& name : namesIn(folder_)) {
        EXPECT_NE(name.front(), '.') << "a temporary file or a backup is left: " << name;
    }
    // A failed joint commit ends the writers just as a successful one does, so it cannot be tried
    // again with the same objects.
    EXPECT_EQ(first.write(std::string_view("late")).error, FileWriteError::NotOpen) << "done either way";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Together,
    ::testing::Values(TogetherCase{"TwoNewFiles", false, {}, FileWriteError::None, 0, "new a", "new b"},
                      TogetherCase{"TwoFilesReplaced", true, {}, FileWriteError::None, 0, "new a", "new b"},
                      TogetherCase{"TheSecondWriteFailsPartWay", true,
                                   [](const fs::path&, platform::AtomicFile& second) {
                                       // As on a disk that fills up.
                                       const testsupport::FileSizeLimit limit(4);
                                       second.write(std::string_view("longer than four"));
                                   },
                                   FileWriteError::WriteFailed, 1, "old a", "old b"},
                      TogetherCase{"TheSecondRenameFailsAndTheFirstGetsItsOldContentBack", true,
                                   [](const fs::path& folder, platform::AtomicFile&) {
                                       // Only renames onto b.txt fail, so a.txt may already hold
                                       // "new a" when the error comes, and its old content must
                                       // then be put back.
                                       platform::test_hooks::failRenameOnto(folder / "b.txt", EIO);
                                   },
                                   FileWriteError::RenameFailed, 1, "old a", "old b"},
                      TogetherCase{"TheSecondRenameFailsAndTheNewFirstIsRemovedAgain", false,
                                   [](const fs::path& folder, platform::AtomicFile&) {
                                       // Here a.txt did not exist before, so undoing its rename
                                       // means removing it; there is no old content to restore.
                                       platform::test_hooks::failRenameOnto(folder / "b.txt", EIO);
                                   },
                                   FileWriteError::RenameFailed, 1, std::nullopt, std::nullopt},
                      TogetherCase{"TheFirstRenameFailsAndNothingMoves", true,
                                   [](const fs::path& folder, platform::AtomicFile&) {
                                       platform::test_hooks::failRenameOnto(folder / "a.txt", EIO);
                                   },
                                   FileWriteError::RenameFailed, 0, "old a", "old b"},
                      TogetherCase{"TheSecondDestinationBecameAFolderAndNothingMoves", true,
                                   [](const fs::path& folder, platform::AtomicFile&) {
                                       // The file must go first, because a folder cannot be
                                       // created under a name already in use.
                                       fs::remove(folder / "b.txt");
                                       fs::create_directory(folder / "b.txt");
                                   },
                                   FileWriteError::NotRegularFile, 1, "old a", ""}),
    [](const auto& row) { return row.param.name; });

}  // namespace

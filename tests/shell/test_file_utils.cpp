/*
 * Exercises the file helpers on a small temporary tree holding a folder, a text file, a link to
 * the folder and a dangling link. Each test runs a table of paths, with the failures beside the
 * successes, and then looks at the disk as well as at the returned bool. Comparing the complete
 * list of entries shows that a refused operation leaves no partial or temporary file. The tree is
 * made anew for each test, but within a test the rows share it, so earlier rows affect later ones.
 */
#include "shell/FileUtils.h"
#include "shell/ResourceFile.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A file that cannot be opened gives a marker instead of an empty array, so it is not mistaken for
// an empty file.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Returns void because a gtest ASSERT leaves its function with a plain return. A failure is
// recorded and ends this helper only, not the test that called it.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class FileUtils : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
        write(at("file.txt"), "text");
        // The first argument is the target and the second the name of the new link. Nothing is
        // ever created under "missing", so the second link stays dangling.
        ASSERT_TRUE(QFile::link(at("folder"), at("link-to-folder")));
        ASSERT_TRUE(QFile::link(at("missing"), at("dangling-link")));
    }
    QString at(const QString& name) const { return dir_.filePath(name); }
    // Without QDir::System, Qt leaves broken links out of the list on Unix, and dangling-link
    // would be absent. Sorting by name makes the result comparable with a fixed list.
    QStringList entries() const {
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    }

    QTemporaryDir dir_;
};

// Links are judged by what they lead to: the one to the folder counts as a folder, while the
// dangling one does not exist at all, although its name is taken.
TEST_F(FileUtils, ExistenceOfFilesAndFolders) {
    const struct {
        const char* name;
        QString path;
        bool folder;
        bool exists;
    } cases[] = {
        {"a folder", at("folder"), true, true},
        {"a file is no folder but exists", at("file.txt"), false, true},
        {"a link to a folder", at("link-to-folder"), true, true},
        {"a dangling link", at("dangling-link"), false, false},
        {"a missing name", at("missing"), false, false},
        {"an empty path", QString(), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FolderExists(c.path), c.folder);
        EXPECT_EQ(FileExists(c.path), c.exists);
    }
}

// An existing folder counts as a failure, since nothing new was made. Missing parents are not
// created either: after "no/such/parent" not even "no" may exist.
TEST_F(FileUtils, CreateFolderMakesExactlyOneNewFolder) {
    const struct {
        const char* name;
        QString path;
        bool created;
    } cases[] = {
        {"new folder", at("new"), true},           {"existing folder", at("folder"), false},
        {"name of a file", at("file.txt"), false}, {"missing parent", at("no/such/parent"), false},
        {"empty path", QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CreateFolder(c.path), c.created);
    }
    EXPECT_TRUE(FolderExists(at("new")));
    EXPECT_FALSE(FileExists(at("no")));
    EXPECT_EQ(readAll(at("file.txt")), "text");
}

// The rows run in order on one tree. Two copies succeed, one to a new name and one over old.bin;
// the other four must leave nothing behind.
TEST_F(FileUtils, CopyFileToReplacesOnlyOnSuccess) {
    write(at("old.bin"), "old contents");
    const struct {
        const char* name;
        QString source;
        QString destination;
        bool copied;
    } cases[] = {
        {"to a new file", at("file.txt"), at("copy.txt"), true},
        {"over an existing file", at("file.txt"), at("old.bin"), true},
        {"missing source", at("missing"), at("copy2.txt"), false},
        {"a folder as source", at("folder"), at("copy3.txt"), false},
        {"into a missing folder", at("file.txt"), at("nowhere/copy.txt"), false},
        {"onto a folder", at("file.txt"), at("folder"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CopyFileTo(c.source, c.destination), c.copied);
        if (c.copied) {
            EXPECT_EQ(readAll(c.destination), readAll(c.source));
        }
    }
    // copy2.txt and copy3.txt are absent, so a failed copy does not leave an empty destination.
    // The folder is checked separately, because a copy placed inside it would not appear in this
    // list.
    EXPECT_EQ(entries(),
              (QStringList{"copy.txt", "dangling-link", "file.txt", "folder", "link-to-folder", "old.bin"}));
    EXPECT_TRUE(QDir(at("folder")).isEmpty());
}

// Here the source is missing while the destination exists: a copy that cleared its destination
// before opening the source would lose "keep".
TEST_F(FileUtils, CopyFileToFailureKeepsTheOldDestination) {
    write(at("keep.bin"), "keep");
    EXPECT_FALSE(CopyFileTo(at("missing"), at("keep.bin")));
    EXPECT_EQ(readAll(at("keep.bin")), "keep");
}

TEST_F(FileUtils, ExtractResourceToFile) {
    // The resource path consists of the type and the id, so type "DATA" with id 7 is read here
    // directly as the reference. It must not be empty, or an extraction that wrote nothing would
    // pass the comparison.
    QFile resource(":/DATA/7");
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    const QByteArray payload = resource.readAll();
    ASSERT_FALSE(payload.isEmpty());
    write(at("existing.bin"), "existing");

    const struct {
        const char* name;
        QString path;
        quint16 id;
        QString type;
        bool written;
    } cases[] = {
        {"to a new file", at("out.bin"), 7, "DATA", true},
        {"over an existing file", at("existing.bin"), 7, "DATA", true},
        {"unknown id", at("unknown-id.bin"), 8, "DATA", false},
        {"unknown type", at("unknown-type.bin"), 7, "EXE", false},
        {"empty path", QString(), 7, "DATA", false},
        {"onto a folder", at("folder"), 7, "DATA", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtractResourceToFile(c.path, c.id, c.type), c.written);
        if (c.written) {
            EXPECT_EQ(readAll(c.path), payload);
        }
    }
    // Neither unknown-id.bin nor unknown-type.bin is there: a resource that is not found must not
    // leave a file at the destination.
    EXPECT_EQ(entries(), (QStringList{"dangling-link", "existing.bin", "file.txt", "folder", "link-to-folder",
                                      "out.bin"}));
}

TEST(GetAppShortDir, IsTheProgramFolderWithoutTrailingSeparator) {
    // Callers that append a file name have to add the separator themselves.
    const QString dir = GetAppShortDir();
    EXPECT_EQ(dir, QCoreApplication::applicationDirPath());
    EXPECT_FALSE(dir.endsWith('/'));
    EXPECT_TRUE(FolderExists(dir));
}

}  // namespace

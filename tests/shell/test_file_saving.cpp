// Every file the workbench writes refuses a destination that is not a regular file: a FIFO, a
// folder, a link to either, a dangling link (all made for the test in a temporary folder, never a
// real device). Such a destination is left exactly as it was, nothing blocks, and a link to a
// regular file is followed.

#include "shell/FileUtils.h"
#include "shell/ResourceFile.h"
#include "shell/SystemFile.h"
#include "shell/graph/GraphLogFiles.h"
#include "shell/points/GestureDefs.h"
#include "shell/points/PointLog.h"
#include "shell/settings/SettingsFile.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Puts one file-writing function behind a common form: it takes a destination path and returns
// true only if the file was written. A writer added to the list below goes through both tests.
struct Writer {
    const char* name;
    std::function<bool(const QString&)> write;
};

std::vector<Writer> writers() {
    return {
        {"System.sys", [](const QString& p) { return WriteSystemFile(p, LinkConf{}, PanelConf{}); }},
        {"settings file", [](const QString& p) { return WriteSettingsFile(p, LinkConf{}, PanelConf{}); }},
        {"GestureDef.dat",
         [](const QString& p) {
             // Functions with a status of their own are reduced to a bool here. Only the success
             // value counts, so each kind of failure is a refusal.
             return SaveGestureDefs(p, {{"Tap", 5}}) == GestureFileResult::Status::Ok;
         }},
        {"point log",
         [](const QString& p) {
             return WritePointLog(p, {{"Tap", "(1, 2)"}});
         }},
        {"graph list log", [](const QString& p) { return SaveGraphListLog(p, {"line\r\n"}); }},
        {"graph report log",
         [](const QString& p) {
             GraphReportLog log;
             return log.Open(p) && log.WriteLine("0x01 \n");
         }},
        {"extracted resource", [](const QString& p) { return ExtractResourceToFile(p, 7, "DATA"); }},
        {"copied file",
         [](const QString& p) {
             // The source lives in a temporary folder of its own, so it does not show up in the
             // listing of the destination folder. It is flushed before the copy, because
             // CopyFileTo opens it by name and would miss bytes still held in the buffer.
             QTemporaryDir source;
             QFile file(source.filePath("source"));
             return file.open(QIODevice::WriteOnly) && file.write("bytes") == 5 && file.flush() &&
                    CopyFileTo(file.fileName(), p);
         }},
        {"any file",
         [](const QString& p) { return SaveFileAtomically(p, "bytes") == FileSaveResult::Saved; }},
    };
}

class FileSaving : public ::testing::Test {
protected:
    fs::path at(const char* name) const { return fs::path(dir_.path().toStdString()) / name; }
    QString path(const char* name) const { return QString::fromStdString(at(name).string()); }
    QTemporaryDir dir_;
};

TEST_F(FileSaving, EveryWriterRefusesADestinationThatIsNotARegularFileAndLeavesItAsItWas) {
    // Opening a FIFO for writing normally blocks until someone reads from it. Nobody does here, so
    // a writer that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    fs::create_directory(at("folder"));
    // Link targets are relative and are resolved from the folder that holds the link, not from the
    // working directory.
    fs::create_symlink("fifo", at("link-to-fifo"));
    fs::create_symlink("folder", at("link-to-folder"));
    fs::create_symlink("missing", at("dangling"));
    // In sorted order, to match names(), since a directory iterator gives no fixed order.
    const std::vector<std::string> before = {"dangling", "fifo", "folder", "link-to-fifo", "link-to-folder"};
    const auto names = [this] {
        std::vector<std::string> list;
        for (const auto& entry : fs::directory_iterator(at(""))) {
            list.push_back(entry.path().filename().string());
        }
        std::sort(list.begin(), list.end());
        return list;
    };
    for (const auto& w : writers()) {
        for (const char* destination : {"fifo", "link-to-fifo", "folder", "link-to-folder", "dangling"}) {
            SCOPED_TRACE(std::string(w.name) + " to " + destination);
            EXPECT_FALSE(w.write(path(destination)));
            // symlink_status does not follow links, so it reports what stands under the name
            // itself. A FIFO replaced by a regular file, or by a link, would be noticed.
            EXPECT_EQ(fs::symlink_status(at("fifo")).type(), fs::file_type::fifo);
            EXPECT_TRUE(fs::is_empty(at("folder")));
            EXPECT_TRUE(fs::is_symlink(at("link-to-fifo")));
            EXPECT_TRUE(fs::is_symlink(at("dangling")));
            // Catches leftovers such as a temporary file, and also the file "missing", which a
            // writer would create by following the dangling link.
            EXPECT_EQ(names(), before) << "nothing made beside them";
        }
    }
}

TEST_F(FileSaving, EveryWriterFollowsALinkToARegularFile) {
    for (const auto& w : writers()) {
        SCOPED_TRACE(w.name);
        // Removes the link of the previous round, not its target, because create_symlink fails on
        // a name in use. In the first round there is nothing to remove, which is no error.
        fs::remove(at("link"));
        {
            // The inner scope closes the file, so the old content is on disk before the writer
            // starts.
            QFile old(path("target"));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old content that is longer than any new one written here, so a cut shows");
        }
        fs::create_symlink("target", at("link"));
        EXPECT_TRUE(w.write(path("link")));
        EXPECT_TRUE(fs::is_symlink(at("link"))) << "the link stays";
        QFile target(path("target"));
        ASSERT_TRUE(target.open(QIODevice::ReadOnly));
        // Looks at the start of the file: a writer that appended, or that wrote somewhere else,
        // would leave the old beginning in place.
        EXPECT_FALSE(target.readAll().startsWith("old content")) << "the file it leads to was replaced";
    }
}

}  // namespace

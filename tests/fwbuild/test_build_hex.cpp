// The "Build Hex File " page against fake build programs: small shell scripts in a temporary
// folder, run through the page as the operator would, with the save dialog and the message boxes
// answered by the test.

#include "FwBuildTestSupport.h"

#include "core/ProfileKeys.h"
#include "fwbuild/BuildHexSettings.h"
#include "fwbuild/CDlgBuildHex.h"
#include "fwbuild/CHexPlatformDlg.h"
#include "platform/ProcessGroup.h"
#include "shell/FileDialog.h"
#include "shell/MessageBox.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The longest one wait may take; a wait ends as soon as its condition holds. It has to stay longer
// than the grace given to a child that ignores SIGTERM.
constexpr auto kBound = 10s;

// A whole Intel HEX file: one data byte and the end record.
const QByteArray kValidHex = ":0100000001FE\n:00000001FF\n";

// The whole text of the success box. The run table also compares with it to choose the icon it
// expects.
const QString kSuccess = QStringLiteral("运行成功！");

struct Box {
    QString text;
    QString caption;
    QMessageBox::Icon icon;
};

// A missing or unreadable file gives an empty array, so a test can poll for a file that a script
// has yet to write.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders and replaces what the file held. It returns void because ASSERT_TRUE
// needs that, and a failed assertion leaves this helper, not the calling test.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Quoted for the fake scripts (no path of the tests holds a single quote).
std::string Quoted(const QString& path) {
    // Inside single quotes the shell takes spaces and $ as plain characters, which folders such as
    // "out dir" rely on.
    return "'" + path.toStdString() + "'";
}

// The user's profile, where the workbench keeps the build settings.
QSettings Profile() {
    // Opens the same store on each call. Changes are written out at the latest when the returned
    // object is destroyed.
    return QSettings(QLatin1String(kProfileOrganization), QCoreApplication::applicationName());
}

// True when no process of that id runs any more (gone, or ended and not yet reaped).
bool ProcessEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // No readable line means the process has gone from /proc.
    if (!std::getline(stat, line)) {
        return true;
    }
    // The line looks like "123 (sh) Z 1 ...", with the state two places after the closing bracket.
    // The name may itself hold a bracket, so the last one is searched for. Z is a process that has
    // ended but has not been reaped.
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Runs the real page with its dialogs answered in code. The message box handler records each box
// and returns at once, and the chooser records each request and answers with choice_. Every test
// gets its own temporary folder, with a subfolder of it as the current folder of the whole
// process, so both that folder and the two handlers are put back in TearDown.
class BuildHexTest : public fwtest::FwBuildTest {
protected:
    void SetUp() override {
        FwBuildTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        previousDir_ = QDir::currentPath();
        // The space in the name makes every run start in a folder that careless quoting would
        // break.
        currentDir_ = path("current folder");
        QDir().mkpath(currentDir_);
        ASSERT_TRUE(QDir::setCurrent(currentDir_));

        previousBox_ = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
            boxes_.push_back({r.text, r.caption, r.icon});
            // Taken inside the handler, because the tests ask what was running at the moment the
            // result was shown. Looking after the wait could miss a process that ended in between.
            groupAtBox_.push_back(platform::liveGroupMembers(page_->Launcher().GroupId()));
            return QMessageBox::Ok;
        });
        // An empty choice_ acts as Cancel; a path acts as the name the operator picked.
        previousChooser_ = SetFileDialogChooser([this](const FileDialogRequest& r) {
            requests_.push_back(r);
            return choice_;
        });

        page_ = std::make_unique<CDlgBuildHex>();
        page_->Create(CDlgBuildHex::kTemplateId, nullptr);
        page_->show();
    }

    void TearDown() override {
        // The page goes first, while the handlers that record into this fixture are still
        // installed. The tests that close the workbench have already called DestroyWindow, so this
        // can be a second call.
        page_->DestroyWindow();
        page_.reset();
        SetFileDialogChooser(previousChooser_);
        SetMessageBoxHandler(previousBox_);
        // The current folder lies inside dir_, which is deleted with the fixture, so the process
        // must leave it first.
        QDir::setCurrent(previousDir_);
        FwBuildTest::TearDown();
    }

    QString path(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }

    // A shell script at name (made executable unless told otherwise) running body.
    QString script(const QString& name, const std::string& body, bool executable = true) {
        const QString file = path(name);
        // The first line lets the system start the file directly as a program, without a shell on
        // the command line.
        WriteAll(file, QByteArray::fromStdString("#!/bin/sh\n" + body + "\n"));
        if (executable) {
            QFile::setPermissions(file, QFile::permissions(file) | QFile::ExeOwner);
        }
        return file;
    }

    static void configure(const QString& program, const QString& hexFile, const QStringList& arguments = {}) {
        QSettings profile = Profile();
        profile.setValue(QStringLiteral("FirmwareBuild/Program"), program);
        profile.setValue(QStringLiteral("FirmwareBuild/HexFile"), hexFile);
        // An empty list leaves stored arguments as they are; it does not clear them.
        if (!arguments.isEmpty()) {
            profile.setValue(QStringLiteral("FirmwareBuild/Arguments"), arguments);
        }
    }

    QPushButton* buildButton() const {
        return qobject_cast<QPushButton*>(page_->GetDlgItem(CDlgBuildHex::IDC_BUILD));
    }

    // Clicks "Build" and waits for the run to end with its message.
    void buildAndWait() {
        // The click asks for the destination, which the chooser answers at once, and starts the
        // program. The wait then runs the event loop, where the program's end is taken.
        buildButton()->click();
        ASSERT_TRUE(shelltest::waitUntil([this] { return !page_->Launcher().IsRunning(); }, kBound));
    }

    QTemporaryDir dir_;
    QString previousDir_;
    QString currentDir_;
    MessageBoxHandler previousBox_;
    FileDialogChooser previousChooser_;
    // What the next save dialog returns; it stays set from one build to the next until a test
    // changes it.
    std::optional<QString> choice_;
    // Grows over the whole test, so its size counts how many times a save dialog was asked for.
    std::vector<FileDialogRequest> requests_;
    std::vector<Box> boxes_;
    // What still ran of the build's process group as each box was shown.
    std::vector<std::vector<pid_t>> groupAtBox_;
    // Held by pointer so that it is created after the handlers are installed and destroyed before
    // they are removed.
    std::unique_ptr<CDlgBuildHex> page_;
};

TEST_F(BuildHexTest, ThePageShowsItsTemplate) {
    QPushButton* build = buildButton();
    ASSERT_NE(build, nullptr);
    EXPECT_EQ(build->text(), QStringLiteral("Build"));
    EXPECT_TRUE(build->isDefault());
    EXPECT_TRUE(build->isEnabled());
    // Cancel has nothing to stop until a build runs.
    EXPECT_FALSE(page_->CancelButton()->isEnabled());

    auto* defines = qobject_cast<QPlainTextEdit*>(page_->GetDlgItem(CDlgBuildHex::IDC_DEFINES));
    ASSERT_NE(defines, nullptr);
    EXPECT_TRUE(defines->isReadOnly());
    EXPECT_TRUE(defines->toPlainText().isEmpty());

    QStringList labels;
    for (const QLabel* label : page_->findChildren<QLabel*>()) {
        labels << label->text();
    }
    EXPECT_TRUE(labels.contains(
        QStringLiteral("Quorel will build a new Hex file for Firmware with the following modified define:")));
}

TEST_F(BuildHexTest, TheBuildWindowHoldsThePageOnItsSecondTab) {
    // Has a page of its own, separate from the fixture's page_.
    CHexPlatformDlg window(status_.Sink());
    window.CreateModeless(CHexPlatformDlg::kTemplateId, nullptr);
    CHexTabCtrl* tabs = window.TabCtrl();
    ASSERT_EQ(tabs->count(), 2);
    // The trailing space belongs to the tab's title.
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Build Hex File "));
    // The cast gives null if the second tab holds another kind of page.
    auto* page = qobject_cast<CDlgBuildHex*>(tabs->Page(1));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->TemplateId(), 156u);
    window.DestroyWindow();
}

// Each missing value falls back on its own, so storing just the arguments keeps the default
// program and HEX file. An argument list stored as a single string reads back as a list of one,
// while an empty string reads back as no arguments.
TEST_F(BuildHexTest, TheSettingsComeFromTheProfileWithDefaultsUnderTheHomeFolder) {
    const struct {
        const char* name;
        std::vector<std::pair<QString, QVariant>> stored;
        BuildHexSettings expected;
    } cases[] = {
        {"nothing stored",
         {},
         {QDir::homePath() + QStringLiteral("/keil_Command/keil_cmd/keil_cmd.sh"),
          {},
          QDir::homePath() + QStringLiteral("/keil_Command/keil_cmd/Corvana.hex")}},
        {"all three",
         {{QStringLiteral("Program"), QStringLiteral("/opt/fw/build")},
          {QStringLiteral("Arguments"), QStringList{QStringLiteral("-j 4"), QStringLiteral("a,b")}},
          {QStringLiteral("HexFile"), QStringLiteral("/opt/fw/out.hex")}},
         {QStringLiteral("/opt/fw/build"),
          {QStringLiteral("-j 4"), QStringLiteral("a,b")},
          QStringLiteral("/opt/fw/out.hex")}},
        {"empty values count as missing",
         {{QStringLiteral("Program"), QString()},
          {QStringLiteral("Arguments"), QString()},
          {QStringLiteral("HexFile"), QString()}},
         {DefaultBuildProgram(), {}, DefaultBuildHexFile()}},
        {"one argument",
         {{QStringLiteral("Arguments"), QStringLiteral("release")}},
         {DefaultBuildProgram(), {QStringLiteral("release")}, DefaultBuildHexFile()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner block destroys this object before the settings are read, so the values are
            // written out by then.
            QSettings profile = Profile();
            // Clears the whole group first; otherwise the row that stores one argument would still
            // see the program and HEX file of an earlier row.
            profile.remove(QStringLiteral("FirmwareBuild"));
            for (const auto& [key, value] : c.stored) {
                profile.setValue(QStringLiteral("FirmwareBuild/") + key, value);
            }
        }
        const BuildHexSettings read = ReadBuildHexSettings();
        EXPECT_EQ(read.program, c.expected.program);
        EXPECT_EQ(read.arguments, c.expected.arguments);
        EXPECT_EQ(read.hexFile, c.expected.hexFile);
    }
}

// Writes the settings file as text, as a user would by hand, instead of through setValue. Commas
// part the arguments, while a comma or space inside quotes belongs to its argument, so the line
// gives three arguments and not four.
TEST_F(BuildHexTest, TheSettingsReadAsTheReadmeWritesThem) {
    // Takes the path from QSettings itself, so the text lands where ReadBuildHexSettings looks.
    const QString file = Profile().fileName();
    WriteAll(file,
             "[FirmwareBuild]\n"
             "Program=/home/me/keil_Command/keil_cmd/keil_cmd.sh\n"
             "Arguments=--release, \"target board\", \"a,b\"\n"
             "HexFile=/home/me/keil_Command/keil_cmd/Corvana.hex\n");
    const BuildHexSettings read = ReadBuildHexSettings();
    EXPECT_EQ(read.program, QStringLiteral("/home/me/keil_Command/keil_cmd/keil_cmd.sh"));
    EXPECT_EQ(read.arguments, (QStringList{QStringLiteral("--release"), QStringLiteral("target board"),
                                           QStringLiteral("a,b")}));
    EXPECT_EQ(read.hexFile, QStringLiteral("/home/me/keil_Command/keil_cmd/Corvana.hex"));
}

TEST_F(BuildHexTest, ACancelledSaveDialogStartsNothing) {
    // The script would create this file, so its absence at the end shows that the program was not
    // run.
    const QString marker = path("ran");
    configure(script(QStringLiteral("build.sh"), "touch " + Quoted(marker)), path("out.hex"));
    choice_ = std::nullopt;

    buildButton()->click();

    // Stops the test here if nothing was asked, since the next line takes the first request.
    ASSERT_EQ(requests_.size(), 1u);
    const FileDialogRequest& request = requests_[0];
    EXPECT_EQ(request.kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(request.parent, page_.get());
    EXPECT_EQ(request.filter, QStringLiteral("Hex files (*.hex)|*.hex||"));
    EXPECT_EQ(request.defaultExtension, QStringLiteral("Hex"));
    EXPECT_TRUE(request.initialName.isEmpty());
    EXPECT_TRUE(request.overwritePrompt);

    EXPECT_FALSE(page_->Launcher().IsRunning());
    // The process id is 0 while no program runs.
    EXPECT_EQ(page_->Launcher().ProcessId(), 0);
    EXPECT_TRUE(buildButton()->isEnabled());
    EXPECT_TRUE(boxes_.empty());
    EXPECT_FALSE(QFile::exists(marker));
}

// One build from start to message: what lies at the HEX path beforehand, what the script does, and
// what must be shown and saved. The members with defaults come last, so a plain row can leave them
// out.
struct RunCase {
    const char* name;
    // The script's body; %HEX% stands for the quoted path of the HEX file it is to leave.
    std::string body;
    // The message; %HEX%, %DEST% and %PROGRAM% stand for the paths as configured.
    QString message;
    // Whether the destination must hold the HEX file afterwards.
    bool saved;
    // A HEX file already there before the start, dated that many seconds from now (0: none).
    int hexBeforeDatedSecs = 0;
    // The program is left without execute permission, or not written at all.
    bool executable = true;
    bool missing = false;
    // The destination is a folder.
    bool destinationIsFolder = false;
};

// Puts the quoted path in place of each mark. The mark may have text after it: %HEX%.new becomes
// '/path/out.hex'.new, which the shell joins into one word.
std::string WithHex(std::string body, const QString& hexFile) {
    const std::string quoted = Quoted(hexFile);
    for (std::size_t at = body.find("%HEX%"); at != std::string::npos; at = body.find("%HEX%", at)) {
        body.replace(at, 5, quoted);
        // Goes on behind the inserted path, so the search does not look into text it has just put
        // in.
        at += quoted.size();
    }
    return body;
}

// Writes the same bytes as kValidHex. The doubled backslash leaves \n for the shell's printf to
// turn into a line break. The data record's bytes 01, 00, 00, 00 and 01 add up to 02, so its
// checksum is 0x100 - 0x02 = FE; a row that writes FF there has a checksum error.
const char* const kWriteHex = "printf ':0100000001FE\\n:00000001FF\\n' > %HEX%";

// Walks each way a run can end and checks the exact message, the icon, the destination and the two
// buttons. A zero exit status is not enough by itself: the HEX file must also be there, come from
// this build, be valid and reach its destination.
TEST_F(BuildHexTest, SuccessOnlyWhenTheProgramExitedCleanlyAndItsFreshValidHexFileIsSaved) {
    const QString notSaved = QStringLiteral("; no Hex file was saved.");
    // The numbers after the saved flag date a file placed beforehand, in seconds from now: -3600
    // is an hour old. The date rows together hold two conditions in place. An untouched file dated
    // an hour ahead is refused although its date is later than the start, and a file the script
    // did write is refused when it carries a date from 2001. In the crash row, ulimit -c 0 keeps
    // the killed shell from leaving a core file.
    const RunCase cases[] = {
        {"success", kWriteHex, kSuccess, true},
        {"nonzero exit", std::string(kWriteHex) + "; exit 3",
         QStringLiteral("The build program failed with exit status 3") + notSaved, false},
        {"no output", "exit 0", QStringLiteral("The build program left no Hex file at %HEX%") + notSaved,
         false},
        {"stale output left from before", "exit 0",
         QStringLiteral(
             "The Hex file %HEX% is not from this build (it was not written after the build started)") +
             notSaved,
         false, -3600},
        {"an untouched file dated in the future", "exit 0",
         QStringLiteral(
             "The Hex file %HEX% is not from this build (it was not written after the build started)") +
             notSaved,
         false, 3600},
        {"output written with an old date", std::string(kWriteHex) + "; touch -d '2001-02-03 04:05' %HEX%",
         QStringLiteral(
             "The Hex file %HEX% is not from this build (it was not written after the build started)") +
             notSaved,
         false},
        {"fresh output over an old file", kWriteHex, kSuccess, true, -3600},
        {"a bad checksum", "printf ':0100000001FF\\n:00000001FF\\n' > %HEX%",
         QStringLiteral("The Hex file %HEX% is not a valid Hex file (line 1: checksum error)") + notSaved,
         false},
        {"cut short without its end record", "printf ':0100000001FE\\n:0200' > %HEX%",
         QStringLiteral(
             "The Hex file %HEX% is not a valid Hex file (line 2: the line's length does not match its "
             "byte count)") +
             notSaved,
         false},
        {"a build log instead of HEX", "echo 'Error: build failed' > %HEX%",
         QStringLiteral(
             "The Hex file %HEX% is not a valid Hex file (line 1: the line does not begin with ':')") +
             notSaved,
         false},
        {"a crash", "ulimit -c 0; kill -SEGV $$",
         QStringLiteral("The build program was ended by signal 11 (Segmentation fault)") + notSaved, false},
        {"a missing program", "", QStringLiteral("     运行   “ %PROGRAM%”   失败！     "), false, 0, true,
         true},
        {"a program that may not be run", kWriteHex, QStringLiteral("     运行   “ %PROGRAM%”   失败！     "),
         false, 0, false},
        {"the destination is a folder", kWriteHex,
         QStringLiteral(
             "The Hex file could not be saved as %DEST% (it is not a regular file); a file there before "
             "is unchanged."),
         false, 0, true, false, true},
    };
    int run = 0;
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        ++run;
        // A folder for each row, so a HEX file or saved copy from an earlier row cannot affect
        // this one.
        const QString folder = QStringLiteral("run%1/").arg(run);
        const QString hexFile = path(folder + QStringLiteral("out/Corvana.hex"));
        const QString destination = path(folder + QStringLiteral("saved/firmware.hex"));
        // The shell's redirection does not create folders, so the script could not write its
        // output without this.
        QDir().mkpath(QFileInfo(hexFile).path());
        QDir().mkpath(QFileInfo(destination).path());
        if (c.destinationIsFolder) {
            // Puts a folder where the saved file should go, which makes the save fail after a good
            // build.
            QDir().mkpath(destination);
        }
        if (c.hexBeforeDatedSecs != 0) {
            WriteAll(hexFile, kValidHex);
            QFile old(hexFile);
            // The file must be open for its modification time to be set.
            ASSERT_TRUE(old.open(QIODevice::ReadWrite));
            ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addSecs(c.hexBeforeDatedSecs),
                                        QFileDevice::FileModificationTime));
        }
        // For a missing program just the path is made up and no file is written. Otherwise the
        // script is written, with or without execute permission.
        const QString program =
            c.missing ? path(folder + QStringLiteral("no-such-build.sh"))
                      : script(folder + QStringLiteral("build.sh"), WithHex(c.body, hexFile), c.executable);
        configure(program, hexFile);
        choice_ = destination;
        // One box per row is expected, so those of the earlier rows must go.
        boxes_.clear();

        buildAndWait();

        // Works on a copy, because the row is const. Marks that a message does not contain are
        // simply not found.
        QString expected = c.message;
        expected.replace(QStringLiteral("%HEX%"), hexFile)
            .replace(QStringLiteral("%DEST%"), destination)
            .replace(QStringLiteral("%PROGRAM%"), program);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text.toStdString(), expected.toStdString());
        EXPECT_EQ(boxes_[0].caption, QStringLiteral("Tactilab"));
        // Success and a failed start show no icon, and the text of a failed start is known by its
        // leading space. The other outcomes show a warning.
        EXPECT_EQ(boxes_[0].icon, c.message == kSuccess || c.message.startsWith(QLatin1Char(' '))
                                      ? QMessageBox::NoIcon
                                      : QMessageBox::Warning);
        if (c.saved) {
            EXPECT_EQ(ReadAll(destination), kValidHex);
        } else if (!c.destinationIsFolder) {
            EXPECT_FALSE(QFile::exists(destination));
        }
        // Whatever the outcome, the page must be ready for another build.
        EXPECT_TRUE(buildButton()->isEnabled());
        EXPECT_FALSE(page_->CancelButton()->isEnabled());
    }
}

// Two builds aim at the same destination. The first must leave the older file untouched, the
// second must replace it.
TEST_F(BuildHexTest, SuccessReplacesAnExistingFileOnlyOnceTheHexFileChecks) {
    const QString hexFile = path(QStringLiteral("out.hex"));
    const QString destination = path(QStringLiteral("firmware.hex"));
    WriteAll(destination, "the operator's older firmware");
    choice_ = destination;

    // The bytes 00, 00, 00 and 01 add up to 01, so the right checksum of this end record is FF.
    // With FE the file is refused.
    configure(script(QStringLiteral("bad.sh"), WithHex("printf ':00000001FE\\n' > %HEX%", hexFile)), hexFile);
    buildAndWait();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].text, kSuccess);
    EXPECT_EQ(ReadAll(destination), "the operator's older firmware");

    configure(script(QStringLiteral("good.sh"), WithHex(kWriteHex, hexFile)), hexFile);
    buildAndWait();
    // The boxes are not cleared between the builds, so the second result is at index 1.
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text.toStdString(), kSuccess.toStdString());
    EXPECT_EQ(ReadAll(destination), kValidHex);
}

// The script writes down what it received, one item a line: its arguments, its working folder and
// one environment variable. The paths of the program, the HEX file and the destination hold spaces
// too, so the whole way is tested with them.
TEST_F(BuildHexTest, ArgumentsReachTheProgramLiterallyInTheCurrentFolderWithTheEnvironment) {
    const QString hexFile = path(QStringLiteral("out dir/Corvana build.hex"));
    const QString destination = path(QStringLiteral("saved here/my firmware.hex"));
    const QString seen = path(QStringLiteral("seen.txt"));
    QDir().mkpath(QFileInfo(hexFile).path());
    QDir().mkpath(QFileInfo(destination).path());
    // Each of these would change if a shell read it: words would split, variables and commands
    // would be replaced, * would become file names, and > would open a file.
    const QStringList arguments{QStringLiteral("two words"), QStringLiteral("$HOME"),
                                QStringLiteral("; touch x"), QStringLiteral("`id` $(id)"),
                                QStringLiteral("a\"b'c"),    QStringLiteral("*"),
                                QStringLiteral("> y | z &")};
    // Set in this process so that the program inherits it, and removed after the run so that later
    // tests do not see it.
    qputenv("TACTILAB_BUILD_TEST", "from the workbench");
    // The first command empties the record, and the later ones append to it. The HEX file is
    // written last, so that the run can also end in success.
    const QString program =
        script(QStringLiteral("build tools/keil cmd.sh"),
               WithHex("out=" + Quoted(seen) +
                           "\n: > \"$out\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\n"
                           "pwd -P >> \"$out\"\nprintf '%s\\n' \"$TACTILAB_BUILD_TEST\" >> \"$out\"\n" +
                           kWriteHex,
                       hexFile));
    configure(program, hexFile, arguments);
    choice_ = destination;

    buildAndWait();
    qunsetenv("TACTILAB_BUILD_TEST");

    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text.toStdString(), kSuccess.toStdString());
    EXPECT_EQ(ReadAll(destination), kValidHex);
    // pwd -P prints the folder with symbolic links resolved, so the expected path has to be the
    // canonical one.
    const QStringList expected = QStringList(arguments)
                                 << QDir(currentDir_).canonicalPath() << QStringLiteral("from the workbench");
    EXPECT_EQ(ReadAll(seen).toStdString(),
              (expected.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString());
    // A shell would have created x through "; touch x" and y through "> y", both in the current
    // folder.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("current folder/x"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("current folder/y"))));
}

// SetUp made "current folder" the process's own, so tools/build.sh is found below it. The name sh
// has no file there, and it must fail to start even though PATH would normally lead to one.
TEST_F(BuildHexTest, ARelativeProgramIsFoundFromTheCurrentFolderNotFromPath) {
    const QString hexFile = path(QStringLiteral("out.hex"));
    script(QStringLiteral("current folder/tools/build.sh"), WithHex(kWriteHex, hexFile));
    choice_ = path(QStringLiteral("firmware.hex"));

    const struct {
        QString program;
        QString message;
    } cases[] = {
        {QStringLiteral("tools/build.sh"), kSuccess},
        // A bare name is not looked up in PATH.
        {QStringLiteral("sh"), QStringLiteral("     运行   “ sh”   失败！     ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        configure(c.program, hexFile);
        boxes_.clear();
        buildAndWait();
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text.toStdString(), c.message.toStdString());
    }
}

// Starts a build that itself starts a sleeping child, cancels it, and checks that both processes
// end and nothing is saved. In the second row the script answers SIGTERM by writing a valid HEX
// file and exiting with 0, so the cancel has to outweigh a result that looks good.
TEST_F(BuildHexTest, CancelEndsTheBuildAndWhatItStartedWithoutSuccess) {
    // $! is the child's process id, which the test reads from a file. The shell sits in wait and
    // not in a foreground sleep, because a trap runs at once during wait but would be held back
    // until a foreground command ended.
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"a long build", "sleep 30 & echo $! > %PIDS%; wait"},
        // Ends with 0 and a good HEX file when asked to stop: still cancelled, nothing saved.
        {"a build that succeeds when told to stop",
         "trap 'printf \":0100000001FE\\n:00000001FF\\n\" > %HEX%; exit 0' TERM\n"
         "sleep 30 & echo $! > %PIDS%; wait"},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++run;
        const QString hexFile = path(QStringLiteral("out%1.hex").arg(run));
        const QString pids = path(QStringLiteral("pids%1").arg(run));
        const QString destination = path(QStringLiteral("firmware%1.hex").arg(run));
        std::string body = WithHex(c.body, hexFile);
        // Each body holds the mark once; without it, find would return npos and replace would
        // throw.
        body.replace(body.find("%PIDS%"), 6, Quoted(pids));
        configure(script(QStringLiteral("build%1.sh").arg(run), body), hexFile);
        choice_ = destination;
        boxes_.clear();

        buildButton()->click();
        ASSERT_TRUE(page_->Launcher().IsRunning());
        // The window goes on answering while the build runs.
        ASSERT_TRUE(shelltest::waitUntil([&] { return !ReadAll(pids).trimmed().isEmpty(); }, kBound));
        // Read while the build runs, because the launcher gives 0 once the program has ended.
        const auto shell = static_cast<pid_t>(page_->Launcher().ProcessId());
        const auto sleeper = static_cast<pid_t>(ReadAll(pids).trimmed().toInt());
        ASSERT_GT(shell, 0);
        ASSERT_GT(sleeper, 0);
        EXPECT_FALSE(buildButton()->isEnabled());
        EXPECT_TRUE(page_->CancelButton()->isEnabled());
        // Called directly, since the disabled button would not pass on a click. The call must
        // return before it asks for a file name.
        page_->BuildHexFile();
        // The requests are kept across rows, so one per row makes the count equal to run.
        EXPECT_EQ(requests_.size(), static_cast<std::size_t>(run)) << "no second build while one runs";

        page_->CancelButton()->click();
        ASSERT_TRUE(shelltest::waitUntil([this] { return !page_->Launcher().IsRunning(); }, kBound));

        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text.toStdString(), "The build was cancelled; no Hex file was saved.");
        EXPECT_FALSE(QFile::exists(destination));
        // The shell has ended by the time the launcher stops running. Its child is checked with a
        // wait, since it may take a moment longer to go.
        EXPECT_TRUE(ProcessEnded(shell));
        EXPECT_TRUE(shelltest::waitUntil([&] { return ProcessEnded(sleeper); }, kBound))
            << "its child ends too";
        EXPECT_TRUE(buildButton()->isEnabled());
    }
}

// What the program started and left running in its group is ended before the HEX file is judged,
// so nothing of the build runs on once the result shows, and nothing can change the file after.
TEST_F(BuildHexTest, WhatTheProgramLeftRunningEndsBeforeTheResultIsShown) {
    const QString notSaved = QStringLiteral("; no Hex file was saved.");
    // A child that stays deaf to SIGTERM and keeps putting a damaged HEX file in place of the good
    // one; it says when its trap is set, and the program waits for that before it exits.
    const std::string deafWriter =
        "(trap '' TERM; : > %READY%; while :; do printf ':0100000001FF\\n:00000001FF\\n' > %HEX%.new; "
        "mv -f %HEX%.new %HEX%; sleep 0.05; done) &\nwhile [ ! -e %READY% ]; do sleep 0.01; done";
    // The last row's child writes to a second file and renames it over the HEX file, so a reader
    // finds a whole file each time and not a half-written one. That keeps the expected message
    // steady: the program leaves a good file, the child replaces it during its grace, and the file
    // judged after SIGKILL has the wrong checksum FF.
    const struct {
        const char* name;
        std::string body;
        QString message;
        bool saved;
    } rows[] = {
        {"a child that ends on SIGTERM", std::string(kWriteHex) + "\nsleep 60 &", kSuccess, true},
        {"a child left by a failed build", "sleep 60 &\nexit 3",
         QStringLiteral("The build program failed with exit status 3") + notSaved, false},
        {"a child deaf to SIGTERM, rewriting the file until SIGKILL",
         std::string(kWriteHex) + "\n" + deafWriter,
         QStringLiteral("The Hex file %HEX% is not a valid Hex file (line 1: checksum error)") + notSaved,
         false},
    };
    int run = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ++run;
        const QString hexFile = path(QStringLiteral("out%1.hex").arg(run));
        const QString destination = path(QStringLiteral("firmware%1.hex").arg(run));
        std::string body = WithHex(row.body, hexFile);
        // Searches from the start each time until no mark is left, which ends because the inserted
        // path does not contain %READY%.
        for (std::size_t at; (at = body.find("%READY%")) != std::string::npos;) {
            body.replace(at, 7, Quoted(path(QStringLiteral("ready%1").arg(run))));
        }
        configure(script(QStringLiteral("build%1.sh").arg(run), body), hexFile);
        choice_ = destination;
        boxes_.clear();
        // Cleared together with the boxes, so that index 0 of both belongs to this row.
        groupAtBox_.clear();

        buildAndWait();

        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text.toStdString(),
                  QString(row.message).replace(QStringLiteral("%HEX%"), hexFile).toStdString());
        // Compared with the state recorded as the box was shown, not with the state now.
        EXPECT_EQ(groupAtBox_[0], std::vector<pid_t>{}) << "nothing of the build's group runs";
        if (row.saved) {
            // Compares with the HEX file as it is after the run, so a change made to it after
            // saving would show.
            EXPECT_EQ(ReadAll(destination), ReadAll(hexFile));
        } else {
            EXPECT_FALSE(QFile::exists(destination));
        }
    }
}

// The group's end is waited for in the event loop: while a child deaf to SIGTERM waits out its
// grace, the window answers, and a Cancel pressed then ends the run as cancelled, nothing saved.
TEST_F(BuildHexTest, TheWindowAnswersWhileWhatTheBuildLeftRunningIsEnded) {
    const QString ready = path(QStringLiteral("ready"));
    const QString hexFile = path(QStringLiteral("out.hex"));
    const QString destination = path(QStringLiteral("firmware.hex"));
    // The script leaves a valid HEX file and exits with 0, so without the cancel this run would
    // count as a success. The child creates the ready file after setting its trap, and the script
    // waits for that file; SIGTERM therefore cannot reach the child before it is deaf to it.
    configure(script(QStringLiteral("build.sh"),
                     WithHex(std::string(kWriteHex) + "\n(trap '' TERM; : > " + Quoted(ready) +
                                 "; while :; do sleep 1; done) &\nwhile [ ! -e " + Quoted(ready) +
                                 " ]; do sleep 0.01; done",
                             hexFile)),
              hexFile);
    choice_ = destination;

    buildButton()->click();
    // Kept from the start, for asking about the group after the program itself has ended.
    const auto group = page_->Launcher().GroupId();
    ASSERT_GT(group, 0);
    // The program's end is taken in the event loop, which starts ending the group there.
    ASSERT_TRUE(shelltest::waitUntil([this] { return page_->Launcher().ProcessId() == 0; }, kBound));
    ASSERT_TRUE(page_->Launcher().IsRunning()) << "the run waits for its group";
    ASSERT_FALSE(platform::liveGroupMembers(group).empty()) << "the deaf child still runs";
    EXPECT_TRUE(page_->CancelButton()->isEnabled());

    page_->CancelButton()->click();
    ASSERT_TRUE(shelltest::waitUntil([this] { return !page_->Launcher().IsRunning(); }, kBound));

    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text.toStdString(), "The build was cancelled; no Hex file was saved.");
    // The cancel also ends the deaf child before the box is shown.
    EXPECT_EQ(groupAtBox_[0], std::vector<pid_t>{}) << "nothing of the build's group runs";
    EXPECT_FALSE(QFile::exists(destination));
}

// The program has ended, with its end not yet taken by the page, when the workbench closes: what it
// left running is ended all the same, and nothing is reported.
TEST_F(BuildHexTest, ClosingTheWorkbenchEndsWhatAnEndedBuildLeftRunning) {
    const QString ready = path(QStringLiteral("ready"));
    // No HEX file is written, as this run must not get as far as judging one. As in the test
    // before, the script exits after the child has set its trap.
    configure(script(QStringLiteral("build.sh"), "(trap '' TERM; : > " + Quoted(ready) +
                                                     "; while :; do sleep 1; done) &\nwhile [ ! -e " +
                                                     Quoted(ready) + " ]; do sleep 0.01; done"),
              path(QStringLiteral("out.hex")));
    choice_ = path(QStringLiteral("firmware.hex"));

    buildButton()->click();
    const auto group = page_->Launcher().GroupId();
    ASSERT_GT(group, 0);
    // Without running the page's events, so its end stays unreported.
    const auto until = std::chrono::steady_clock::now() + kBound;
    // The program leads its group, so the group's number is also its process id. Sleeping here
    // leaves the page's events waiting, so the program stays unreaped in state Z, which
    // ProcessEnded counts as ended.
    while (!ProcessEnded(group) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(ProcessEnded(group));
    // Makes sure there is something left to end, or the checks after closing would prove nothing.
    ASSERT_FALSE(platform::liveGroupMembers(group).empty()) << "its child still runs";

    page_->DestroyWindow();

    // Checked without a wait: the group must be gone by the time DestroyWindow returns, even with
    // a child that ignores SIGTERM.
    EXPECT_FALSE(page_->Launcher().IsRunning());
    EXPECT_EQ(platform::liveGroupMembers(group), std::vector<pid_t>{});
    // Gives an outcome still in the event queue its chance to show a box, so that the empty list
    // means something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes_.empty());
}

// Here the program itself is still running when the page closes, unlike in the test before. Both
// the shell and its child have to end, and no message may follow.
TEST_F(BuildHexTest, ClosingTheWorkbenchEndsARunningBuildWithoutAMessage) {
    const QString pids = path(QStringLiteral("pids"));
    configure(script(QStringLiteral("build.sh"), "sleep 30 & echo $! > " + Quoted(pids) + "; wait"),
              path(QStringLiteral("out.hex")));
    choice_ = path(QStringLiteral("firmware.hex"));

    buildButton()->click();
    // Waits until the child has been started and its id written; closing earlier would leave no
    // child to check.
    ASSERT_TRUE(shelltest::waitUntil([&] { return !ReadAll(pids).trimmed().isEmpty(); }, kBound));
    // Both ids are taken before closing, since they are needed to check the processes afterwards.
    const auto shell = static_cast<pid_t>(page_->Launcher().ProcessId());
    const auto sleeper = static_cast<pid_t>(ReadAll(pids).trimmed().toInt());

    page_->DestroyWindow();

    EXPECT_FALSE(page_->Launcher().IsRunning());
    EXPECT_TRUE(ProcessEnded(shell));
    // The child gets time to go, as in the cancel test, while the shell must have ended when
    // DestroyWindow returns.
    EXPECT_TRUE(shelltest::waitUntil([&] { return ProcessEnded(sleeper); }, kBound));
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes_.empty()) << "an outcome on its way is dropped";
}

}  // namespace

// The KR3x05 download through the microcontroller's flash programming library, end to end against a
// test library that records its calls: the call sequence and the boxes for each answer, the wait
// before the disconnect on the virtual clock, and the safe refusals before anything is called.

#include "RecordingReporter.h"
#include "ShellTestSupport.h"

#include "core/ProfileKeys.h"
#include "tools/ToolOperation.h"
#include "tools/flows/mcuflash/McuFlashDownload.h"
#include "tools/flows/mcuflash/McuFlashLibrary.h"
#include "tools/flows/mcuflash/McuFlashSettings.h"
#include "tools/runtime/ToolRun.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <sys/stat.h>

#include <mutex>
#include <string>
#include <vector>

namespace toolstest {
namespace {

// Eleven characters, the length the flow accepts; the refusal rows below derive their bad serials
// from it.
constexpr const char* kSerial = "EC300012345";
// The blank in the name shows that the path reaches the library whole.
constexpr const char* kHexPath = "/data/firmware/kr3x05 main.hex";

// One call the test library received, at a moment of the virtual clock.
struct Call {
    std::string text;
    std::int64_t atMs;
};

// Fixture that keeps both test libraries open beside the workbench's own loading, points the
// profile at the complete one, and stamps each recorded call with the virtual clock.
class McuFlashDownloadTest : public shelltest::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
        whole_ = attach(TEST_FLASHLIB_PATH);
        partial_ = attach(TEST_FLASHLIB_PARTIAL_PATH);
        ASSERT_NE(whole_, nullptr);
        ASSERT_NE(partial_, nullptr);
        // Scripts the all-OK answers, so a test that sets none of its own starts from success.
        script(0, 0, 1, 0);
        configure(QStringLiteral(TEST_FLASHLIB_PATH), QString::fromLatin1(kSerial));
        OptionSnapshot options;
        options.firmwarePath = QString::fromUtf8(kHexPath);
        reporter_.SetOptions(options);
    }
    void TearDown() override {
        for (void* library : {whole_, partial_}) {
            // TearDown also runs when SetUp stopped at an assertion, so either handle may still be
            // null.
            if (library != nullptr) {
                // The recorder is taken out before the handle is closed: were the library still
                // held elsewhere, it would keep a pointer to a fixture that is about to be
                // destroyed.
                setRecorder(library, nullptr, nullptr);
                dlclose(library);
            }
        }
        ShellTest::TearDown();
    }

    // The test's own hold on a test library (kept while the workbench loads and unloads it): its
    // recorder and scripted answers.
    void* attach(const char* path) {
        // Opening a file that is already loaded gives the same library with one more reference.
        // The recorder and answers set through this handle therefore apply to the workbench's
        // calls, and outlast its unloading. RTLD_LOCAL keeps the equal names in the two libraries
        // from resolving into each other.
        void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(library, nullptr) << dlerror();
        if (library != nullptr) {
            setRecorder(library, &McuFlashDownloadTest::record, this);
        }
        return library;
    }
    static void setRecorder(void* library, void (*recorder)(void*, const char*), void* context) {
        // dlsym gives an untyped address, so the type written here must be kept equal to the
        // parameters of testflash_set_recorder by hand.
        auto set = reinterpret_cast<void (*)(void (*)(void*, const char*), void*)>(
            dlsym(library, "testflash_set_recorder"));
        ASSERT_NE(set, nullptr);
        set(recorder, context);
    }
    // Static because the library takes a plain function pointer; the context brings back the
    // fixture that attach passed in.
    static void record(void* context, const char* call) {
        auto* self = static_cast<McuFlashDownloadTest*>(context);
        std::lock_guard lock(self->mutex_);
        // Copies the text, which is valid only during the callback, and notes the virtual time,
        // from which the wait before the disconnect is checked.
        self->calls_.push_back({call, self->clock_.nowMs()});
    }
    void script(int erase, int connect, int connected, int download) {
        // Only the complete library is scripted; the partial one keeps its initial answers, as
        // none of its functions should be called.
        auto set = reinterpret_cast<void (*)(int, int, int, int)>(dlsym(whole_, "testflash_script"));
        ASSERT_NE(set, nullptr);
        set(erase, connect, connected, download);
    }
    static void configure(const QString& library, const QString& serial) {
        // Writes the profile of this organization and application, where the next run looks up the
        // library and serial.
        QSettings profile(QLatin1String(kProfileOrganization), QCoreApplication::applicationName());
        profile.setValue(QLatin1String(mcuflash::kLibraryKey), library);
        profile.setValue(QLatin1String(mcuflash::kAdapterSerialKey), serial);
    }

    void run() {
        // The image stays empty: what is downloaded is the file named in the options, whose path
        // is handed to the library.
        ImageBuffer image;
        RunFlow(McuFlashFlows().front(), image, nullptr, false, reporter_, {});
    }
    std::vector<std::string> callTexts() {
        std::lock_guard lock(mutex_);
        std::vector<std::string> texts;
        for (const Call& c : calls_) {
            texts.push_back(c.text);
        }
        return texts;
    }

    void* whole_ = nullptr;
    void* partial_ = nullptr;
    RecordingReporter reporter_;
    QTemporaryDir folder_;
    std::mutex mutex_;
    std::vector<Call> calls_;
};

// The expected calls, spelled exactly as the test library writes them, for example
// erase("EC300012345",1,1). A changed argument in the flow shows up as a different text.
const std::string kErase = std::string("erase(\"") + kSerial + "\",1,1)";
const std::string kConnect = std::string("connect(\"") + kSerial + "\",1,1,1)";
const std::string kConnected = "connected()";
const std::string kDownload = std::string("download(\"") + kHexPath + "\",0,0,0,-1,0,0)";
const std::string kDisconnect = "disconnect()";

TEST(McuFlashFlows, TheKR3x05DownloadRunsOffTheLink) {
    ASSERT_EQ(McuFlashFlows().size(), 1u);
    EXPECT_EQ(McuFlashFlows().front().code, TOOL_OP_KR3x05_DOWNLOAD);
    EXPECT_FALSE(McuFlashFlows().front().usesLink) << "the board and the protocol object are not touched";
}

// Each answer of the library: the calls made, in order, with the arguments the flow passes; the box; the
// 500 ms wait and the disconnect after every try.
TEST_F(McuFlashDownloadTest, TheCallsAndTheBoxForEachAnswerOfTheLibrary) {
    const struct {
        const char* name;
        // For erase, connect and download only a negative answer is a failure, so 3, 1 and 7 pass
        // in the last row. For connected only 0 means no, so -1 counts as connected there.
        int erase, connect, connected, download;
        // A failed step skips the steps after it but not the disconnect, which ends every row,
        // even when the connect was never reached.
        std::vector<std::string> calls;
        std::string box;
        QMessageBox::Icon icon;
    } rows[] = {
        {"erase fails",
         -1,
         0,
         1,
         0,
         {kErase, kDisconnect},
         "Erase code space failed!",
         QMessageBox::Critical},
        {"connect fails",
         0,
         -2,
         1,
         0,
         {kErase, kConnect, kDisconnect},
         "Connect device failed!",
         QMessageBox::Critical},
        {"not connected",
         0,
         0,
         0,
         0,
         {kErase, kConnect, kConnected, kDisconnect},
         "Device is not connected, firmware not downloaded!",
         QMessageBox::Warning},
        {"download fails",
         0,
         0,
         1,
         -5,
         {kErase, kConnect, kConnected, kDownload, kDisconnect},
         "Download firmware failed!",
         QMessageBox::Critical},
        {"all OK",
         0,
         0,
         1,
         0,
         {kErase, kConnect, kConnected, kDownload, kDisconnect},
         "Download firmware Success!",
         QMessageBox::NoIcon},
        {"positive answers are no failure",
         3,
         1,
         -1,
         7,
         {kErase, kConnect, kConnected, kDownload, kDisconnect},
         "Download firmware Success!",
         QMessageBox::NoIcon},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        reporter_.Clear();
        // All rows share one fixture, so boxes, calls and delays are cleared before each.
        calls_.clear();
        clock_.clearDelays();
        script(row.erase, row.connect, row.connected, row.download);
        const std::int64_t start = clock_.nowMs();
        run();

        EXPECT_EQ(callTexts(), row.calls);
        const std::vector<FlowBox> boxes = reporter_.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.toStdString(), row.box);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Auto configure"));
        EXPECT_EQ(boxes[0].icon, row.icon);
        EXPECT_EQ(boxes[0].buttons, QMessageBox::Ok);
        // Exactly one wait per run, whichever step ended it.
        EXPECT_EQ(clock_.delays(), std::vector<std::int64_t>{500});
        ASSERT_FALSE(calls_.empty());
        // Virtual time moves with the waits and not with real time, so the exact moment can be
        // compared.
        EXPECT_EQ(calls_.back().atMs, start + 500) << "the disconnect comes 500 ms after the last call";
        // The call just before the disconnect still carries the starting time, which places the
        // whole wait between the two.
        EXPECT_EQ(calls_[calls_.size() - 2].atMs, start);
    }
}

// Whatever keeps the library from being used is said once, and nothing of it is called, nor waited.
TEST_F(McuFlashDownloadTest, NothingIsCalledWithoutAUsableLibraryAndSerial) {
    // Opening a FIFO for reading normally blocks until a writer comes, so a loader that opened
    // this path before checking its kind could hang the run.
    const QString fifo = folder_.filePath(QStringLiteral("library-fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString text = folder_.filePath(QStringLiteral("libtext.so"));
    {
        // The inner scope closes the file, so its text is on disk before the loader meets it.
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a library\n");
    }
    const QString link = folder_.filePath(QStringLiteral("libfifo-link.so"));
    // Looking only at the link itself would not show the FIFO behind it; the check has to follow
    // the link.
    ASSERT_TRUE(QFile::link(fifo, link));
    // Leads to the complete library that loads elsewhere, so the relative form is the only reason
    // for a refusal.
    const QString relative = QDir::current().relativeFilePath(QStringLiteral(TEST_FLASHLIB_PATH));
    const QString serial = QString::fromLatin1(kSerial);

    const struct {
        const char* name;
        QString library;
        QString serial;
        // Only the beginning is compared, because the rest of the message may differ with the
        // cause and the system.
        const char* boxStart;
    } rows[] = {
        {"no library configured", QString(), serial,
         "No flash programming library is configured: set \"McuFlash/Library\""},
        {"a relative path", relative, serial, "The flash programming library could not be loaded: "},
        {"a folder", folder_.path(), serial, "The flash programming library could not be loaded: "},
        {"a FIFO", fifo, serial, "The flash programming library could not be loaded: "},
        {"a link to a FIFO", link, serial, "The flash programming library could not be loaded: "},
        {"a missing file", folder_.filePath(QStringLiteral("libnone.so")), serial,
         "The flash programming library could not be loaded: "},
        {"a file that is no library", text, serial, "The flash programming library could not be loaded: "},
        {"a library without the disconnect", QStringLiteral(TEST_FLASHLIB_PARTIAL_PATH), serial,
         "The flash programming library could not be loaded: "},
        {"no serial", QStringLiteral(TEST_FLASHLIB_PATH), QString(), "The debug adapter's serial number"},
        {"a serial of 10", QStringLiteral(TEST_FLASHLIB_PATH), serial.left(10),
         "The debug adapter's serial number"},
        {"a serial of 12", QStringLiteral(TEST_FLASHLIB_PATH), serial + QLatin1Char('0'),
         "The debug adapter's serial number"},
        {"a serial with a blank", QStringLiteral(TEST_FLASHLIB_PATH), QStringLiteral("EC30001 345"),
         "The debug adapter's serial number"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        reporter_.Clear();
        calls_.clear();
        clock_.clearDelays();
        // Each row spoils one setting and keeps the other good, so the box can be traced to it.
        // The serials go wrong by length, 10 and 12 against 11, or by a blank at the full length
        // of 11.
        configure(row.library, row.serial);
        run();
        // Both libraries report to this fixture, so a call into the partial one would be seen here
        // as well.
        EXPECT_TRUE(callTexts().empty());
        // The 500 ms wait belongs to a run that called the library; a refusal comes without it.
        EXPECT_TRUE(clock_.delays().empty());
        const std::vector<FlowBox> boxes = reporter_.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.startsWith(QString::fromUtf8(row.boxStart))) << boxes[0].text.toStdString();
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Auto configure"));
        EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    }
}

// The library a symbolic link names is the one checked and loaded.
TEST_F(McuFlashDownloadTest, ALinkToTheLibraryLoadsTheFileItNames) {
    const QString link = folder_.filePath(QStringLiteral("libadapter.so"));
    ASSERT_TRUE(QFile::link(QStringLiteral(TEST_FLASHLIB_PATH), link));
    // Loaded directly, without a flow, because the path actually used can be read only from the
    // library object.
    const McuFlashLibrary::Loaded loaded = McuFlashLibrary::Load(link);
    ASSERT_TRUE(loaded.library) << loaded.error.toStdString();
    // canonicalFilePath resolves links, so the library must report the file behind the link and
    // not the link's own path in the temporary folder.
    EXPECT_EQ(loaded.library->FilePath(), QFileInfo(QStringLiteral(TEST_FLASHLIB_PATH)).canonicalFilePath());
}

}  // namespace
}  // namespace toolstest

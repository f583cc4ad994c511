// Questions of worker threads for the operator: message boxes and file dialogs shown on the GUI
// thread while the worker waits, withdrawn when the worker is told to stop; and the replaceable
// file-dialog chooser with the real dialog's settings.

#include "ShellTestSupport.h"

#include "shell/CrossThreadAsk.h"
#include "shell/EndDialogOnStop.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <future>
#include <thread>

using namespace std::chrono_literals;

namespace shelltest {
namespace {

// No visible box or dialog is left on screen.
bool noDialogOnShow() {
    // A dialog given a parent is still a window of its own, so topLevelWidgets() lists it too.
    // Hidden ones do not count: a dialog that has been closed but not yet deleted passes.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() &&
            (qobject_cast<QMessageBox*>(w) != nullptr || qobject_cast<QFileDialog*>(w) != nullptr)) {
            return false;
        }
    }
    return true;
}

// Both hooks are process-wide, and the lambdas the tests install capture locals by reference.
// Clearing them after each body keeps a later test from calling into a dead stack frame. A test
// that installs no hook gets the real Qt box or dialog.
class CrossThreadAsk : public ::testing::Test {
protected:
    void TearDown() override {
        SetMessageBoxHandler({});
        SetFileDialogChooser({});
    }
};

TEST_F(CrossThreadAsk, AWorkersBoxIsAnsweredOnTheGuiThread) {
    QWidget page;
    // Written by the handler and read by the test body. They need no lock because the handler is
    // expected to run on this same thread, inside waitUntil; the EXPECT_EQ on askedOn below checks
    // just that.
    QThread* askedOn = nullptr;
    MessageBoxRequest seen;
    SetMessageBoxHandler([&](const MessageBoxRequest& r) {
        askedOn = QThread::currentThread();
        seen = r;
        return QMessageBox::Yes;
    });
    std::promise<QMessageBox::StandardButton> answer;
    // Declared after everything it refers to, so it is destroyed first. If the ASSERT below
    // returns early, the jthread requests a stop and joins while the page, the promise and the
    // handler's captures are still alive.
    std::jthread worker([&](std::stop_token stop) {
        answer.set_value(AskMessageBox(&page,
                                       {&page,
                                        QStringLiteral("Read flash complete, do you want to save data?"),
                                        QStringLiteral("Tools"),
                                        QMessageBox::Question,
                                        QMessageBox::Yes | QMessageBox::No,
                                        {}},
                                       stop));
    });
    auto future = answer.get_future();
    // The future is polled with a zero wait instead of a blocking get(). This thread has to answer
    // the box, so blocking here would leave worker and GUI thread waiting for each other.
    ASSERT_TRUE(waitUntil([&] { return future.wait_for(0s) == std::future_status::ready; }));
    EXPECT_EQ(future.get(), QMessageBox::Yes);
    EXPECT_EQ(askedOn, QThread::currentThread());
    EXPECT_EQ(seen.parent, &page);
    EXPECT_EQ(seen.text, QStringLiteral("Read flash complete, do you want to save data?"));
    EXPECT_EQ(seen.caption, QStringLiteral("Tools"));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
}

// Both hooks add to one counter, so a single 0 at the end covers the message box and the file
// dialog.
TEST_F(CrossThreadAsk, AQuestionWithdrawnBeforeTheGuiThreadGotToItIsNeverShown) {
    QWidget page;
    int shown = 0;
    SetMessageBoxHandler([&](const MessageBoxRequest&) {
        ++shown;
        return QMessageBox::Ok;
    });
    SetFileDialogChooser([&](const FileDialogRequest&) {
        ++shown;
        return std::optional<QString>(QStringLiteral("/tmp/x.bin"));
    });
    std::promise<void> asked;
    std::jthread worker([&](std::stop_token stop) {
        // This thread handles no events meanwhile, as when the GUI thread is busy elsewhere.
        EXPECT_EQ(
            AskMessageBox(&page, {&page, QStringLiteral("?"), {}, QMessageBox::NoIcon, QMessageBox::Ok, {}},
                          stop),
            QMessageBox::NoButton);
        EXPECT_EQ(AskFileDialog(&page, {}, stop), std::nullopt);
        asked.set_value();
    });
    // The stop may arrive before the first question, or while the worker waits for its answer. The
    // outcome must be the same either way: NoButton, then an empty optional from the second
    // question, which runs with the stop already requested.
    worker.request_stop();
    ASSERT_EQ(asked.get_future().wait_for(5s), std::future_status::ready);
    // Joined before the events are handled, so that whatever the worker posted is already in the
    // queue. processEvents() then gives leftovers of the withdrawn questions their chance to run,
    // and shown must still be 0.
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 0);
}

// No hook is installed here, so real windows open. Each runs a nested event loop on this thread
// inside waitUntil, and only the stop can end it, since nobody presses a button.
TEST_F(CrossThreadAsk, StoppingTheWorkerClosesItsBoxOrDialogOnShow) {
    // The two questions report a missing answer differently, NoButton for the box and an empty
    // optional for the dialog. Each ask function turns its own form into the same bool.
    const struct {
        const char* name;
        std::function<bool(QWidget* page, std::stop_token stop)> ask;  // true: no answer came
    } cases[] = {
        {"message box",
         [](QWidget* page, std::stop_token stop) {
             return AskMessageBox(page,
                                  {page,
                                   QStringLiteral("Sending data..."),
                                   QStringLiteral("Tools"),
                                   QMessageBox::Information,
                                   QMessageBox::Ok,
                                   {}},
                                  stop) == QMessageBox::NoButton;
         }},
        {"file dialog",
         [](QWidget* page, std::stop_token stop) {
             return !AskFileDialog(
                         page, {.parent = page, .filter = QStringLiteral("bin files (*.bin)|*.bin||")}, stop)
                         .has_value();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget page;
        // Atomic because the worker writes them while this thread polls. noAnswer is stored before
        // back, so once back reads true, noAnswer holds its final value.
        std::atomic<bool> back{false};
        std::atomic<bool> noAnswer{false};
        std::jthread worker([&](std::stop_token stop) {
            noAnswer = c.ask(&page, stop);
            back = true;
        });
        // Once the dialog is up (the GUI thread is inside its modal loop), the worker is stopped.
        bool sawDialog = false;
        QTimer poll;
        // The timer keeps firing inside the dialog's nested loop, which is the only place where
        // this test can act while the dialog is open.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The flag limits the stop to one request. It also proves that a dialog really was on
            // screen: a question withdrawn before it was shown would give the same missing answer
            // and test nothing new.
            if (!sawDialog && QApplication::activeModalWidget() != nullptr) {
                sawDialog = true;
                worker.request_stop();
            }
        });
        poll.start(5);
        // Both conditions are needed. The worker can return as soon as it is stopped, while the
        // GUI thread may still have to close the dialog.
        ASSERT_TRUE(waitUntil([&] { return back.load() && noDialogOnShow(); }));
        EXPECT_TRUE(sawDialog);
        EXPECT_TRUE(noAnswer.load());
    }
}

// The hardest order of events: the page is destroyed from within the nested loop of the box that
// its own worker asked for. The worker has to get away without the GUI thread handling an event,
// and the box has to go as well.
TEST_F(CrossThreadAsk, APageClosedWhileItsWorkersBoxIsOpenJoinsTheWorkerAndLeavesNoBox) {
    // A page that stops and joins its worker when it goes, as every page does.
    struct Page : QWidget {
        std::jthread worker;
        std::atomic<bool> workerEnded{false};
        ~Page() override {
            // The stop must come before the join. The GUI thread is blocked in join() and cannot
            // answer the box, so without the stop the worker would wait for an answer that never
            // comes.
            worker.request_stop();
            worker.join();
        }
    };
    auto* page = new Page;
    page->worker = std::jthread([page](std::stop_token stop) {
        AskMessageBox(page,
                      {page,
                       QStringLiteral("Erase flash?"),
                       QStringLiteral("Tools"),
                       QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No,
                       {}},
                      stop);
        // Writing to the page is still valid here, although its destructor may already be running:
        // the members live until the destructor body, with its join, has finished.
        page->workerEnded = true;
    });
    QTimer poll;
    bool closed = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // closed is set before the delete, so that no later tick can delete the page a second
        // time. The test's own locals, not the page's, carry the result, because the page is gone
        // by then.
        if (!closed && QApplication::activeModalWidget() != nullptr) {
            closed = true;
            delete page;
        }
    });
    poll.start(5);
    ASSERT_TRUE(waitUntil([&] { return closed && noDialogOnShow(); }));
}

TEST_F(CrossThreadAsk, OnTheGuiThreadItselfTheQuestionIsAskedAtOnce) {
    QWidget page;
    SetMessageBoxHandler([](const MessageBoxRequest&) { return QMessageBox::No; });
    // The default stop token can never be stopped, and the caller is the thread that shows the
    // box. A question posted to this thread and then waited for would hang, so the handler has to
    // be called directly.
    EXPECT_EQ(
        AskMessageBox(&page, {&page, QStringLiteral("?"), {}, QMessageBox::NoIcon, QMessageBox::No, {}}, {}),
        QMessageBox::No);
}

// Covers both orders of stop and exec(). With the early stop the ender is built on a token that is
// already stopped, while the dialog is not running yet; exec() must still come back with the
// ender's result.
TEST(EndDialogOnStop, AStopFromEitherThreadEndsTheRunningDialogWithItsResult) {
    const struct {
        const char* name;
        bool fromWorker;  // requested on another thread once the dialog runs; else before it runs
    } cases[] = {
        {"requested on a worker while the dialog runs", true},
        {"requested on the GUI thread before the dialog runs", false},
    };
    // Unlike 0 and 1, the results of a rejected and an accepted dialog, 42 can only come from the
    // ender.
    constexpr int kEnded = 42;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog dialog;
        std::stop_source stop;
        if (!c.fromWorker) {
            stop.request_stop();
        }
        // The order of declarations matters. The ender goes before the dialog and the stop source
        // it was given, and the worker declared below it is joined before the ender goes.
        const EndDialogOnStop ender(stop.get_token(), &dialog, kEnded);
        std::jthread worker;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // joinable() is false until the thread has been started and stays true until it is
            // joined, so later ticks do not start a second one. The check for the modal widget
            // makes sure that exec() is already running.
            if (c.fromWorker && !worker.joinable() && QApplication::activeModalWidget() == &dialog) {
                worker = std::jthread([&stop] { stop.request_stop(); });
            }
        });
        poll.start(5);
        // Bounds the test should the ending never come: a rejected dialog answers 0.
        QTimer::singleShot(5s, &dialog, &QDialog::reject);
        EXPECT_EQ(dialog.exec(), kEnded);
    }
}

TEST(EndDialogOnStop, AnEndingStillOnItsWayWhenTheEnderGoesIsDropped) {
    QDialog dialog;
    // show() rather than exec(): no event loop runs, so an ending posted by the worker stays
    // queued until processEvents() below.
    dialog.show();
    std::stop_source stop;
    {
        const EndDialogOnStop ender(stop.get_token(), &dialog, 42);
        // Posted from the worker; this thread handles no events before the ender goes.
        std::jthread([&stop] { stop.request_stop(); }).join();
    }
    // The ender is gone by now. If its queued ending still ran, it would close the dialog and set
    // the result to 42; instead the dialog stays visible with the initial result 0.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
}

TEST(FileDialog, TheChooserAnswersInPlaceOfTheDialog) {
    FileDialogRequest seen;
    // The setter returns the chooser it replaces. Here that must be empty; the call at the end
    // must return this lambda, and it also removes it before seen goes out of scope.
    const FileDialogChooser before = SetFileDialogChooser([&](const FileDialogRequest& r) {
        seen = r;
        return std::optional<QString>(QStringLiteral("/data/settings.dat"));
    });
    EXPECT_FALSE(before);
    const FileDialogRequest request{.kind = FileDialogRequest::Kind::Save,
                                    .caption = QStringLiteral("Save"),
                                    .filter = QStringLiteral("dat files (*.dat)|*.dat||"),
                                    .defaultExtension = QStringLiteral("dat"),
                                    .initialName = QStringLiteral("Conf.dat"),
                                    .overwritePrompt = true};
    EXPECT_EQ(ShowFileDialog(request), QStringLiteral("/data/settings.dat"));
    EXPECT_EQ(seen.kind, FileDialogRequest::Kind::Save);
    EXPECT_EQ(seen.filter, QStringLiteral("dat files (*.dat)|*.dat||"));
    EXPECT_EQ(seen.defaultExtension, QStringLiteral("dat"));
    EXPECT_EQ(seen.initialName, QStringLiteral("Conf.dat"));
    EXPECT_TRUE(seen.overwritePrompt);
    EXPECT_TRUE(SetFileDialogChooser({}));
}

TEST(FileDialog, NameFiltersKeepTheTextsAndMatchTheirPatternsInEitherCase) {
    const struct {
        const char* filter;
        QStringList expected;
    } cases[] = {
        {"dat files (*.dat)|*.dat||", {"dat files (*.dat) (*.dat *.DAT)"}},
        {"Hex File(*.hex)|*.hex|Bin File(*.bin)|*.bin||",
         {"Hex File(*.hex) (*.hex *.HEX)", "Bin File(*.bin) (*.bin *.BIN)"}},
        {"Firmware  Files |*.hex;*.BIN|", {"Firmware  Files  (*.hex *.HEX *.BIN *.bin)"}},
        {"All Files (*.*)|*.*||", {"All Files (*.*) (*.*)"}},
        {"", {}},
        {"text without patterns", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(FileDialogNameFilters(QString::fromLatin1(c.filter)), c.expected);
    }
}

TEST(FileDialog, TheRealDialogTakesTheRequestsSettingsAndCanBeCancelled) {
    const struct {
        const char* name;
        FileDialogRequest request;
        QFileDialog::AcceptMode mode;
        QFileDialog::FileMode fileMode;
        bool confirmOverwrite;
    } cases[] = {
        {"save",
         {.kind = FileDialogRequest::Kind::Save,
          .filter = QStringLiteral("dat files (*.dat)|*.dat||"),
          .defaultExtension = QStringLiteral("dat"),
          .initialName = QStringLiteral("Conf.dat")},
         QFileDialog::AcceptSave,
         QFileDialog::AnyFile,
         true},
        {"save without the overwrite prompt",
         {.kind = FileDialogRequest::Kind::Save, .overwritePrompt = false},
         QFileDialog::AcceptSave,
         QFileDialog::AnyFile,
         false},
        {"open an existing file",
         {.kind = FileDialogRequest::Kind::Open,
          .filter = QStringLiteral("dat files (*.dat)|*.dat||"),
          .defaultExtension = QStringLiteral("dat"),
          .fileMustExist = true},
         QFileDialog::AcceptOpen,
         QFileDialog::ExistingFile,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget page;
        FileDialogRequest request = c.request;
        request.parent = &page;
        // Starts with a value, so that the empty optional expected below must have come from
        // ShowFileDialog and not from the initialisation.
        std::optional<QString> chosen = QStringLiteral("not asked");
        QFileDialog* dialog = nullptr;
        QFileDialog::AcceptMode mode{};
        QFileDialog::FileMode fileMode{};
        QString suffix;
        QStringList filters;
        bool confirm = false;
        // A zero timer fires once events are handled, which first happens in the dialog's own
        // loop. The settings are copied out there because the dialog may no longer exist after
        // ShowFileDialog returns. reject() then plays the operator's cancel.
        QTimer::singleShot(0, [&] {
            dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog != nullptr) {
                mode = dialog->acceptMode();
                fileMode = dialog->fileMode();
                suffix = dialog->defaultSuffix();
                filters = dialog->nameFilters();
                confirm = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
                dialog->reject();
            }
        });
        chosen = ShowFileDialog(request);
        // The pointer may be stale by now, so it is only compared with null, never followed.
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(chosen, std::nullopt) << "cancelled";
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(fileMode, c.fileMode);
        EXPECT_EQ(suffix, c.request.defaultExtension);
        // Without a filter in the request, the dialog is left with Qt's own default entry.
        EXPECT_EQ(filters, c.request.filter.isEmpty() ? QStringList{QStringLiteral("All Files (*)")}
                                                      : FileDialogNameFilters(c.request.filter));
        EXPECT_EQ(confirm, c.confirmOverwrite);
        EXPECT_TRUE(noDialogOnShow());
    }
}

}  // namespace
}  // namespace shelltest

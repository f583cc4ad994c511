// The reference of bench_start_and_close: a minimal Qt Widgets program that shows one window and
// says so on standard error as the workbench does: "main window shown" once the window's first
// frame is painted (its first expose paints it before it returns). It ends cleanly on SIGTERM
// through the same self-pipe as the workbench's.

#include <QApplication>
#include <QLabel>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <fcntl.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>

namespace {

int g_pipe[2] = {-1, -1};

extern "C" void onTerm(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
}

// Tells of the first frame once the expose that paints it has been handled; it watches the whole
// application, as the workbench's window does.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_seen && event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            m_seen = true;
            QTimer::singleShot(0, this, [] {
                std::fprintf(stderr, "main window shown\n");
                std::fflush(stderr);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return 1;
    }
    QSocketNotifier notifier(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action {};
    action.sa_handler = onTerm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);

    QLabel window(QStringLiteral("Tactilab"));
    window.resize(1032, 660);
    const FirstFrameWatch watch;
    window.showMaximized();
    return app.exec();
}

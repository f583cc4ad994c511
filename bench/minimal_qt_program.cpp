// The reference of bench_start_and_close: a minimal Qt Widgets program that shows one window,
// says so on standard error as the workbench does ("main window up"), and ends cleanly on SIGTERM
// through the same self-pipe as the workbench's.

#include <QApplication>
#include <QLabel>
#include <QSocketNotifier>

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
    window.showMaximized();
    std::fprintf(stderr, "main window up\n");
    std::fflush(stderr);
    return app.exec();
}

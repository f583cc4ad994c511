#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a call on the GUI thread, so a logout, Ctrl-C or the
// closing of the terminal it was started from ends the workbench the way its close box does (a
// hang-up that was ignored when it started, as under nohup, stays ignored). The signal handler only writes to
// a pipe; the call runs from the event loop. One instance at a time; the earlier dispositions come back when
// it goes.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    void OnReadable();

    std::function<void(int)> m_onSignal;
    std::unique_ptr<QSocketNotifier> m_pNotifier;
    bool m_bInstalled = false;
};

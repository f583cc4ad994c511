#pragma once

#include "fwbuild/tri/TriConversionRun.h"
#include "fwbuild/tri/TriPageRules.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

// The converter page without its widgets: the source and output dialogs, the checks before a
// conversion starts, the worker that converts, its progress and its end. The page shows the state
// (Start button text, output path, progress) and passes on its controls' values; tests drive it
// directly, with the shell's message and file dialogs answered by their handlers.
//
// One conversion at a time, on a worker thread of its own. The worker never waits for the GUI
// thread: its progress and end are posted, so Stop and destruction, which wait for it, return as
// soon as the conversion sees the stop (before its next byte group or piece of a template).

// The page's controls as a conversion starts.
struct TriStartChoices {
    QString sourcePath;     // source path edit
    int chipIndex = 0;      // chip list's selection
    bool write = true;      // "Write" checked ("Read" otherwise)
    bool bootLoad = false;  // "BootLoad" checked
};

struct TriConverterSetup {
    // The folder of the chips' template folders; empty: res/TRI under the start folder, looked up
    // at each Start.
    std::filesystem::path templateFolder;
    // Empty: ConvertTri.
    TriConvertRoutine convert;
};

class TriConverter : public QObject {
    Q_OBJECT
public:
    explicit TriConverter(TriConverterSetup setup = {}, QObject* parent = nullptr);
    // Stops a conversion under way and waits for its worker.
    ~TriConverter() override;

    // The window the dialogs and message boxes belong to.
    void SetDialogParent(QWidget* parent) { m_dialogParent = parent; }

    // "...": the source file the operator chose; nothing when cancelled.
    std::optional<QString> Browse();

    // The Start button, clicked while it reads buttonText: any text but exactly "Start" stops the
    // conversion under way; "Start" checks the source and the output and starts one.
    void OnStartStop(const QString& buttonText, const TriStartChoices& choices);

    // The operator's Stop: stops a conversion under way and waits for its worker. When the worker
    // had not yet put the new file in place, nothing more is written, the output file stays as it
    // was before the conversion and no message follows. When it already had (the stop came after
    // the last byte group), or the conversion had already ended, its message shows as at its end.
    void Stop();
    // The page's close: stops a conversion under way and waits for its worker, without a message.
    void Close();

    // What the page shows.
    const QString& StartCaption() const { return m_caption; }
    const QString& OutputText() const { return m_outputText; }
    bool ProgressShown() const { return m_progressShown; }
    std::uint32_t ProgressTotal() const { return m_progressTotal; }
    std::uint32_t ProgressDone() const { return m_progressDone; }

    // The image of the last conversion started (its length 0 after a refused image) and the
    // output path last chosen.
    std::uint32_t ImageLength() const { return static_cast<std::uint32_t>(m_image.size()); }
    const std::vector<std::uint8_t>& Image() const { return m_image; }
    const QString& OutPath() const { return m_outPath; }

    // A worker exists (from Start until its end has been taken or it was stopped).
    bool Converting() const { return m_worker.joinable(); }

signals:
    // The shown state changed.
    void Changed();

private:
    struct Run;

    void StartConversion(const TriStartChoices& choices);
    void Begin(TriJob job, std::vector<std::uint8_t> image, std::unique_ptr<FileSink> file);
    // The message, if any, while the progress stands where the conversion left it; then back to
    // idle: the bar hidden, the caption "Start". The converter may be gone once the box has closed.
    void EndAttempt(std::optional<tripage::PageMessage> message);
    // The end of a run whose worker has been joined: its progress as it ended, then EndAttempt.
    void EndRun(const std::shared_ptr<Run>& run);
    void OnProgressPosted(const std::shared_ptr<Run>& run);
    void OnRunEnded(const std::shared_ptr<Run>& run);
    void JoinWorker();
    void SetCaption(const char* caption);

    TriConverterSetup m_setup;
    QPointer<QWidget> m_dialogParent;

    QString m_caption;
    QString m_outputText;
    bool m_progressShown = false;
    std::uint32_t m_progressTotal = 0;
    std::uint32_t m_progressDone = 0;

    std::vector<std::uint8_t> m_image;
    QString m_outPath;

    std::shared_ptr<Run> m_run;  // the run under way, shared with its worker
    std::jthread m_worker;
};

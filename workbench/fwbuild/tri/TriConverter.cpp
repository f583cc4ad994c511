#include "fwbuild/tri/TriConverter.h"

#include "fwbuild/tri/TriSourceImage.h"
#include "fwbuild/vectors/TriTemplates.h"
#include "shell/AppPaths.h"
#include "shell/CrossThreadSend.h"
#include "shell/FileDialog.h"
#include "shell/MessageBox.h"

#include <QFile>

#include <atomic>
#include <utility>

using namespace tripage;

// What a run shares with its worker. The worker writes the end before posting it; the GUI thread
// reads it only after joining the worker.
struct TriConverter::Run {
    std::vector<std::uint8_t> image;
    std::atomic<std::uint32_t> done{0};
    std::atomic<std::uint32_t> total{0};
    // A progress call is on its way to the GUI thread: the worker posts no other meanwhile, so a
    // fast conversion never floods the event queue; the call shows the latest numbers.
    std::atomic<bool> progressPosted{false};
    std::optional<PageMessage> end;
};

TriConverter::TriConverter(TriConverterSetup setup, QObject* parent)
    : QObject(parent), m_setup(std::move(setup)), m_caption(QString::fromLatin1(kStartCaption)) {
    if (!m_setup.convert) {
        m_setup.convert = DefaultTriConvert();
    }
}

TriConverter::~TriConverter() {
    // Before the QObject goes: calls the worker posted are dropped with it, unrun.
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
}

std::optional<QString> TriConverter::Browse() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.parent = m_dialogParent;
    request.filter = QString::fromLatin1(kSourceFilter);
    request.defaultExtension = QString::fromLatin1(kSourceExtension);
    request.overwritePrompt = false;
    return ShowFileDialog(request);
}

void TriConverter::SetCaption(const char* caption) {
    m_caption = QString::fromLatin1(caption);
    emit Changed();
}

void TriConverter::JoinWorker() {
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_run.reset();
}

void TriConverter::Stop() {
    const std::shared_ptr<Run> run = m_run;
    if (m_worker.joinable()) {
        m_worker.request_stop();
    }
    JoinWorker();
    // The worker decided before it saw the stop: the file was put in place (or the conversion had
    // failed) and the operator must learn it, or believe the old file intact.
    EndRun(run);
}

void TriConverter::Close() {
    if (m_worker.joinable()) {
        m_worker.request_stop();
    }
    JoinWorker();
    m_progressShown = false;
    SetCaption(kStartCaption);
}

void TriConverter::OnStartStop(const QString& buttonText, const TriStartChoices& choices) {
    if (buttonText != QLatin1String(kStartCaption)) {
        Stop();
        return;
    }
    // A worker whose end is still on its way has finished its work; it is joined before another
    // starts, so two never overlap.
    JoinWorker();
    StartConversion(choices);
}

void TriConverter::EndAttempt(std::optional<PageMessage> message) {
    if (message) {
        const QPointer<TriConverter> alive(this);
        ShowMessageBox(m_dialogParent, message->text, message->caption, message->icon);
        if (!alive) {
            return;
        }
    }
    m_progressShown = false;
    SetCaption(kStartCaption);
}

void TriConverter::EndRun(const std::shared_ptr<Run>& run) {
    const std::optional<PageMessage> end = run ? run->end : std::nullopt;
    if (end && run->total.load(std::memory_order_relaxed) > 0) {
        // Where the last byte group left the bar, its end for a completed conversion, even when
        // the last progress call never reached this thread.
        m_progressShown = true;
        m_progressTotal = run->total.load(std::memory_order_relaxed);
        m_progressDone = run->done.load(std::memory_order_relaxed);
        emit Changed();
    }
    EndAttempt(end);
}

void TriConverter::StartConversion(const TriStartChoices& choices) {
    SetCaption(kStopCaption);
    if (choices.sourcePath.isEmpty()) {
        EndAttempt(MessageFor(PageFailure::NoSource));
        return;
    }
    const bool hex = IsHexSourceName(choices.sourcePath);
    std::optional<std::vector<std::uint8_t>> hexImage;
    if (hex) {
        hexImage = ConvertTriHexSource(choices.sourcePath);
        if (!hexImage) {
            EndAttempt(MessageFor(PageFailure::HexFailed));
            return;
        }
    }

    m_outputText.clear();
    emit Changed();
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.parent = m_dialogParent;
    request.filter = QString::fromLatin1(kOutputFilter);
    request.defaultExtension = QString::fromLatin1(kOutputExtension);
    request.overwritePrompt = true;
    const QPointer<TriConverter> alive(this);
    const std::optional<QString> chosen = ShowFileDialog(request);
    if (!alive) {
        return;
    }
    if (!chosen) {
        EndAttempt(std::nullopt);
        return;
    }
    m_outPath = *chosen;
    m_outputText = *chosen;
    emit Changed();

    // The vectors go to a temporary file beside the chosen one, which replaces it only once the
    // conversion is complete.
    auto file = std::make_unique<FileSink>(QFile::encodeName(m_outPath).toStdString());
    if (!file->Open().ok()) {
        EndAttempt(MessageFor(PageFailure::CreateFailed));
        return;
    }

    std::vector<std::uint8_t> image;
    std::uint64_t size = 0;
    if (hexImage) {
        image = std::move(*hexImage);
        size = image.size();
    } else {
        TriImageFile read = ReadTriImageFile(choices.sourcePath);
        if (read.status != TriImageFile::Status::Ok) {
            m_image.clear();
            EndAttempt(MessageFor(read.status == TriImageFile::Status::ReadShort ? PageFailure::ReadShort
                                                                                 : PageFailure::OpenFailed));
            return;
        }
        image = std::move(read.bytes);
        size = read.size;
    }

    const std::optional<TriChip> chip = ChipAtIndex(choices.chipIndex);
    if (!chip) {
        EndAttempt(std::nullopt);
        return;
    }
    if (const std::optional<TriMessage> refusal = CheckTriImage(*chip, size)) {
        m_image.clear();
        EndAttempt(MessageFor(*refusal, TriOutcome::Failed));
        return;
    }
    m_image = image;

    TriJob job;
    job.chip = *chip;
    job.direction = choices.write ? TriDirection::Write : TriDirection::Read;
    job.mode = choices.bootLoad ? TriMode::BootLoad : TriMode::App;
    job.templateFolder = m_setup.templateFolder.empty()
                             ? TriTemplateFolder(QFile::encodeName(g_strCurDir).toStdString())
                             : m_setup.templateFolder;
    Begin(std::move(job), std::move(image), std::move(file));
}

void TriConverter::Begin(TriJob job, std::vector<std::uint8_t> image, std::unique_ptr<FileSink> file) {
    auto run = std::make_shared<Run>();
    run->image = std::move(image);
    job.image = run->image;
    m_run = run;
    m_progressShown = false;
    m_progressTotal = 0;
    m_progressDone = 0;

    m_worker = std::jthread([this, run, job = std::move(job), file = std::move(file),
                             convert = m_setup.convert](std::stop_token stop) {
        const auto progress = [this, run](std::uint32_t done, std::uint32_t total) {
            run->done.store(done, std::memory_order_relaxed);
            run->total.store(total, std::memory_order_relaxed);
            if (!run->progressPosted.exchange(true)) {
                PostAcrossThreads(this, [this, run] { OnProgressPosted(run); });
            }
        };
        run->end = RunTriConversion(job, *file, progress, stop, convert);
        if (!stop.stop_requested()) {
            PostAcrossThreads(this, [this, run] { OnRunEnded(run); });
        }
    });
}

void TriConverter::OnProgressPosted(const std::shared_ptr<Run>& run) {
    // Cleared first: numbers stored after this look are posted again.
    run->progressPosted.store(false);
    if (run != m_run) {
        return;
    }
    m_progressShown = true;
    m_progressTotal = run->total.load(std::memory_order_relaxed);
    m_progressDone = run->done.load(std::memory_order_relaxed);
    emit Changed();
}

void TriConverter::OnRunEnded(const std::shared_ptr<Run>& run) {
    if (run != m_run) {
        return;  // stopped meanwhile, and its end taken by the stop
    }
    JoinWorker();
    EndRun(run);
}

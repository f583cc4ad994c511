/*
 * Serves a worker over three routes. Questions and the option snapshot block the calling thread
 * until the page answers or the stop token ends the wait. Widget changes are merged into one
 * Pending record, which ApplyPending later takes and writes out. Image changes skip that record,
 * and each is posted with its own copy.
 */
#include "tools/ToolsPageReporter.h"

#include "shell/CrossThreadAsk.h"
#include "shell/CrossThreadSend.h"
#include "tools/CToolsDlg.h"
#include "tools/ToolsDlgTemplate.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <memory>

using namespace toolsdlg;

QMessageBox::StandardButton ToolsPageReporter::Box(const FlowBox& box, std::stop_token stop) {
    return AskMessageBox(&m_page, {&m_page, box.text, box.caption, box.icon, box.buttons, {}},
                         std::move(stop));
}

std::optional<QString> ToolsPageReporter::AskFile(const FileDialogRequest& request, std::stop_token stop) {
    FileDialogRequest owned = request;
    owned.parent = &m_page;
    return AskFileDialog(&m_page, owned, std::move(stop));
}

OptionSnapshot ToolsPageReporter::Options(std::stop_token stop) {
    // Shared ownership keeps the target alive as long as the closure exists, even if this call has
    // already returned on a stop. If the closure never ran, the caller gets default values.
    auto snapshot = std::make_shared<OptionSnapshot>();
    CToolsDlg* page = &m_page;
    SendAcrossThreads(
        page, [page, snapshot] { *snapshot = page->ReadOptionSnapshot(); }, std::move(stop));
    return *snapshot;
}

template <class Change>
void ToolsPageReporter::Update(Change change) {
    // On false the change travels with a hand-over that is already due, so positions 10, 20 and 30
    // set in quick succession can reach the bar as 30 alone.
    if (m_updates.Update(change)) {
        // Dropped, unrun, when the page goes first.
        PostAcrossThreads(&m_page, [this] { ApplyPending(); });
    }
}

void ToolsPageReporter::SetStatusText(const QString& text) {
    Update([&](Pending& p) { p.statusText = text; });
}

void ToolsPageReporter::ShowStatusText(bool shown) {
    Update([&](Pending& p) { p.statusShown = shown; });
}

void ToolsPageReporter::SetProgressRange(int lower, int upper) {
    Update([&](Pending& p) { p.progressRange = std::make_pair(lower, upper); });
}

void ToolsPageReporter::SetProgressPos(int position) {
    Update([&](Pending& p) { p.progressPos = position; });
}

void ToolsPageReporter::ShowProgress(bool shown) {
    Update([&](Pending& p) { p.progressShown = shown; });
}

void ToolsPageReporter::SetRepeatCountText(const QString& text) {
    Update([&](Pending& p) { p.repeatCount = text; });
}

void ToolsPageReporter::EnableOpenResult(bool enabled) {
    Update([&](Pending& p) { p.openResult = enabled; });
}

void ToolsPageReporter::ImageChanged(const ImageBuffer& image) {
    // Copied before posting, because the caller's image need not outlive or stay unchanged after
    // this call.
    auto copy = std::make_shared<ImageBuffer>(image);
    CToolsDlg* page = &m_page;
    PostAcrossThreads(page, [page, copy] { page->SetImage(*copy); });
}

void ToolsPageReporter::ApplyPending() {
    const Pending pending = m_updates.Take();
    ApplyStatusProgress(pending, m_page.Control<QLabel>(IDC_STATUS),
                        m_page.Control<QProgressBar>(IDC_PROGRESS));
    // An empty optional means nothing changed, which is different from an empty text or false.
    if (pending.repeatCount) {
        if (auto* count = m_page.Control<QLineEdit>(IDC_REPEAT_COUNT)) {
            count->setText(*pending.repeatCount);
        }
    }
    if (pending.openResult) {
        if (auto* open = m_page.Control<QPushButton>(IDC_OPEN_RESULT)) {
            open->setEnabled(*pending.openResult);
        }
    }
}

/*
 * Carries what a flow reports from the worker to the page's widgets. Status and progress changes
 * are merged into one pending state that ApplyPending shows on the GUI thread, while questions and
 * the end of a run are passed on individually.
 */
#include "tools/tabs/FwConfReporter.h"

#include "shell/CrossThreadAsk.h"
#include "shell/CrossThreadSend.h"
#include "tools/tabs/CToolsTabFWConf.h"
#include "tools/tabs/FwConfPageTemplate.h"

#include <QLabel>
#include <QProgressBar>

using namespace fwconfpage;

QMessageBox::StandardButton FwConfReporter::Box(const FlowBox& box, std::stop_token stop) {
    return AskMessageBox(&m_page, {&m_page, box.text, box.caption, box.icon, box.buttons, {}},
                         std::move(stop));
}

// Posts only when the merged state asks for a hand-over. Positions 1, 2 and 3 set before the GUI
// thread gets round to it can then be shown by one call, as 3.
template <class Change>
void FwConfReporter::Update(Change change) {
    if (m_updates.Update(change)) {
        PostAcrossThreads(&m_page, [this] { ApplyPending(); });
    }
}

void FwConfReporter::SetStatusText(const QString& text) {
    Update([&](StatusProgressUpdate& p) { p.statusText = text; });
}

void FwConfReporter::ShowStatusText(bool shown) {
    Update([&](StatusProgressUpdate& p) { p.statusShown = shown; });
}

void FwConfReporter::SetProgressRange(int lower, int upper) {
    Update([&](StatusProgressUpdate& p) { p.progressRange = std::make_pair(lower, upper); });
}

void FwConfReporter::SetProgressPos(int position) {
    Update([&](StatusProgressUpdate& p) { p.progressPos = position; });
}

void FwConfReporter::ShowProgress(bool shown) {
    Update([&](StatusProgressUpdate& p) { p.progressShown = shown; });
}

void FwConfReporter::RunEnded() {
    // The posted call captures the page itself, so it doesn't go through the reporter.
    CToolsTabFWConf* page = &m_page;
    PostAcrossThreads(page, [page] { page->OnFlowEnded(); });
}

void FwConfReporter::ApplyPending() {
    // Taking the pending state here lets a later change ask for a new hand-over.
    ApplyStatusProgress(m_updates.Take(), m_page.Control<QLabel>(IDC_STATUS),
                        m_page.Control<QProgressBar>(IDC_PROGRESS));
}

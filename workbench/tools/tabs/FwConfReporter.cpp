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

template <class Change>
void FwConfReporter::Update(Change change) {
    bool post = false;
    {
        std::lock_guard lock(m_mutex);
        change(m_pending);
        post = !std::exchange(m_bHandOverPosted, true);
    }
    if (post) {
        PostAcrossThreads(&m_page, [this] { ApplyPending(); });
    }
}

void FwConfReporter::SetStatusText(const QString& text) {
    Update([&](Pending& p) { p.statusText = text; });
}

void FwConfReporter::ShowStatusText(bool shown) {
    Update([&](Pending& p) { p.statusShown = shown; });
}

void FwConfReporter::SetProgressRange(int lower, int upper) {
    Update([&](Pending& p) { p.progressRange = std::make_pair(lower, upper); });
}

void FwConfReporter::SetProgressPos(int position) {
    Update([&](Pending& p) { p.progressPos = position; });
}

void FwConfReporter::ShowProgress(bool shown) {
    Update([&](Pending& p) { p.progressShown = shown; });
}

void FwConfReporter::RunEnded() {
    CToolsTabFWConf* page = &m_page;
    PostAcrossThreads(page, [page] { page->OnFlowEnded(); });
}

void FwConfReporter::ApplyPending() {
    Pending p;
    {
        std::lock_guard lock(m_mutex);
        p = std::exchange(m_pending, {});
        m_bHandOverPosted = false;
    }
    auto* status = m_page.Control<QLabel>(IDC_STATUS);
    auto* progress = m_page.Control<QProgressBar>(IDC_PROGRESS);
    if (p.statusText) {
        status->setText(*p.statusText);
    }
    if (p.statusShown) {
        status->setVisible(*p.statusShown);
    }
    if (p.progressRange) {
        progress->setRange(p.progressRange->first, p.progressRange->second);
    }
    if (p.progressPos) {
        progress->setValue(*p.progressPos);
    }
    if (p.progressShown) {
        progress->setVisible(*p.progressShown);
    }
}

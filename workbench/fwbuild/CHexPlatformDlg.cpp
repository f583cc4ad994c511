/*
 * Builds the tab pages once, stacks them in one place and shows one at a time. The window owns the
 * pages, while the tab strip keeps plain pointers to them in tab order, so a tab's index is also
 * its page's index. Closing hides the window and its pages without destroying them, and ShowAgain
 * brings them back; OnDestroy ends the pages through the strip.
 */
#include "fwbuild/CHexPlatformDlg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QVBoxLayout>

namespace {

// 7 dialog units of the window's 8-point font.
constexpr int kMargin = 10;

}  // namespace

CHexTabCtrl::CHexTabCtrl(QWidget* parent) : QTabBar(parent) {
    setExpanding(false);
    connect(this, &QTabBar::currentChanged, this, &CHexTabCtrl::OnTabChosen);
}

void CHexTabCtrl::AddPage(const QString& caption, CPageDlg* page) {
    // Stored before addTab, because adding the first tab makes it current and calls OnTabChosen at
    // once. That call returns early, as m_nCurPage already is 0.
    m_pages.push_back(page);
    addTab(caption);
}

CPageDlg* CHexTabCtrl::Page(int index) const {
    // Null for an index outside the list, including the -1 Qt uses for no tab.
    return index >= 0 && index < PageCount() ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

void CHexTabCtrl::OnTabChosen(int index) {
    if (index < 0 || index == m_nCurPage || Page(index) == nullptr) {
        return;
    }
    if (CPageDlg* old = Page(m_nCurPage)) {
        old->hide();
    }
    m_nCurPage = index;
    Page(index)->show();
    Page(index)->setFocus();
}

void CHexTabCtrl::ShowPage(int index) {
    if (Page(index) == nullptr) {
        return;
    }
    // Set before setCurrentIndex, so the OnTabChosen it may trigger sees no change and returns.
    // The loop then sets visibility itself, which is also needed when the tab was already current
    // and no signal comes, as after closeEvent has hidden the pages.
    m_nCurPage = index;
    setCurrentIndex(index);
    for (int i = 0; i < PageCount(); ++i) {
        Page(i)->setVisible(i == index);
    }
}

void CHexTabCtrl::DestroyPages() {
    for (int i = PageCount() - 1; i >= 0; --i) {
        Page(i)->DestroyWindow();
    }
}

CHexPlatformDlg::CHexPlatformDlg(StatusReport report, std::vector<BuildWindowTab> tabs)
    : m_report(std::move(report)), m_tabs(std::move(tabs)), m_settings(m_report) {}

CHexPlatformDlg::~CHexPlatformDlg() = default;

void CHexPlatformDlg::OnInitDialog() {
    setWindowTitle(QStringLiteral("Build Hex File"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    // Must come before the pages are made, since the parameter page works on these settings from
    // its start.
    m_settings.LoadFromProfile();

    // The window takes the size of its pages and cannot be resized.
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    m_tab = new CHexTabCtrl(this);
    m_pageArea = new QWidget(this);
    auto* stack = new QGridLayout(m_pageArea);
    stack->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tab);
    layout->addWidget(m_pageArea, 1);

    for (const BuildWindowTab& tab : m_tabs) {
        std::unique_ptr<CPageDlg> page = tab.create(*this);
        page->Create(tab.templateId, m_pageArea);
        // The pages share one grid cell, so switching tabs swaps them in place.
        stack->addWidget(page.get(), 0, 0, Qt::AlignLeft | Qt::AlignTop);
        m_tab->AddPage(QString::fromLatin1(tab.caption), page.get());
        // Ownership moves last, because the calls above still need page.
        m_pages.push_back(std::move(page));
    }
    m_tab->ShowPage(kParamPage);
}

void CHexPlatformDlg::OnDestroy() {
    if (m_tab != nullptr) {
        m_tab->DestroyPages();
    }
}

void CHexPlatformDlg::ShowAgain() {
    show();
    if (m_tab != nullptr) {
        m_tab->ShowPage(kParamPage);
    }
    // Undoes the minimised state that closeEvent leaves behind.
    showNormal();
    raise();
}

void CHexPlatformDlg::OnPageActivate() {
    // The strip is null until OnInitDialog has run, and a window made with no tabs has no current
    // page.
    if (m_tab != nullptr && m_tab->Page(m_tab->CurrentPage()) != nullptr) {
        m_tab->Page(m_tab->CurrentPage())->show();
    }
}

void CHexPlatformDlg::OnPageDeactivate() {
    if (m_tab != nullptr && m_tab->Page(m_tab->CurrentPage()) != nullptr) {
        m_tab->Page(m_tab->CurrentPage())->hide();
    }
}

void CHexPlatformDlg::closeEvent(QCloseEvent* event) {
    // The window and its pages keep their state; only the main window's end destroys them.
    event->ignore();
    if (m_tab != nullptr) {
        // m_nCurPage is left as it is; ShowPage or OnPageActivate makes a page visible again.
        for (int i = 0; i < m_tab->PageCount(); ++i) {
            m_tab->Page(i)->hide();
        }
    }
    showMinimized();
    hide();
}

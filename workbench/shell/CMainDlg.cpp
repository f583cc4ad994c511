#include "shell/CMainDlg.h"

#include "core/LinkGate.h"
#include "core/ReadEnable.h"
#include "core/Records.h"
#include "hidbridge.h"
#include "shell/AppMainWindow.h"
#include "shell/AppPaths.h"
#include "shell/BuildInfo.h"
#include "shell/CAboutDlg.h"
#include "shell/CPageDlg.h"
#include "shell/CommTable.h"
#include "shell/DesktopOpen.h"
#include "shell/FileUtils.h"
#include "shell/MainDlgElements.h"
#include "shell/MainDlgStyle.h"
#include "shell/PageRegistry.h"
#include "shell/ProgramName.h"
#include "shell/ShellLog.h"
#include "shell/ShowStatus.h"
#include "shell/settings/CSettingDlg.h"
#include "shell/touch/TouchReadThread.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>

namespace {

constexpr int kSeparator = 0;
constexpr int kFirstPageId = 1000;
constexpr int kLastPageId = 1005;
constexpr int kHexPlatformId = 1006;
constexpr int kDebugId = 1007;
constexpr int kExitId = 1008;

constexpr unsigned kHexPlatformTemplate = 153;
constexpr unsigned kDebugTemplate = 136;
constexpr int kStatusIndent = 7;
// The longest a toolbar switch waits for the touch read under way, before each page message.
constexpr std::chrono::milliseconds kReadPauseBound{100};
constexpr int kTabStripHeight = 22;

struct ToolbarEntry {
    int id;
    const char* caption;
    const char* tooltip;
    const char* picture;
};

constexpr ToolbarEntry kToolbar[] = {
    {1000, "Configure", "TP Configure", "res/config.svg"},
    {kSeparator, "", "", ""},
    {1001, "Points", "Points", "res/Points.svg"},
    {1002, "Graph", "Graph", "res/Graph.svg"},
    {1003, "Picture", "Picture", "res/Demo.svg"},
    {kSeparator, "", "", ""},
    {1004, "Registers", "Registers", "res/Registers.svg"},
    {1005, "Tools", "Tools", "res/Tools.svg"},
    {kSeparator, "", "", ""},
    {1007, "Debug", "Debug", "res/Debug.svg"},
    {kSeparator, "", "", ""},
    {1008, "Exit", "Exit", "res/Exit.svg"},
};

struct PageSlot {
    const char* className;
    unsigned templateId;
    bool createNow;
};

// Page index = position: toolbar id 1000 + index.
constexpr PageSlot kPages[] = {
    {"CConfigDlg", 129, true}, {"CPointsDlg", 130, false},  {"CGraphDlg", 132, false},
    {"CDemoDlg", 135, false},  {"CRegEditDlg", 133, false}, {"CToolsDlg", 134, false},
};

// A box layout that tells the window each time it has placed its items, so that what follows them
// (the tabs the toolbar's buttons, the pages the band and the status bar) moves once per layout
// pass, to where they end, rather than once per item moved.
template <typename Box>
class PassLayout : public Box {
public:
    PassLayout(QWidget* parent, std::function<void()> laidOut) : Box(parent), m_laidOut(std::move(laidOut)) {}
    void setGeometry(const QRect& rect) override {
        Box::setGeometry(rect);
        m_laidOut();
    }

private:
    std::function<void()> m_laidOut;
};

// A path of the window's layout ("res/...") as the file beside the program.
QString programFile(const QString& relative) {
    return GetAppShortDir() + QLatin1Char('/') + relative;
}

// The number after the "_" of an element id ("toolbar_1004" -> 1004); -1 when there is none.
int idNumber(const QString& elementId) {
    const qsizetype underscore = elementId.indexOf(QLatin1Char('_'));
    bool ok = false;
    const int n = underscore < 0 ? -1 : elementId.mid(underscore + 1).toInt(&ok);
    return ok ? n : -1;
}

}  // namespace

QString MainWindowTitle() {
    return QStringLiteral("%1   -- Build %2").arg(ProgramNameAndVersion(), QLatin1String(kBuildDate));
}

CMainDlg::CMainDlg(WorkbenchParts parts, QWidget* parent) : QWidget(parent), m_parts(std::move(parts)) {
    setObjectName(QStringLiteral("CMainDlg"));
    setWindowTitle(QLatin1String(kProgramName));
    setWindowIcon(QIcon(
        QPixmap::fromImage(ReadImageFile(AppResPath(QStringLiteral("tactilab.svg")), QSize(128, 128)))));
    resize(1032, 660);
    BuildChrome();
    qApp->installEventFilter(this);
    SetMainWindow(this);
}

CMainDlg::~CMainDlg() {
    OnDestroy();
}

void CMainDlg::BuildChrome() {
    m_pBackground = new ScaledPicture(this);
    m_pBackground->setObjectName(QStringLiteral("bkd"));
    // It covers the whole window, so the window itself is never filled below it.
    m_pBackground->setAttribute(Qt::WA_OpaquePaintEvent);
    m_pBackground->lower();

    auto* layout = new PassLayout<QVBoxLayout>(this, [this] { PagesFollowPageArea(); });
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_pTopBand = new QWidget(this);
    m_pTopBand->setObjectName(QStringLiteral("tbOnline"));
    m_pTopBand->setProperty("class", QStringLiteral("tab"));
    auto* band = new QHBoxLayout(m_pTopBand);
    band->setContentsMargins(0, 0, 0, 0);
    band->setSpacing(0);

    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    m_pToolbar = new QWidget(m_pTopBand);
    m_pToolbar->setObjectName(QStringLiteral("tbToolbar"));
    m_pToolbar->setFixedHeight(70);
    auto* toolbarRow = new PassLayout<QHBoxLayout>(m_pToolbar, [this] { AlignTabsWithToolbar(); });
    toolbarRow->setContentsMargins(0, 0, 0, 0);
    toolbarRow->setSpacing(0);
    toolbarRow->addStretch(1);
    // The tabs sit under the toolbar buttons of their pages (AlignTabsWithToolbar), not in a row of
    // their own.
    m_pTabStrip = new QWidget(m_pTopBand);
    m_pTabStrip->setObjectName(QStringLiteral("tbTab"));
    m_pTabStrip->setFixedHeight(kTabStripHeight);
    left->addWidget(m_pToolbar);
    left->addWidget(m_pTabStrip);
    band->addLayout(left);
    band->addStretch(1);

    auto* links = new QHBoxLayout;
    links->setContentsMargins(6, 6, 10, 6);
    links->setSpacing(2);
    auto* nickname = new QLabel(m_pTopBand);
    nickname->setObjectName(QStringLiteral("divNickname"));
    nickname->setProperty("class", QStringLiteral("bl"));
    links->addWidget(nickname);
    auto separator = [this] {
        auto* bar = new QLabel(QStringLiteral("|"), m_pTopBand);
        SetStyleClass(bar, QStringLiteral("whs"));
        return bar;
    };
    auto* setting = new LinkLabel(QStringLiteral("divSetting"), QStringLiteral("Setting"),
                                  QStringLiteral("setting"), m_pTopBand);
    auto* help =
        new LinkLabel(QStringLiteral("kithelp"), QStringLiteral("Help"), QStringLiteral("help"), m_pTopBand);
    auto* about = new LinkLabel(QStringLiteral("divAbout"), QStringLiteral("About"), QStringLiteral("logout"),
                                m_pTopBand);
    connect(setting, &LinkLabel::clicked, this, &CMainDlg::OnSetting);
    connect(help, &LinkLabel::clicked, this, &CMainDlg::OnHelp);
    connect(about, &LinkLabel::clicked, this, &CMainDlg::OnAbout);
    links->addWidget(setting);
    links->addWidget(separator());
    links->addWidget(help);
    links->addWidget(separator());
    links->addWidget(about);
    band->addLayout(links);
    band->setAlignment(links, Qt::AlignTop);
    layout->addWidget(m_pTopBand);

    // The page area's backdrop and the status bar cover the background picture wholly, so a
    // repaint in them skips the picture below.
    m_pContent = new StyledBackdrop(QStringLiteral("content"), this);
    layout->addWidget(m_pContent, 1);

    m_pStatusBar = new StyledBackdrop(QStringLiteral("statusBar"), this);
    m_pStatusBar->setFixedHeight(20);
    auto* status = new QHBoxLayout(m_pStatusBar);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(0);
    m_pStatusText = new QLabel(m_pStatusBar);
    m_pStatusText->setObjectName(QStringLiteral("sbTxt"));
    // Status texts carry file names and device data: shown as they are, never as markup.
    m_pStatusText->setTextFormat(Qt::PlainText);
    m_pStatusImage = new ScaledPicture(m_pStatusBar);
    m_pStatusImage->setObjectName(QStringLiteral("imgStatus"));
    m_pStatusImage->setFixedSize(16, 16);
    status->addWidget(m_pStatusText, 1);
    status->addWidget(m_pStatusImage, 0, Qt::AlignBottom);
    layout->addWidget(m_pStatusBar);
    SetStatusText(0, QString());
}

void CMainDlg::Open() {
    if (m_bOpened) {
        return;
    }
    m_bOpened = true;
    OnInitDialog();
    OnNavigateComplete();
    // Opening the board takes a few transactions; the window shows first.
    QTimer::singleShot(0, this, [this] {
        if (!m_bClosed) {
            OnDocumentComplete();
        }
    });
}

void CMainDlg::DoModal() {
    Open();
    if (m_bClosed) {
        return;
    }
    QEventLoop loop;
    m_pModalLoop = &loop;
    loop.exec();
    m_pModalLoop = nullptr;
}

void CMainDlg::OnInitDialog() {
    StartTouchReadThread();
    RegisterDeviceNotification();
    SyncCommParams();
    m_nCurToolbarId = kFirstPageId;
    m_nGrayToolbarId = 0;
    SetReadEnable(1);
    setWindowTitle(MainWindowTitle());
    showMaximized();
}

void CMainDlg::OnNavigateComplete() {
    m_pBackground->SetSource(AppResPath(QStringLiteral("bg.svg")));
    m_pStatusImage->SetSource(AppResPath(QStringLiteral("icon_resize.svg")));
    // The look is the chrome's alone: a style sheet reaches every widget below the one it is set
    // on, and the pages, which it has no rule for, would pay for it in every polish and paint. Each
    // part takes only its own rules: Qt parses a style sheet for every widget it is set on.
    const MainDlgStyleSheets style = MainDlgStyle(GetAppShortDir() + QStringLiteral("/res"));
    m_pTopBand->setStyleSheet(style.topBand);
    m_pContent->setStyleSheet(style.content);
    m_pStatusBar->setStyleSheet(style.statusBar);

    // The current page's button is made grey, as selecting that page below leaves it: styled once
    // rather than styled and then restyled.
    for (const ToolbarEntry& entry : kToolbar) {
        AddToolbarItem(QLatin1String(entry.picture), QLatin1String(entry.caption),
                       QLatin1String(entry.tooltip), entry.id, entry.id != m_nCurToolbarId);
    }

    if (m_parts.registerPages) {
        m_parts.registerPages();
    }

    m_pContainer = std::make_unique<CPageContainer>(*this);
    for (const PageSlot& page : kPages) {
        m_pContainer->AddPage(QLatin1String(page.className), page.templateId, page.createNow);
    }
    // Page 0 is shown without an activation: it starts its work on its first WM_PAGE_ACTIVATE.
    m_pContainer->SelectPage(0);
    qCInfo(lcShell).noquote() << "main window up:" << windowTitle();
}

void CMainDlg::AddToolbarItem(const QString& picture, const QString& caption, const QString& tooltip, int id,
                              bool enabled) {
    auto* row = static_cast<QHBoxLayout*>(m_pToolbar->layout());
    const int end = row->count() - 1;  // before the closing stretch
    if (id == kSeparator) {
        auto* separator = new ScaledPicture(m_pToolbar);
        separator->setFixedSize(4, 64);
        separator->SetSource(programFile(QStringLiteral("res/splite.svg")));
        row->insertWidget(end, separator);
        return;
    }
    if (GetElementById(QStringLiteral("toolbar_%1").arg(id)) != nullptr) {
        return;
    }
    auto* cell = new ToolbarCell(id, programFile(picture), caption, tooltip, m_pToolbar);
    m_toolbarCells[id] = cell;
    row->insertWidget(end, cell);
    SetToolbarItemState(id, enabled);
}

void CMainDlg::SetToolbarItemState(int id, bool enabled) {
    const auto it = m_toolbarCells.find(id);
    // A button already in that state is left as it is: restyling it would change nothing and
    // polish its parts again.
    if (it == m_toolbarCells.end() || it->second->property("bar") == QVariant(enabled ? 1 : 0)) {
        return;
    }
    it->second->SetEnabledState(enabled);
}

QWidget* CMainDlg::GetElementById(const QString& id) const {
    for (QWidget* w : findChildren<QWidget*>(id)) {
        if (IsChrome(w)) {
            return w;
        }
    }
    return nullptr;
}

int CMainDlg::GetTabCount() const {
    return static_cast<int>(m_tabs.size());
}

void CMainDlg::AddTab(int index) {
    auto* cell = new QWidget(m_pTabStrip);
    cell->setProperty("class", GetTabCount() == 0 ? QStringLiteral("tab1") : QStringLiteral("tab2"));
    auto* cellLayout = new QHBoxLayout(cell);
    cellLayout->setContentsMargins(0, 0, 0, 0);
    auto* tab = new TabElement(index, cell);
    m_tabs[index] = tab;
    cellLayout->addWidget(tab);
    connect(tab, &TabElement::mouseOver, this, &CMainDlg::OnTabMouseOver);
    connect(tab, &TabElement::mouseOut, this, &CMainDlg::OnTabMouseOut);
    connect(tab, &TabElement::clicked, this, &CMainDlg::OnTabClick);
    cell->show();
    AlignTabsWithToolbar();
}

void CMainDlg::PagesFollowPageArea() {
    // Only when the area moved: a layout pass also runs in the middle of a page switch (the page
    // being made asks for the area), and which page shows is the switch's business then.
    if (!m_pContainer) {
        return;
    }
    const QRect area = PageArea();
    if (area == m_laidOutPageArea) {
        return;
    }
    m_laidOutPageArea = area;
    m_pContainer->LayoutPages();
}

void CMainDlg::AlignTabsWithToolbar() {
    for (const auto& [index, tab] : m_tabs) {
        const auto button = m_toolbarCells.find(index + kFirstPageId);
        if (button == m_toolbarCells.end()) {
            continue;
        }
        const QPoint at = button->second->mapTo(m_pTopBand, QPoint(0, 0)) - m_pTabStrip->pos();
        tab->parentWidget()->setGeometry(at.x(), 0, button->second->width(), m_pTabStrip->height());
    }
}

void CMainDlg::SelectTab(int index) {
    const auto tabAt = [this](int i) -> TabElement* {
        const auto it = m_tabs.find(i);
        return it == m_tabs.end() ? nullptr : it->second;
    };
    if (auto* tab = tabAt(index)) {
        SetStyleClass(tab, QStringLiteral("tab_current"));
    }
    if (m_nCurTab >= 0 && m_nCurTab != index) {
        if (auto* old = tabAt(m_nCurTab)) {
            SetStyleClass(old, QStringLiteral("tab_normal"));
        }
    }
    m_nCurTab = index;
    if (m_nGrayToolbarId != 0) {
        SetToolbarItemState(m_nGrayToolbarId, true);
    }
    SetToolbarItemState(index + kFirstPageId, false);
    m_nGrayToolbarId = index + kFirstPageId;
    ++m_nPageSerial;
}

QRect CMainDlg::PageArea() const {
    layout()->activate();
    const QRect band = m_pTopBand->geometry();
    const int left = band.left() + 2;
    const int top = band.top() + band.height();
    const int right = band.left() + band.width() - 2;
    const int bottom = m_pStatusBar->geometry().top();
    return QRect(left, top, right - left, bottom - top);
}

void CMainDlg::SetStatusText(int nLevel, const QString& text) {
    // Pages report a status with every touch report: restyling the label only when the style
    // changes keeps that cheap.
    const int style = nLevel == 1 ? 1 : 0;
    if (style != m_nStatusStyle) {
        m_pStatusText->setStyleSheet(style == 1 ? QStringLiteral("color: #ff0000; font-weight: bold;")
                                                : QStringLiteral("color: #00ff00; font-weight: normal;"));
        m_nStatusStyle = style;
    }
    m_pStatusText->setText(QString(kStatusIndent, QChar(0x00A0)) + text);
}

void CMainDlg::HandlePageMessage(unsigned message, std::uintptr_t, std::intptr_t) {
    if (message == WM_PAGE_REFRESH && m_pContainer) {
        m_pContainer->BroadcastRefresh();
    }
}

CPageDlg* CMainDlg::CurrentPage() const {
    return m_pContainer ? m_pContainer->GetCurrentPage() : nullptr;
}

bool CMainDlg::IsChrome(const QWidget* widget) const {
    if (widget == nullptr || widget->window() != this) {
        return false;
    }
    for (const QWidget* w = widget; w != nullptr && w != this; w = w->parentWidget()) {
        if (qobject_cast<const CPageDlg*>(w) != nullptr) {
            return false;
        }
    }
    return true;
}

bool CMainDlg::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Expose:
            // The window's first expose paints its first frame before it returns: the log tells
            // when the window is on the screen as the user first sees it.
            if (!m_bFirstFrameSeen && watched == static_cast<QObject*>(windowHandle()) &&
                windowHandle()->isExposed()) {
                m_bFirstFrameSeen = true;
                QTimer::singleShot(
                    0, this, [this] { qCInfo(lcShell).noquote() << "main window shown:" << windowTitle(); });
            }
            return false;
        case QEvent::Resize:
        case QEvent::Move:
            if (watched == m_pTabStrip) {
                AlignTabsWithToolbar();
            }
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::ContextMenu:
            if (watched->isWidgetType() && IsChrome(static_cast<QWidget*>(watched))) {
                return PreTranslateMessage(static_cast<QWidget*>(watched), event);
            }
            return false;
        default:
            return false;
    }
}

bool CMainDlg::PreTranslateMessage(QWidget*, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A release that ran a command is done: the chrome has no use for it, and it must not run
            // the command again as it travels up to the parents.
            return mouse->button() == Qt::LeftButton && OnLeftButtonUp(mouse->globalPosition().toPoint());
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
        case QEvent::ContextMenu:
            return true;
        case QEvent::MouseMove:
            return (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton) != 0;
        default:
            return false;
    }
}

bool CMainDlg::OnLeftButtonUp(const QPoint& globalPos) {
    QWidget* element = childAt(mapFromGlobal(globalPos));
    if (!IsChrome(element)) {
        return false;
    }
    QString buttonId = element->property("parent").toString();
    if (buttonId.isEmpty() && element->parentWidget() != nullptr) {
        buttonId = element->parentWidget()->property("parent").toString();
    }
    if (buttonId.isEmpty()) {
        return false;
    }
    QWidget* button = GetElementById(buttonId);
    if (button == nullptr || button->property("bar").toInt() == 0) {
        return false;
    }
    const int id = idNumber(buttonId);
    if (id < 0) {
        return false;
    }
    OnToolbarCommand(id);
    return true;
}

void CMainDlg::OnToolbarCommand(int id) {
    if (m_bClosed) {
        return;
    }
    if (id == kExitId) {
        close();
    } else if (id == kDebugId) {
        OpenSideWindow(m_pDebugDlg, m_parts.createDebugWindow, kDebugTemplate);
    } else if (id == kHexPlatformId) {
        OpenSideWindow(m_pHexPlatformDlg, m_parts.createBuildWindow, kHexPlatformTemplate);
    } else if (id >= kFirstPageId && id <= kLastPageId && id != m_nCurToolbarId) {
        SwitchToolbarPage(id);
    }
}

void CMainDlg::OpenSideWindow(std::unique_ptr<CPageDlg>& window, const WorkbenchParts::WindowCreator& create,
                              unsigned templateId) {
    if (window) {
        window->ShowAgain();
        return;
    }
    window = create ? create() : nullptr;
    if (window) {
        window->CreateModeless(templateId, this);
        PlaceSideWindow(*window);
        window->show();
    }
}

void CMainDlg::PlaceSideWindow(QWidget& window) {
    // At the top right of the page area, clear of the toolbar: where no window manager places it,
    // a new window would open over the toolbar at the screen's corner.
    constexpr int kMargin = 8;
    const QRect area = PageArea();
    const QPoint topRight = mapToGlobal(QPoint(area.right() - kMargin, area.top() + kMargin));
    window.move(std::max(mapToGlobal(area.topLeft()).x(), topRight.x() - window.width()), topRight.y());
}

void CMainDlg::SwitchToolbarPage(int id) {
    if (!m_pContainer) {
        return;
    }
    // Reading pauses around the switch so no touch report reaches a page that is on its way in
    // or out, and no read is under way while the pages change: each page message waits for the
    // read in progress to end (a read that outlasts the bound is never delivered: the page it was
    // read for is gone).
    SetReadEnable(0);
    WaitForReadsToEnd(kReadPauseBound);
    SendToCurrentPage(WM_PAGE_DEACTIVATE);
    m_pContainer->SelectPage(id - kFirstPageId);
    WaitForReadsToEnd(kReadPauseBound);
    SendToCurrentPage(WM_PAGE_ACTIVATE);
    m_nCurToolbarId = id;
    SetReadEnable(1);
}

void CMainDlg::SendToCurrentPage(unsigned message) {
    if (CPageDlg* page = CurrentPage()) {
        SendPageMessage(page, message);
    }
}

void CMainDlg::OnTabMouseOver(TabElement* tab) {
    if (StyleClass(tab) == QLatin1String("tab_normal")) {
        SetStyleClass(tab, QStringLiteral("tab_hover"));
    }
}

void CMainDlg::OnTabMouseOut(TabElement* tab) {
    if (StyleClass(tab) == QLatin1String("tab_hover")) {
        SetStyleClass(tab, QStringLiteral("tab_normal"));
    }
}

void CMainDlg::OnTabClick(TabElement* tab) {
    // Only a tab under the pointer acts: the current tab has its own class and ignores clicks.
    if (StyleClass(tab) != QLatin1String("tab_hover") || !m_pContainer || m_bClosed) {
        return;
    }
    SendToCurrentPage(WM_PAGE_DEACTIVATE);
    m_pContainer->SelectPage(tab->Index());
    SendToCurrentPage(WM_PAGE_ACTIVATE);
}

void CMainDlg::OnSetting() {
    CSettingDlg dialog(this);
    dialog.exec();
}

void CMainDlg::OnHelp() {
    OpenFileOnDesktop(this, g_strCurDir + QStringLiteral("/res/TACTILAB_HELP.CHM"),
                      QStringLiteral("The help file"));
}

void CMainDlg::OnAbout() {
    CAboutDlg about(this);
    about.exec();
}

void CMainDlg::resizeEvent(QResizeEvent* event) {
    // The window's layout has placed the band, the status bar and with them the pages already.
    QWidget::resizeEvent(event);
    m_pBackground->setGeometry(rect());
}

void CMainDlg::closeEvent(QCloseEvent* event) {
    if (!m_bClosed) {
        OnClose();
    }
    event->accept();
}

void CMainDlg::OnClose() {
    m_bClosed = true;
    // No touch report may reach a page that is on its way out.
    StopTouchReadThread();
    SendToCurrentPage(WM_PAGE_DEACTIVATE);
    if (m_pDebugDlg) {
        SendPageMessage(m_pDebugDlg.get(), WM_PAGE_DEACTIVATE);
    }
    if (m_pHexPlatformDlg) {
        SendPageMessage(m_pHexPlatformDlg.get(), WM_PAGE_DEACTIVATE);
    }
    if (GateLease change = TheLinkGate().BeginLinkChange(LinkLostReason::DeviceClosed)) {
        if (CComm* comm = CurrentComm(); comm != nullptr && comm->m_hDevice != 0) {
            KV_CloseDevice();
            comm->m_hDevice = 0;
        }
    }
    UnregisterNotification();
    if (m_pContainer) {
        m_pContainer->RemoveAll();
        m_pContainer.reset();
    }
    qCInfo(lcShell) << "main window closed";
    if (m_pModalLoop != nullptr) {
        m_pModalLoop->quit();
    }
}

void CMainDlg::OnDestroy() {
    if (GetMainWindow() == this) {
        SetMainWindow(nullptr);
    }
    qApp->removeEventFilter(this);
    if (m_bOpened) {
        UnregisterNotification();
    }
    StopTouchReadThread();
    if (m_pContainer) {
        m_pContainer->RemoveAll();
        m_pContainer.reset();
    }
    if (m_pDebugDlg) {
        m_pDebugDlg->DestroyWindow();
        m_pDebugDlg.reset();
    }
    if (m_pHexPlatformDlg) {
        m_pHexPlatformDlg->DestroyWindow();
        m_pHexPlatformDlg.reset();
    }
    FreePageRegistry();
}

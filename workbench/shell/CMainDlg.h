#pragma once

#include "shell/CPageContainer.h"
#include "shell/PageMessages.h"
#include "shell/WorkbenchParts.h"

#include <QWidget>

#include <atomic>
#include <map>
#include <memory>

class CPageDlg;
class QEventLoop;
class QLabel;
class ScaledPicture;
class TabElement;
class ToolbarCell;
class TouchReadThread;

// The workbench's main window: background picture, toolbar, the links "Setting", "Help" and
// "About", tab strip, page area and status bar. It shows one page of its page container at a
// time, switches pages on toolbar and tab clicks, owns the debug and firmware build windows, and
// runs as the modal window of the application.
//
// Toolbar commands: 1000 to 1005 the six pages, 1006 the firmware build window (no button),
// 1007 the debug window, 1008 close.
class CMainDlg : public QWidget, public PageMessageTarget, public PageContainerOwner {
    Q_OBJECT
public:
    // The pages and side windows come from parts; a part left empty is simply not there.
    explicit CMainDlg(WorkbenchParts parts, QWidget* parent = nullptr);
    ~CMainDlg() override;

    // Builds and shows the window (maximised) with page 0 on show; the device is opened once the
    // event loop runs. Returns at once.
    void Open();
    // Open, then runs until the window has closed.
    void DoModal();

    // Status bar: red and bold for level 1, green otherwise. GUI thread (ShowStatus is for
    // everyone else).
    void SetStatusText(int nLevel, const QString& text);

    // Runs a toolbar command as a click on its button does.
    void OnToolbarCommand(int id);

    // What the window does with an event for its own chrome before the chrome sees it; true
    // swallows it. Right-button presses and double-clicks and drags never reach the chrome; a left
    // button release on a toolbar button runs its command.
    bool PreTranslateMessage(QWidget* target, QEvent* event);

    // Device arrival (true) and removal (false) of any HID device, on the GUI thread.
    void OnDeviceChange(bool arrived);

    // The chrome's elements by id ("toolbar_1001", "tabelem_0", "sbTxt", ...); null when missing.
    QWidget* GetElementById(const QString& id) const;
    void AddToolbarItem(const QString& picture, const QString& caption, const QString& tooltip, int id,
                        bool enabled);
    void SetToolbarItemState(int id, bool enabled);

    // PageContainerOwner
    QWidget* PageParent() override { return this; }
    int GetTabCount() const override;
    void AddTab(int index) override;
    void SelectTab(int index) override;
    QRect PageArea() const override;

    // PageMessageTarget: the window takes WM_PAGE_REFRESH and passes it to every created page.
    void HandlePageMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

    CPageContainer* PageContainer() const { return m_pContainer.get(); }
    // The page on show; null when there is none.
    CPageDlg* CurrentPage() const;
    // Changes whenever another page becomes current, so work handed over from another thread can
    // tell that the page it was meant for has gone out of view.
    unsigned PageSerial() const { return m_nPageSerial.load(); }
    int CurrentToolbarId() const { return m_nCurToolbarId; }
    // The side windows; null until their first command.
    CPageDlg* DebugDlg() const { return m_pDebugDlg.get(); }
    // The touch read thread; null before the window is opened and after it is destroyed.
    TouchReadThread* ReadThread() const { return m_pReadThread.get(); }
    CPageDlg* HexPlatformDlg() const { return m_pHexPlatformDlg.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildChrome();
    // Places each tab under the toolbar button of its page, as wide as the button. Runs once per
    // layout pass of the toolbar, and when the tab strip moves.
    void AlignTabsWithToolbar();
    // The page area lies between the top band and the status bar: once per layout pass of the
    // window, where they have ended, the pages follow them when the area moved.
    void PagesFollowPageArea();
    bool IsChrome(const QWidget* widget) const;

    void OnInitDialog();
    void OnNavigateComplete();
    void OnDocumentComplete();
    void OnClose();
    void OnDestroy();

    void OnSetting();
    void OnHelp();
    void OnAbout();
    void OnTabMouseOver(TabElement* tab);
    void OnTabMouseOut(TabElement* tab);
    void OnTabClick(TabElement* tab);
    bool OnLeftButtonUp(const QPoint& globalPos);
    void SwitchToolbarPage(int id);
    // A side window made just now opens at the top right of the page area.
    void PlaceSideWindow(QWidget& window);
    void SendToCurrentPage(unsigned message);
    // Makes the side window on its first command and shows it; shows it again later.
    void OpenSideWindow(std::unique_ptr<CPageDlg>& window, const WorkbenchParts::WindowCreator& create,
                        unsigned templateId);

    // The device side of the window: the touch read thread and the board's open.
    void StartTouchReadThread();
    void StopTouchReadThread();
    void RegisterDeviceNotification();

    WorkbenchParts m_parts;
    std::unique_ptr<TouchReadThread> m_pReadThread;

    std::unique_ptr<CPageDlg> m_pHexPlatformDlg;
    std::unique_ptr<CPageDlg> m_pDebugDlg;
    std::unique_ptr<CPageContainer> m_pContainer;
    int m_nCurTab = -1;
    int m_nGrayToolbarId = 0;
    int m_nCurToolbarId = 1000;
    std::atomic<unsigned> m_nPageSerial{0};

    bool m_bOpened = false;
    bool m_bClosed = false;
    bool m_bFirstFrameSeen = false;
    QEventLoop* m_pModalLoop = nullptr;

    // Chrome.
    ScaledPicture* m_pBackground = nullptr;
    QWidget* m_pTopBand = nullptr;
    QWidget* m_pToolbar = nullptr;
    QWidget* m_pTabStrip = nullptr;
    QWidget* m_pContent = nullptr;
    QWidget* m_pStatusBar = nullptr;
    QLabel* m_pStatusText = nullptr;
    int m_nStatusStyle = -1;  // the style the status text has now: 1 error, 0 normal
    ScaledPicture* m_pStatusImage = nullptr;
    QRect m_laidOutPageArea;  // the page area the pages were last laid out in
    // The elements the layout and the page switch address, kept as they are made.
    std::map<int, ToolbarCell*> m_toolbarCells;  // by toolbar id
    std::map<int, TabElement*> m_tabs;           // by page index
};

// The window title: "Tactilab V<version>   -- Build <yyyymmdd>".
QString MainWindowTitle();

#pragma once

#include "shell/widgets/ControlMap.h"

#include <QDialog>
#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QString>

class QAbstractButton;
class QComboBox;
class QLineEdit;

// The bridge settings dialog: bus interface, touch-read mode, clock, slave address, SPI mode,
// protocol, maximum touch points and protocol options, the panel's coordinate settings, the USB ids
// the bridge library looks for and the USB panel mode. It edits g_LinkConf and g_PanelConf in place;
// every bus setting goes to the board as soon as it is chosen. Saves all settings to a settings file
// and loads them back. Modal, run by the main window's "Setting" link.
//
// Every control of the dialog is reachable by its id (GetDlgItem); the ones the dialog keeps hidden
// are built all the same, with their handlers. The handlers are public so that a test can run them
// as the control's notification would.
class CSettingDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSettingDlg(QWidget* parent = nullptr);
    ~CSettingDlg() override;

    // The control of that id; null for an id the dialog does not have.
    QWidget* GetDlgItem(int id) const;
    QComboBox* Combo(int id) const;
    QLineEdit* Edit(int id) const;
    QAbstractButton* Button(int id) const;

    // Fills and enables the link controls for an interface (0 I2C, 1 SPI, 2 USB, anything else: no
    // device) and shows the records' values.
    void FillLinkControls(int nInterface);

    // Control notifications.
    void OnSelchangeInterface();
    void OnSelchangeReadMode();
    void OnSelchangeClock();
    void OnSelchangeSlaveAddr();
    void OnSlaveOrSpiEdit();
    void OnSelchangeProtocol();
    void OnSelchangeMaxPoints();
    void OnEditMaxPoints();
    void OnScreenModeCustom();
    void OnScreenModeMaxPixel();
    void OnWin7ModeClick();
    // Applies the members bound to controls (coordinates, options, USB ids) to the records.
    void OnSet();
    void OnSaveConf();
    void OnLoadConf();

    // Moves the bound controls into the members (save = true) or the members into the controls. A
    // maximum pixel or zoom text that is not a whole number of at least 1 is refused: the member
    // keeps its value and the control shows it again. False when something was refused.
    bool UpdateData(bool save = true);

    // Where the apply-and-close icon is drawn (client coordinates), set by the first paint.
    QRect IconRect() const { return m_rcIcon; }

    // Members bound to controls.
    int m_bSwapXY = 0;
    int m_bPointId = 0;
    int m_bLengthByte = 0;
    int m_nWin7Mode = 0;
    int m_nOrigin = 0;
    int m_nScreenMode = 1;
    int m_nZoom = 0;
    int m_nMaxPixelX = 0;
    int m_nMaxPixelY = 0;
    QString m_strPid;
    QString m_strVid;

protected:
    // The operator's file choices; tests answer them.
    virtual QString AskSaveFileName();
    virtual QString AskOpenFileName();
    // Writes the records to System.sys (after a settings file was loaded).
    virtual void StoreSystemFile();

    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void OnInitDialog();
    void ShowProtocolOptions();
    void UpdateIconCursor(const QPoint& pos);
    // Sends the SPI clock and mode chosen in the lists to the board and keeps them.
    void ApplySpiSelection();
    void SetSlaveAddress(std::uint8_t address);
    // Points the bridge library at the ids in g_PanelConf's place and opens the board again.
    void ReopenDevice(std::uint16_t pid, std::uint16_t vid);
    // The current page starts its work again (protocol change, settings loaded).
    void RestartCurrentPage(bool deactivateFirst);

    ControlMap m_controls;
    QIcon m_hIcon;
    QRect m_rcIcon;
    QPixmap m_Picture;
};

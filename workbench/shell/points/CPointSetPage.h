#pragma once

#include "shell/widgets/ControlMap.h"

#include <QWidget>

class CPointsDlg;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The points page's settings child: adds and removes gesture definitions, switches the page to
// full screen and cuts pixels off the right and bottom edge of its drawing area. It keeps no data
// of its own; everything goes to the points page.
class CPointSetPage : public QWidget {
    Q_OBJECT
public:
    explicit CPointSetPage(CPointsDlg& page, QWidget* parent = nullptr);

    // The control of that id (1075, 1055, 1076, 1077, 1091, 1175, 1176); null for another id.
    QWidget* Control(int id) const;

    void OnAdd();
    void OnRemove();
    void OnFullScreen();
    void OnRedrawChange();

    // The "Full Screen" check, cleared when the page leaves full screen on its own.
    void SetFullScreenCheck(bool checked);
    // Shows a definition for editing: its name in "Gesture Name", its code selected.
    void ShowDefinition(const QString& name, int code);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ControlMap m_controls;
    CPointsDlg& m_page;
    QLineEdit* m_pName = nullptr;
    QComboBox* m_pCode = nullptr;
    QPushButton* m_pAdd = nullptr;
    QPushButton* m_pRemove = nullptr;
    QCheckBox* m_pFullScreen = nullptr;
    QComboBox* m_pRedrawX = nullptr;
    QComboBox* m_pRedrawY = nullptr;
};

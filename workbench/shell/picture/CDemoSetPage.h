#pragma once

#include "shell/widgets/ControlMap.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class CDemoDlg;
class GestureReportList;
struct GestureReportRow;
class QAbstractButton;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QTableView;

// The picture viewer's settings panel, docked at the page's right edge: where gestures come from,
// the eight chip gesture codes and the three steps (applied with "Set"), the list of every touch
// report's gesture code and bytes (newest first, with "Clear" and "Save Log"), the point-text
// switch and the button that switches the chip class between mutual and self capacitance while
// the page is current. It keeps no settings of its own: they live in the page.
//
// Every control carries its dialog id as the property "ctrlId" and is found with Control(id).
class CDemoSetPage : public QWidget {
    Q_OBJECT
public:
    enum ControlId : int {
        IDC_GESTURE_GROUP = 1152,
        IDC_SOURCE_PC = 1139,
        IDC_SOURCE_MODULE = 1140,
        IDC_MOVE_LEFT = 1077,
        IDC_MOVE_RIGHT = 1078,
        IDC_MOVE_UP = 1079,
        IDC_MOVE_DOWN = 1080,
        IDC_MOVE_STEP = 1076,
        IDC_SWITCH_PIC = 1098,
        IDC_ZOOM_IN = 1081,
        IDC_ZOOM_OUT = 1082,
        IDC_ZOOM_STEP = 1083,
        IDC_ROTATION_LEFT = 1086,
        IDC_ROTATION_RIGHT = 1084,
        IDC_ROTATION_STEP = 1085,
        IDC_SET = 1042,
        IDC_FIRST_LABEL = 1141,
        IDC_LAST_LABEL = 1151,
        IDC_REPORT_LIST = 1102,
        IDC_SHOW_POINT_TEXT = 1091,
        IDC_CAP_MODE = 1258,
    };
    // Context menu commands of the report list.
    enum MenuCommand : int {
        ID_CLEAR = 32772,
        ID_SAVE_LOG = 32773,
        ID_CHANGE_LIST = 32777,
        ID_CLOSE_PACKET = 32778
    };

    static constexpr int kPanelWidth = 290;

    explicit CDemoSetPage(CDemoDlg& page);
    ~CDemoSetPage() override;

    // One row at the top of the report list; the list starts afresh once it holds 2048 rows.
    void AddGestureRow(const QString& gesture, const QString& frame);
    // Rows at the top as AddGestureRow one by one would put them, the last one topmost.
    void AddGestureRows(const std::vector<GestureReportRow>& rows);
    void SetModeCaption(const QString& caption);

    QWidget* Control(int id) const;
    GestureReportList& ReportList() const { return *m_pReports; }

    // Handlers, public so they can be driven without a pointer.
    void OnGestureSource();
    void OnShowPointText();
    void OnSet();
    void OnClearList();
    void OnSaveLog();
    void OnCapModeButton();
    void OnListRClick(const QPoint& globalPos);

    // Seams for the operator's answers: a warning box, and the name of the log file to write
    // (empty: cancelled). They default to the workbench's message box and the file dialog.
    std::function<void(const QString& title, const QString& text)> showWarning;
    std::function<QString()> askSaveLogName;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnInitDialog();
    void OnSize(int cx, int cy);
    void Keep(int id, QWidget* widget);
    QComboBox* Combo(int id) const;
    QLineEdit* Edit(int id) const;
    QAbstractButton* Button(int id) const;
    void Warn(const QString& text);

    CDemoDlg& m_page;
    ControlMap m_controls;
    QGroupBox* m_pGroup = nullptr;
    QTableView* m_pListView = nullptr;
    GestureReportList* m_pReports = nullptr;
};

// Reads a code list's text: it must not be empty and must begin with "0x"; the rest is read as
// "%x" reads it (nothing readable gives 0) and its low 8 bits are the code. The message to show
// when the text is refused, else an empty text.
QString ReadGestureCode(const QString& text, std::uint8_t& code);

/*
 * Builds the settings panel's controls, fills them once from the page's settings and passes the
 * operator's changes back through CDemoDlg's setters. The gesture source and the point-text switch
 * take effect at the click, while the codes and steps wait for "Set", which hands them over in one
 * call. Reports flow the other way: the page pushes rows into the model behind the list, and "Save
 * Log" writes that model's rows out. The chip class is the exception, as its button writes the
 * global g_ChipClass directly. Controls are looked up by id, so Keep must have run for an id
 * before a handler or OnSize uses it.
 */
#include "shell/picture/CDemoSetPage.h"

#include "core/NumberText.h"
#include "core/Records.h"
#include "shell/FileUtils.h"
#include "shell/MessageBox.h"
#include "shell/picture/CDemoDlg.h"
#include "shell/picture/GestureReportList.h"
#include "shell/widgets/ItemTextFit.h"
#include "shell/widgets/LiveTableView.h"

#include <qdrawutil.h>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <algorithm>
#include <array>

namespace {

const QString kSettingTitle = QStringLiteral("Gesture Setting");

// The code lists in the order "Set" reads them, which is the order of the page's codes.
constexpr std::array<int, 8> kCodeLists = {
    CDemoSetPage::IDC_MOVE_LEFT,     CDemoSetPage::IDC_MOVE_RIGHT,     CDemoSetPage::IDC_MOVE_UP,
    CDemoSetPage::IDC_MOVE_DOWN,     CDemoSetPage::IDC_ZOOM_IN,        CDemoSetPage::IDC_ZOOM_OUT,
    CDemoSetPage::IDC_ROTATION_LEFT, CDemoSetPage::IDC_ROTATION_RIGHT,
};

// What "%d" makes of a text, 0 when no number starts it.
std::int32_t ScanDecimal(const QString& text) {
    // Reading stops at the first character that cannot belong to a whole number: "7.5" gives 7 and
    // "abc" gives 0.
    return DecimalOrZero(text.toLatin1().toStdString());
}

// What "%f" makes of a text, 0 when no number starts it; always with a point, whatever the locale.
float ScanFloat(const QString& text) {
    return static_cast<float>(DecimalNumberOrZero(text.toLatin1().toStdString()));
}

// Two digits at least, so 10 becomes "0x0A"; the lower-case "0x" matters because ReadGestureCode
// compares that prefix exactly.
QString CodeText(int code) {
    return QString::asprintf("0x%02X", code);
}

}  // namespace

// A refusal returns before code is written, so the caller's value stays as it was.
QString ReadGestureCode(const QString& text, std::uint8_t& code) {
    if (text.isEmpty()) {
        return QStringLiteral("Please input text in gesture code window!");
    }
    if (!text.startsWith(QLatin1String("0x"))) {
        return QStringLiteral("The text in gesture code window is invalid!");
    }
    // "0x1FF" reads as 511 and is cut to 0xFF, and "0x" alone gives code 0 rather than a refusal.
    code = static_cast<std::uint8_t>(HexOrZero(text.mid(2).toLatin1().toStdString()) & 0xFF);
    return {};
}

// The page must hold its settings before it makes the panel: OnInitDialog copies them into the
// controls, and nothing in this class reads them again later.
CDemoSetPage::CDemoSetPage(CDemoDlg& page) : QWidget(&page), m_page(page) {
    showWarning = [this](const QString& title, const QString& text) {
        ShowMessageBox(this, text, title, QMessageBox::Warning);
    };
    askSaveLogName = [this]() -> QString {
        QFileDialog dialog(this, QString(), QString(), QStringLiteral("Log files (*.log)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("log"));
        if (dialog.exec() != QDialog::Accepted) {
            return {};
        }
        // value(0) gives an empty name if the dialog returns no file, which OnSaveLog treats like
        // a cancel.
        return dialog.selectedFiles().value(0);
    };
    OnInitDialog();
}

CDemoSetPage::~CDemoSetPage() = default;

void CDemoSetPage::Keep(int id, QWidget* widget) {
    m_controls.Add(id, widget);
}

QWidget* CDemoSetPage::Control(int id) const {
    return m_controls.Get(id);
}

// The casts in Combo, Edit and Button are unchecked, so the id must belong to a control of that
// kind. Button serves radio buttons, check boxes and push buttons alike, as they share
// QAbstractButton.
QComboBox* CDemoSetPage::Combo(int id) const {
    return static_cast<QComboBox*>(Control(id));
}

QLineEdit* CDemoSetPage::Edit(int id) const {
    return static_cast<QLineEdit*>(Control(id));
}

QAbstractButton* CDemoSetPage::Button(int id) const {
    return static_cast<QAbstractButton*>(Control(id));
}

void CDemoSetPage::OnInitDialog() {
    // Drawn on the page's own background, as the other pages' side panels are.
    resize(kPanelWidth, 600);

    m_pGroup = new QGroupBox(QStringLiteral("Gesture Define"), this);
    Keep(IDC_GESTURE_GROUP, m_pGroup);
    auto* grid = new QGridLayout(m_pGroup);
    grid->setContentsMargins(6, 4, 6, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    int row = 0;

    // The source row spans both columns, so its radios do not set the width of the field column:
    // the labels' column takes the room its longest label needs ("Rotation Step(degree):") and the
    // fields narrow to what is left of the panel's fixed width.
    auto* sources = new QHBoxLayout;
    // Both radios have the group box as parent, which makes them exclusive: checking one unchecks
    // the other, so OnGestureSource needs to look at "PC" alone.
    auto* pc = new QRadioButton(QStringLiteral("PC"), m_pGroup);
    auto* module = new QRadioButton(QStringLiteral("TP Module"), m_pGroup);
    Keep(IDC_SOURCE_PC, pc);
    Keep(IDC_SOURCE_MODULE, module);
    sources->addWidget(new QLabel(QStringLiteral("Gesture From:"), m_pGroup));
    sources->addWidget(pc);
    sources->addWidget(module);
    sources->addStretch(1);
    grid->addLayout(sources, row++, 0, 1, 2);

    // Labels take consecutive ids in the order of the addRow calls. The eleven calls use 1141 to
    // 1151, exactly the range OnGestureSource walks, so a row added or removed must move
    // IDC_LAST_LABEL with it.
    int label = IDC_FIRST_LABEL;
    const auto addRow = [&](const char* caption, int id, QWidget* field) {
        auto* text = new QLabel(QString::fromLatin1(caption), m_pGroup);
        Keep(label++, text);
        Keep(id, field);
        grid->addWidget(text, row, 0);
        grid->addWidget(field, row++, 1);
    };
    const auto codeList = [this] {
        auto* combo = new QComboBox(m_pGroup);
        // Entries are added from 0 upwards, so an entry's index is its code; the selection further
        // down relies on this.
        for (int code = 0; code < 256; ++code) {
            combo->addItem(CodeText(code));
        }
        combo->setMaxVisibleItems(16);
        return combo;
    };
    const auto stepEdit = [this] { return new QLineEdit(m_pGroup); };

    addRow("Move Left:", IDC_MOVE_LEFT, codeList());
    addRow("Move Right:", IDC_MOVE_RIGHT, codeList());
    addRow("Move Up:", IDC_MOVE_UP, codeList());
    addRow("Move Down:", IDC_MOVE_DOWN, codeList());
    addRow("Move Step:", IDC_MOVE_STEP, stepEdit());
    auto* switchPic = new QCheckBox(QStringLiteral("Switch Pic when moving"), m_pGroup);
    Keep(IDC_SWITCH_PIC, switchPic);
    // Goes into the grid directly, not through addRow, because the box carries its own caption and
    // must not use up a label id.
    grid->addWidget(switchPic, row++, 0, 1, 2);
    addRow("Zoom In:", IDC_ZOOM_IN, codeList());
    addRow("Zoom Out:", IDC_ZOOM_OUT, codeList());
    addRow("Zoom Step:", IDC_ZOOM_STEP, stepEdit());
    addRow("Rotation Left:", IDC_ROTATION_LEFT, codeList());
    addRow("Rotation Right:", IDC_ROTATION_RIGHT, codeList());
    addRow("Rotation Step(degree):", IDC_ROTATION_STEP, stepEdit());
    auto* set = new QPushButton(QStringLiteral("Set"), m_pGroup);
    Keep(IDC_SET, set);
    grid->addWidget(set, row++, 1, Qt::AlignRight);
    grid->setColumnStretch(1, 1);

    m_pReports = new GestureReportList(this);
    m_pListView = new LiveTableView(this);
    Keep(IDC_REPORT_LIST, m_pListView);
    // The model comes before the column widths, since a header without a model has no columns to
    // resize.
    m_pListView->setModel(m_pReports);
    m_pListView->setShowGrid(true);
    m_pListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pListView->verticalHeader()->hide();
    m_pListView->verticalHeader()->setDefaultSectionSize(m_pListView->fontMetrics().height() + 4);
    m_pListView->horizontalHeader()->setStretchLastSection(false);
    // 60 and 600 pixels of the classic dialog font; wider where this font needs it.
    const QFontMetrics metrics = m_pListView->horizontalHeader()->fontMetrics();
    m_pListView->setColumnWidth(0,
                                std::max(60, metrics.horizontalAdvance(QStringLiteral("Gesture Code")) + 16));
    // OnTouchPacket writes each byte as two hex digits and a space, so 64 * 3 = 192 zeros measure
    // a report of 64 bytes.
    m_pListView->setColumnWidth(1,
                                std::max(600, metrics.horizontalAdvance(QString(64 * 3, QLatin1Char('0')))));
    // Wider where a title needs more in this font; rows widen their columns as they come.
    controls::WidenColumnsToTexts(*m_pListView);
    m_pListView->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* showText = new QCheckBox(QStringLiteral("Show Point's Text"), this);
    Keep(IDC_SHOW_POINT_TEXT, showText);
    auto* mode = new QPushButton(QStringLiteral("M-Cap Mode"), this);
    Keep(IDC_CAP_MODE, mode);
    // OnSize reads this size back and gives it to the mode button too, so the larger of the two
    // hints is taken each way to fit both captions.
    showText->resize(std::max(showText->sizeHint().width(), mode->sizeHint().width()) + 4,
                     std::max(showText->sizeHint().height(), mode->sizeHint().height()));

    // The page's settings into the controls.
    const GestureSettings& s = m_page.Settings();
    // Must follow the order of kCodeLists, because the loop pairs the two arrays by position; a
    // swap would show one gesture's code in another's list.
    const std::array<std::uint8_t, 8> codes = {s.m_nPanelLeftCode,    s.m_nPanelRightCode,   s.m_nPanelUpCode,
                                               s.m_nPanelDownCode,    s.m_nZoomInCode,       s.m_nZoomOutCode,
                                               s.m_nRotationLeftCode, s.m_nRotationRightCode};
    for (std::size_t i = 0; i < kCodeLists.size(); ++i) {
        Combo(kCodeLists[i])->setCurrentIndex(codes[i]);
    }
    switchPic->setChecked(s.m_bSwitchPic);
    Edit(IDC_MOVE_STEP)->setText(QString::asprintf("%d", s.m_nPanelStep));
    // "Set" reads this text back, so the step it stores is the one shown: 0.126 appears as 0.13
    // and becomes 0.13.
    Edit(IDC_ZOOM_STEP)->setText(QString::asprintf("%.2f", static_cast<double>(s.m_fZoomStep)));
    Edit(IDC_ROTATION_STEP)->setText(QString::asprintf("%d", s.m_nRotationStep));
    (s.m_nGestureSource == 0 ? pc : module)->setChecked(true);
    // Called by hand because setChecked does not emit clicked; without it the controls would not
    // be enabled or disabled to match the source at the start.
    OnGestureSource();
    showText->setChecked(s.m_bShowPointText);

    connect(pc, &QRadioButton::clicked, this, &CDemoSetPage::OnGestureSource);
    connect(module, &QRadioButton::clicked, this, &CDemoSetPage::OnGestureSource);
    connect(showText, &QCheckBox::clicked, this, &CDemoSetPage::OnShowPointText);
    connect(set, &QPushButton::clicked, this, &CDemoSetPage::OnSet);
    connect(mode, &QPushButton::clicked, this, &CDemoSetPage::OnCapModeButton);
    // A scroll area reports the click in its viewport's coordinates, so the viewport does the
    // mapping; mapping from the view itself would shift the menu by the header's height.
    connect(m_pListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { OnListRClick(m_pListView->viewport()->mapToGlobal(pos)); });
}

// Stores 0 for "PC" and 1 for "TP Module", the two values OnTouchPacket tests. Codes and steps
// stay visible but disabled under "PC", and their values are kept for a switch back.
void CDemoSetPage::OnGestureSource() {
    const bool fromPc = Button(IDC_SOURCE_PC)->isChecked();
    for (int id = IDC_FIRST_LABEL; id <= IDC_LAST_LABEL; ++id) {
        Control(id)->setEnabled(!fromPc);
    }
    for (int id : kCodeLists) {
        Control(id)->setEnabled(!fromPc);
    }
    for (int id : {IDC_MOVE_STEP, IDC_ZOOM_STEP, IDC_ROTATION_STEP, IDC_SWITCH_PIC, IDC_SET}) {
        Control(id)->setEnabled(!fromPc);
    }
    m_page.SetGestureSource(fromPc ? 0 : 1);
}

void CDemoSetPage::OnShowPointText() {
    m_page.SetShowPointText(Button(IDC_SHOW_POINT_TEXT)->isChecked());
    m_page.InvalidatePicture();
}

void CDemoSetPage::Warn(const QString& text) {
    if (showWarning) {
        showWarning(kSettingTitle, text);
    }
}

// Stops at the first refused entry, so one press gives at most one warning. For the steps only an
// empty text is refused: "abc" passes and is stored as 0.
void CDemoSetPage::OnSet() {
    // Nothing reaches the page until every value has been read, so a refused entry changes
    // nothing.
    std::array<std::uint8_t, 8> codes{};
    for (std::size_t i = 0; i < kCodeLists.size(); ++i) {
        const QString error = ReadGestureCode(Combo(kCodeLists[i])->currentText(), codes[i]);
        if (!error.isEmpty()) {
            Warn(error);
            return;
        }
    }
    const QString moveStep = Edit(IDC_MOVE_STEP)->text();
    if (moveStep.isEmpty()) {
        Warn(QStringLiteral("Please input text in move step window!"));
        return;
    }
    const QString zoomStep = Edit(IDC_ZOOM_STEP)->text();
    if (zoomStep.isEmpty()) {
        Warn(QStringLiteral("Please input text in zoom step window!"));
        return;
    }
    const QString rotationStep = Edit(IDC_ROTATION_STEP)->text();
    if (rotationStep.isEmpty()) {
        Warn(QStringLiteral("Please input text in rotation step window!"));
        return;
    }
    // ApplyModuleGesture gives the steps their units. The move step is in panel coordinates: 100
    // with a panel maximum of 1000 and a picture area 500 wide moves 50 pixels. The zoom step is
    // added to the scale, so 0.1 takes 1.0 to 1.1, and the rotation step is in whole degrees.
    m_page.SetGestureSettings(codes, ScanDecimal(moveStep), Button(IDC_SWITCH_PIC)->isChecked(),
                              ScanFloat(zoomStep), ScanDecimal(rotationStep));
}

void CDemoSetPage::AddGestureRow(const QString& gesture, const QString& frame) {
    m_pReports->AddRow(gesture, frame);
}

void CDemoSetPage::AddGestureRows(const std::vector<GestureReportRow>& rows) {
    m_pReports->AddRows(rows);
}

// Changes the caption alone. OnCapModeButton decides by the caption, so the caller must keep it in
// step with g_ChipClass.
void CDemoSetPage::SetModeCaption(const QString& caption) {
    Button(IDC_CAP_MODE)->setText(caption);
}

void CDemoSetPage::OnClearList() {
    m_pReports->Clear();
}

void CDemoSetPage::OnSaveLog() {
    const QString path = askSaveLogName ? askSaveLogName() : QString();
    if (path.isEmpty()) {
        return;
    }
    // The rows are fetched after the name has been answered, so those added while the dialog was
    // open are in the log too. The list keeps its rows whether or not the write succeeds.
    const FileSaveResult saved = SaveFileAtomically(path, GestureReportLogText(m_pReports->Rows()));
    if (saved != FileSaveResult::Saved && showWarning) {
        // Has its own title, hence not through Warn. Both texts go into one arg call, so a "%2"
        // inside the path is not mistaken for the second placeholder.
        showWarning(QStringLiteral("Save Log"), QStringLiteral("Cannot write the log file %1: %2")
                                                    .arg(path, saved == FileSaveResult::NotRegularFile
                                                                   ? QStringLiteral("not a regular file")
                                                                   : QStringLiteral("write failed")));
    }
}

// The caption is the state: "M-Cap Mode" goes to class 1 and any other caption back to class 0.
// The class takes effect at the next report, where TrackTwoFingers stops a pair that has turned
// the picture from zooming when it is 1.
void CDemoSetPage::OnCapModeButton() {
    QAbstractButton* mode = Button(IDC_CAP_MODE);
    if (mode->text() == QLatin1String("M-Cap Mode")) {
        mode->setText(QStringLiteral("S-Cap Mode"));
        g_ChipClass = 1;
    } else {
        mode->setText(QStringLiteral("M-Cap Mode"));
        g_ChipClass = 0;
    }
}

void CDemoSetPage::OnListRClick(const QPoint& globalPos) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Clear"), this, &CDemoSetPage::OnClearList);
    menu.addAction(QStringLiteral("Save Log"), this, &CDemoSetPage::OnSaveLog);
    menu.addSeparator();
    // Commands of the graph page's list; they have nothing to do here.
    menu.addAction(QStringLiteral("Change List"))->setEnabled(false);
    menu.addAction(QStringLiteral("Close DataPacket"))->setEnabled(false);
    menu.exec(globalPos);
}

void CDemoSetPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    OnSize(width(), height());
}

void CDemoSetPage::OnSize(int cx, int cy) {
    // A resize that arrives before the controls are built has nothing to place.
    if (!m_pGroup) {
        return;
    }
    const int groupHeight = m_pGroup->sizeHint().height();
    m_pGroup->setGeometry(2, 2, cx - 4, groupHeight);
    const QWidget* showText = Control(IDC_SHOW_POINT_TEXT);
    const QSize box = showText->size();
    const int groupBottom = 2 + groupHeight;
    Control(IDC_SHOW_POINT_TEXT)->move(2, cy - box.height() - 2);
    Control(IDC_CAP_MODE)->setGeometry(box.width() + 2, cy - box.height() - 2, box.width(), box.height());
    // The list takes the height left over. With cy 600, a group 400 high and a box 24 high it runs
    // from 402 for 170 pixels to 572, two above the bottom controls at 574. At cy 420 the sum is
    // -10, and the limit makes the height 0.
    m_pListView->setGeometry(2, groupBottom, cx - 4, std::max(0, cy - box.height() - groupBottom - 4));
    for (int id : {IDC_SHOW_POINT_TEXT, IDC_CAP_MODE, IDC_REPORT_LIST}) {
        Control(id)->show();
    }
}

void CDemoSetPage::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // Draws only a sunken line one pixel wide; no fill brush is given, so the background shows
    // through. OnSize keeps the controls two pixels in from the edge, clear of this line.
    qDrawShadeRect(&painter, rect(), palette(), true, 1, 0);
}

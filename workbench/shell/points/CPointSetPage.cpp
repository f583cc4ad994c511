/*
 * Builds a form for gesture definitions, full screen and redraw cuts, and turns clicks and
 * selections in it into calls on the owning points page. List positions double as values: the
 * position in the code list is the gesture code, and the position in a cut list is the number of
 * pixels, so no item text is ever parsed. In the other direction the page calls SetFullScreenCheck
 * and ShowDefinition to bring the widgets in line with its own state.
 */
#include "shell/points/CPointSetPage.h"

#include "shell/points/CPointsDlg.h"
#include "shell/points/GestureDefs.h"

#include <qdrawutil.h>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The largest cut the redraw lists offer, in pixels.
constexpr int kMaxRedraw = 2000;
// Gesture codes offered for new definitions: 0 to 254 (0xFF is not a code).
constexpr int kCodeItems = 255;

}  // namespace

CPointSetPage::CPointSetPage(CPointsDlg& page, QWidget* parent) : QWidget(parent), m_page(page) {
    setObjectName(QStringLiteral("CPointSetPage"));

    auto* gestures = new QGroupBox(QStringLiteral("Gesture:"), this);
    auto* gestureGrid = new QGridLayout(gestures);
    // Controls that can be asked for by number are entered in m_controls as they are made; Control
    // looks there and nowhere else.
    m_pName = m_controls.Add(1076, new QLineEdit(gestures));
    // Every name fits a line of GestureDef.dat that the page can read back.
    m_pName->setMaxLength(kMaxGestureNameLength);
    m_pCode = m_controls.Add(1077, new QComboBox(gestures));
    // The items run from 0x0 to 0xfe without gaps. Sorting them or putting one in front would make
    // OnAdd and OnRemove send wrong codes.
    for (int code = 0; code < kCodeItems; ++code) {
        m_pCode->addItem(QStringLiteral("0x%1").arg(code, 0, 16));
    }
    // With nothing selected, Add and Remove do nothing until a code is picked or a definition is
    // shown.
    m_pCode->setCurrentIndex(-1);
    m_pAdd = m_controls.Add(1075, new QPushButton(QStringLiteral("Add"), gestures));
    m_pRemove = m_controls.Add(1055, new QPushButton(QStringLiteral("Remove"), gestures));
    gestureGrid->addWidget(new QLabel(QStringLiteral("Gesture Name:"), gestures), 0, 0);
    gestureGrid->addWidget(m_pName, 0, 1);
    gestureGrid->addWidget(m_pAdd, 0, 2);
    gestureGrid->addWidget(new QLabel(QStringLiteral("Gesture Code:"), gestures), 1, 0);
    gestureGrid->addWidget(m_pCode, 1, 1);
    gestureGrid->addWidget(m_pRemove, 1, 2);
    gestureGrid->setColumnStretch(1, 1);

    auto* setting = new QGroupBox(QStringLiteral("Setting:"), this);
    auto* settingGrid = new QGridLayout(setting);
    m_pFullScreen = m_controls.Add(1091, new QCheckBox(QStringLiteral("Full Screen"), setting));
    m_pRedrawX = m_controls.Add(1176, new QComboBox(setting));
    m_pRedrawY = m_controls.Add(1175, new QComboBox(setting));
    for (QComboBox* cut : {m_pRedrawX, m_pRedrawY}) {
        cut->clear();
        // The minus sign is only in the text: item " -15" stands at position 15 and is passed on
        // as a cut of 15.
        for (int px = 0; px <= kMaxRedraw; ++px) {
            cut->addItem(QStringLiteral(" -%1").arg(px));
        }
        cut->setCurrentIndex(0);
        cut->setMaxVisibleItems(20);
    }
    settingGrid->addWidget(m_pFullScreen, 0, 0, 1, 4);
    settingGrid->addWidget(new QLabel(QStringLiteral("Redraw(pixel):"), setting), 1, 0, 1, 4);
    settingGrid->addWidget(new QLabel(QStringLiteral("X:"), setting), 2, 0);
    settingGrid->addWidget(m_pRedrawX, 2, 1);
    settingGrid->addWidget(new QLabel(QStringLiteral("Y:"), setting), 2, 2);
    settingGrid->addWidget(m_pRedrawY, 2, 3);
    settingGrid->setColumnStretch(1, 1);
    settingGrid->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(gestures);
    layout->addWidget(setting);

    connect(m_pAdd, &QPushButton::clicked, this, &CPointSetPage::OnAdd);
    connect(m_pRemove, &QPushButton::clicked, this, &CPointSetPage::OnRemove);
    // clicked and activated come from the user's actions, not from setChecked or setCurrentIndex,
    // so the page can set these widgets without being called back.
    connect(m_pFullScreen, &QCheckBox::clicked, this, &CPointSetPage::OnFullScreen);
    connect(m_pRedrawX, &QComboBox::activated, this, &CPointSetPage::OnRedrawChange);
    connect(m_pRedrawY, &QComboBox::activated, this, &CPointSetPage::OnRedrawChange);
}

QWidget* CPointSetPage::Control(int id) const {
    return m_controls.Get(id);
}

void CPointSetPage::OnAdd() {
    const QString name = m_pName->text();
    const int code = m_pCode->currentIndex();
    if (name.isEmpty() || code < 0) {
        return;
    }
    // The code fits a byte, as the positions end at 254.
    m_page.AddGesture(name, static_cast<std::uint8_t>(code));
}

void CPointSetPage::OnRemove() {
    const int code = m_pCode->currentIndex();
    if (code < 0) {
        return;
    }
    // The name field plays no part here; the selected code alone decides what is removed.
    m_page.RemoveGesture(static_cast<std::uint8_t>(code));
}

void CPointSetPage::OnFullScreen() {
    m_page.SetFullScreen(m_pFullScreen->isChecked());
}

void CPointSetPage::OnRedrawChange() {
    // Both cuts are sent whichever list changed, so the page gets a complete pair.
    m_page.SetRedrawCuts(m_pRedrawX->currentIndex(), m_pRedrawY->currentIndex());
}

void CPointSetPage::SetFullScreenCheck(bool checked) {
    m_pFullScreen->setChecked(checked);
}

void CPointSetPage::ShowDefinition(const QString& name, int code) {
    m_pName->setText(name);
    // A code the list does not offer, such as 255, clears the selection instead of leaving the
    // previous code next to the new name.
    m_pCode->setCurrentIndex(code < kCodeItems ? code : -1);
}

void CPointSetPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    qDrawShadePanel(&p, rect(), palette(), true, 1);
}

#include "fwbuild/tri/CToolsTabTri.h"

#include "fwbuild/tri/TriPageTemplate.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

using namespace tripage;

namespace {

QWidget* makeControl(const ControlDef& def, QWidget* parent) {
    const QString text = QString::fromUtf8(def.text);
    switch (def.kind) {
        case Kind::Group:
            return new QGroupBox(text, parent);
        case Kind::Label:
            return new QLabel(text, parent);
        case Kind::PathEdit: {
            auto* edit = new QLineEdit(parent);
            edit->setReadOnly(true);
            return edit;
        }
        case Kind::Push: {
            auto* button = new QPushButton(text, parent);
            button->setAutoDefault(false);
            return button;
        }
        case Kind::Radio: {
            auto* radio = new QRadioButton(text, parent);
            // Each pair is exclusive through its own group, so both of a pair can start unchecked.
            radio->setAutoExclusive(false);
            return radio;
        }
        case Kind::DropList:
            return new QComboBox(parent);
        case Kind::HiddenLabel: {
            auto* label = new QLabel(parent);
            label->hide();
            return label;
        }
        case Kind::HiddenProgress: {
            auto* bar = new QProgressBar(parent);
            bar->setTextVisible(false);
            bar->hide();
            return bar;
        }
    }
    return nullptr;
}

}  // namespace

CToolsTabTri::CToolsTabTri(TriConverterSetup setup) : m_converter(std::move(setup)) {}

CToolsTabTri::~CToolsTabTri() = default;

void CToolsTabTri::BuildControls() {
    for (const ControlDef& def : TriPageControls()) {
        QWidget* control = makeControl(def, this);
        control->setGeometry(def.x, def.y, def.w, def.h);
        control->setEnabled(def.enabled);
        if (def.id != 0) {
            control->setObjectName(QStringLiteral("ctrl_%1").arg(def.id));
            m_controls.Add(def.id, control);
        }
    }
    for (const auto& pair : {std::pair{IDC_WRITE, IDC_READ}, std::pair{IDC_BOOTLOAD, IDC_APP}}) {
        auto* group = new QButtonGroup(this);
        group->addButton(Control<QRadioButton>(pair.first));
        group->addButton(Control<QRadioButton>(pair.second));
    }
    auto* chips = Control<QComboBox>(IDC_IC_TYPE);
    for (const TriChip chip : kTriChips) {
        chips->addItem(QString::fromLatin1(TriChipName(chip)));
    }
}

void CToolsTabTri::OnInitDialog() {
    BuildControls();
    Control<QRadioButton>(IDC_WRITE)->setChecked(true);
    Control<QComboBox>(IDC_IC_TYPE)->setCurrentIndex(0);
    m_converter.SetDialogParent(this);

    connect(Control<QPushButton>(IDC_BROWSE), &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(Control<QPushButton>(IDC_START), &QPushButton::clicked, this, [this] { OnStartStop(); });
    connect(Control<QComboBox>(IDC_IC_TYPE), &QComboBox::currentIndexChanged, this,
            [this] { OnSelchangeIcType(); });
    connect(&m_converter, &TriConverter::Changed, this, [this] { ShowState(); });
}

void CToolsTabTri::OnDestroy() {
    m_converter.Close();
}

void CToolsTabTri::OnBrowse() {
    if (const std::optional<QString> path = m_converter.Browse()) {
        Control<QLineEdit>(IDC_SOURCE_PATH)->setText(*path);
    }
}

void CToolsTabTri::OnStartStop() {
    TriStartChoices choices;
    choices.sourcePath = Control<QLineEdit>(IDC_SOURCE_PATH)->text();
    choices.chipIndex = Control<QComboBox>(IDC_IC_TYPE)->currentIndex();
    choices.write = Control<QRadioButton>(IDC_WRITE)->isChecked();
    choices.bootLoad = Control<QRadioButton>(IDC_BOOTLOAD)->isChecked();
    m_converter.OnStartStop(Control<QPushButton>(IDC_START)->text(), choices);
}

void CToolsTabTri::OnSelchangeIcType() {
    auto* bootLoad = Control<QRadioButton>(IDC_BOOTLOAD);
    auto* app = Control<QRadioButton>(IDC_APP);
    const ModeRadios radios =
        ModeRadiosForChip(Control<QComboBox>(IDC_IC_TYPE)->currentIndex(),
                          {bootLoad->isEnabled(), bootLoad->isChecked(), app->isChecked()});
    bootLoad->setEnabled(radios.enabled);
    app->setEnabled(radios.enabled);
    // Checking App unchecks BootLoad through their group.
    bootLoad->setChecked(radios.bootLoad);
    app->setChecked(radios.app);
}

void CToolsTabTri::ShowState() {
    Control<QPushButton>(IDC_START)->setText(m_converter.StartCaption());
    Control<QLineEdit>(IDC_OUTPUT_PATH)->setText(m_converter.OutputText());
    auto* bar = Control<QProgressBar>(IDC_PROGRESS);
    auto* text = Control<QLabel>(IDC_PROGRESS_TEXT);
    const bool shown = m_converter.ProgressShown();
    if (shown) {
        // A range beyond int never occurs: images are at most 64 KiB.
        bar->setRange(0, static_cast<int>(m_converter.ProgressTotal()));
        bar->setValue(static_cast<int>(m_converter.ProgressDone()));
        text->setText(ProgressText(m_converter.ProgressTotal(), m_converter.ProgressDone()));
    }
    bar->setVisible(shown);
    text->setVisible(shown);
}

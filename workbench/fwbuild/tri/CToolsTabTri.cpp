/*
 * Connects the tab's controls to the converter, which owns the conversion and its state. A press
 * of the start button gathers the choices and hands them over; the converter answers with its
 * Changed signal, and ShowState then copies caption, output path and progress back into the
 * controls. OnInitDialog must run before any other handler, since it creates the controls they
 * look up.
 */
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

CToolsTabTri::CToolsTabTri(TriConverterSetup setup) : m_converter(std::move(setup)) {}

CToolsTabTri::~CToolsTabTri() = default;

void CToolsTabTri::BuildControls() {
    for (const controls::BuiltControl& built : controls::BuildControls(TriPageControls(), this, m_controls)) {
        if (auto* radio = qobject_cast<QRadioButton*>(built.widget)) {
            // Each pair is exclusive through its own group, so both of a pair can start unchecked.
            radio->setAutoExclusive(false);
        }
    }
    Control<QProgressBar>(IDC_PROGRESS)->setTextVisible(false);
    for (const auto& pair : {std::pair{IDC_WRITE, IDC_READ}, std::pair{IDC_BOOTLOAD, IDC_APP}}) {
        auto* group = new QButtonGroup(this);
        group->addButton(Control<QRadioButton>(pair.first));
        group->addButton(Control<QRadioButton>(pair.second));
    }
    auto* chips = Control<QComboBox>(IDC_IC_TYPE);
    // The position in kTriChips becomes the list index that OnStartStop passes on as chipIndex.
    for (const TriChip chip : kTriChips) {
        chips->addItem(QString::fromLatin1(TriChipName(chip)));
    }
}

void CToolsTabTri::OnInitDialog() {
    BuildControls();
    // The starting values are set before the signals are connected, so OnSelchangeIcType does not
    // run for them.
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
    // Close joins the worker and resets the caption without showing a message for the run it
    // ended.
    m_converter.Close();
}

void CToolsTabTri::OnBrowse() {
    // A cancelled dialog gives no path and leaves the old one in the field.
    if (const std::optional<QString> path = m_converter.Browse()) {
        Control<QLineEdit>(IDC_SOURCE_PATH)->setText(*path);
    }
}

void CToolsTabTri::OnStartStop() {
    TriStartChoices choices;
    choices.sourcePath = Control<QLineEdit>(IDC_SOURCE_PATH)->text();
    choices.chipIndex = Control<QComboBox>(IDC_IC_TYPE)->currentIndex();
    choices.write = Control<QRadioButton>(IDC_WRITE)->isChecked();
    // When neither mode is checked this is false, and the converter takes App.
    choices.bootLoad = Control<QRadioButton>(IDC_BOOTLOAD)->isChecked();
    // The caption decides the action: the start caption begins a conversion, any other text stops
    // one. The choices are read beforehand, because the converter may open dialogs during the
    // call.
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
    // An exclusive group ignores setChecked(false) on its checked button, so a move from BootLoad
    // to App takes effect only here, when App is checked.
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
        // The range is set first because QProgressBar ignores a value outside it: 40000 would be
        // dropped while the range still ended at 32768.
        bar->setValue(static_cast<int>(m_converter.ProgressDone()));
        text->setText(ProgressText(m_converter.ProgressTotal(), m_converter.ProgressDone()));
    }
    bar->setVisible(shown);
    text->setVisible(shown);
}

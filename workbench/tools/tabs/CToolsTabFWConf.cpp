/*
 * Runs the firmware configuration page: GUI handlers collect a job, a worker carries it out, and
 * results come back as calls posted to the GUI thread. OnGet and OnSet store the chip, and for a
 * write the changes, in members that the flows read later, then hand the flow to Post. A read
 * returns its fields through ShowFields. The end of either run arrives at OnFlowEnded, which gives
 * the buttons back. The worker must be stopped before the page goes, because both flows capture
 * the page.
 */
#include "tools/tabs/CToolsTabFWConf.h"

#include "shell/CrossThreadSend.h"
#include "shell/MessageBox.h"
#include "tools/runtime/ToolWorker.h"
#include "tools/tabs/FwConfPageTemplate.h"
#include "tools/tabs/FwConfReporter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

using namespace fwconfpage;

namespace {

// "0x00" .. "0xff", the item index being the value.
void fillBytes(QComboBox* list) {
    // The whole range 0 to 255 is added in order because ReadEdits takes the current index as the
    // byte and ShowFields selects by it. Value 10 becomes item 10, "0x0a".
    for (int value = 0; value <= 0xFF; ++value) {
        list->addItem(QStringLiteral("0x%1").arg(value, 2, 16, QLatin1Char('0')));
    }
    list->setCurrentIndex(0);
}

// The worker is given an empty registry, since this page posts its two flows directly. Being
// static, it outlives any worker that refers to it.
const FlowRegistry& noOperations() {
    static const FlowRegistry registry;
    return registry;
}

}  // namespace

CToolsTabFWConf::CToolsTabFWConf()
    : m_getFlow{0, "firmware configuration read",
                [this](FlowContext& ctx) {
                    // This callback belongs to the worker's run, so it must not touch widgets
                    // itself. The fields are copied into the posted call, which may run after the
                    // reference has ended.
                    fwconfig::GetConfig(ctx, m_jobChip, [this](const fwconfig::Fields& fields) {
                        PostAcrossThreads(this, [this, fields] { ShowFields(fields); });
                    });
                },
                RepeatRule::BoxesShown, true},
      m_setFlow{0, "firmware configuration write",
                [this](FlowContext& ctx) { fwconfig::SetConfig(ctx, m_jobChip, m_jobChanges); },
                RepeatRule::BoxesShown, true} {}

CToolsTabFWConf::~CToolsTabFWConf() {
    // The worker's flows reach into the page: it ends first.
    if (m_pWorker) {
        m_pWorker->Stop();
    }
}

void CToolsTabFWConf::BuildControls() {
    controls::BuildControls(FwConfPageControls(), this, m_controls);
    // The group frames the fields: keep it behind them.
    Control(IDC_SETTING_GROUP)->lower();
}

// The lists are filled before the signals are connected, so adding the first chip doesn't run
// OnChipTypeChange on a half-built page.
void CToolsTabFWConf::OnInitDialog() {
    BuildControls();
    auto* chipType = Control<QComboBox>(IDC_CHIP_TYPE);
    for (const char* name : fwconfig::kChipNames) {
        chipType->addItem(QString::fromLatin1(name));
    }
    chipType->setCurrentIndex(0);
    auto* slave = Control<QComboBox>(IDC_SLAVE_ADDRESS);
    // Even addresses only, 0x70, 0x72 and so on to 0x7e, which makes eight items.
    for (int address = 0x70; address <= 0x7E; address += 2) {
        slave->addItem(QStringLiteral("0x%1").arg(address, 0, 16));
    }
    slave->setCurrentIndex(0);
    fillBytes(Control<QComboBox>(IDC_FACTORY_ID));
    auto* ioVol = Control<QComboBox>(IDC_IO_VOL);
    for (const char* voltage : fwconfig::kIoVoltages) {
        ioVol->addItem(QString::fromLatin1(voltage));
    }
    ioVol->setCurrentIndex(0);
    fillBytes(Control<QComboBox>(IDC_HIDDEN_LIST));
    // Both stay out of sight until a flow shows them through the reporter.
    Control(IDC_STATUS)->setVisible(false);
    Control(IDC_PROGRESS)->setVisible(false);

    connect(Control<QPushButton>(IDC_SET), &QPushButton::clicked, this, [this] { OnSet(); });
    connect(Control<QPushButton>(IDC_GET), &QPushButton::clicked, this, [this] { OnGet(); });
    connect(chipType, &QComboBox::currentIndexChanged, this, [this] { OnChipTypeChange(); });

    // The reporter comes first because the worker is constructed with a reference to it.
    m_pReporter = std::make_unique<FwConfReporter>(*this);
    m_pWorker = std::make_unique<ToolWorker>(*m_pReporter, noOperations());
    m_pWorker->Start();
}

void CToolsTabFWConf::OnDestroy() {
    if (m_pWorker) {
        m_pWorker->Stop();
    }
    m_bBusy = false;
}

fwconfig::Chip CToolsTabFWConf::SelectedChip() const {
    return fwconfig::ChipOf(Control<QComboBox>(IDC_CHIP_TYPE)->currentText());
}

// Also called by OnFlowEnded, so one rule decides whether Set is available: no run in progress and
// a chip that can be written.
void CToolsTabFWConf::OnChipTypeChange() {
    Control(IDC_SET)->setEnabled(!m_bBusy && fwconfig::CanSet(SelectedChip()));
}

// Fields without a tick are left as Edits initialises them. The address is taken as text because
// its box can hold one that isn't in the list, while the voltage and factory ID are taken as
// indexes.
fwconfig::Edits CToolsTabFWConf::ReadEdits() const {
    const auto ticked = [this](int id) { return Control<QCheckBox>(id)->isChecked(); };
    fwconfig::Edits edits;
    if (ticked(IDC_CHECK_SLAVE)) {
        edits.slaveAddress = Control<QComboBox>(IDC_SLAVE_ADDRESS)->currentText();
    }
    if (ticked(IDC_CHECK_IO_VOL)) {
        edits.ioVoltage = Control<QComboBox>(IDC_IO_VOL)->currentIndex();
    }
    if (ticked(IDC_CHECK_FACTORY_ID)) {
        edits.factoryId = Control<QComboBox>(IDC_FACTORY_ID)->currentIndex();
    }
    if (ticked(IDC_CHECK_PROJECT)) {
        edits.projectCode = Control<QLineEdit>(IDC_PROJECT_CODE)->text();
    }
    if (ticked(IDC_CHECK_CUSTOMER)) {
        edits.customerCode = Control<QLineEdit>(IDC_CUSTOMER_CODE)->text();
    }
    return edits;
}

void CToolsTabFWConf::Post(const FlowSpec& flow) {
    // A flow that the worker doesn't accept leaves the busy flag and the buttons as they were,
    // since no end of run would come to restore them.
    if (m_bBusy || !m_pWorker || !m_pWorker->PostFlow(flow, ImageBuffer{}, QString())) {
        return;
    }
    m_bBusy = true;
    Control(IDC_GET)->setEnabled(false);
    Control(IDC_SET)->setEnabled(false);
}

void CToolsTabFWConf::OnGet() {
    // The chip is stored before posting because the worker may start at once.
    m_jobChip = SelectedChip();
    Post(m_getFlow);
}

void CToolsTabFWConf::OnSet() {
    // Check gives either a box explaining the refusal or the changes to write. A refusal ends
    // here, with nothing posted and the job members unchanged.
    const auto checked = fwconfig::Check(ReadEdits());
    if (const FlowBox* refusal = std::get_if<FlowBox>(&checked)) {
        ShowMessageBox(this, refusal->text, refusal->caption, refusal->icon);
        return;
    }
    m_jobChip = SelectedChip();
    m_jobChanges = std::get<fwconfig::Changes>(checked);
    Post(m_setFlow);
}

void CToolsTabFWConf::ShowFields(const fwconfig::Fields& fields) {
    if (fields.slaveAddress) {
        Control<QComboBox>(IDC_SLAVE_ADDRESS)->setEditText(fwconfig::SlaveAddressText(*fields.slaveAddress));
    }
    // A value the list has no item for leaves it without a selection.
    const auto select = [this](int id, std::uint8_t value) {
        auto* list = Control<QComboBox>(id);
        // An index equal to the count is already past the end, so it selects nothing. The factory
        // list has 256 items and therefore takes every byte.
        list->setCurrentIndex(value < list->count() ? value : -1);
    };
    if (fields.ioVoltage) {
        select(IDC_IO_VOL, *fields.ioVoltage);
    }
    if (fields.factoryId) {
        select(IDC_FACTORY_ID, *fields.factoryId);
    }
    Control<QLineEdit>(IDC_PROJECT_CODE)->setText(fields.projectCode);
    Control<QLineEdit>(IDC_CUSTOMER_CODE)->setText(fields.customerCode);
}

void CToolsTabFWConf::OnFlowEnded() {
    // With another flow still waiting, the page stays busy and the last one to end releases it.
    if (m_pWorker && m_pWorker->Pending() > 0) {
        return;
    }
    // Cleared before OnChipTypeChange, which would otherwise leave Set disabled.
    m_bBusy = false;
    Control(IDC_GET)->setEnabled(true);
    OnChipTypeChange();
}

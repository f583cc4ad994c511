#include "fwbuild/CDlgParam.h"

#include "fwbuild/ParamControls.h"
#include "fwbuild/ParamPageTemplate.h"
#include "fwbuild/TrimGridView.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

using namespace paramdlg;

namespace {

QRect Place(const ControlDef& c) {
    return QRect(qRound(c.x * kUnitX), qRound(c.y * kUnitY), qRound(c.w * kUnitX), qRound(c.h * kUnitY));
}

}  // namespace

CDlgParam::CDlgParam(BuildChipSettings& window, ConfHexFile file, StatusReport report)
    : m_model(window, std::move(file), std::move(report)) {}

CDlgParam::~CDlgParam() = default;

QComboBox* CDlgParam::Combo(int id) const {
    return m_controls.Get<QComboBox>(id);
}

TrimGridView* CDlgParam::Grid(int id) const {
    return m_controls.Get<TrimGridView>(id);
}

QGroupBox* CDlgParam::FunctionGroup() const {
    return m_controls.Get<QGroupBox>(IDC_GROUP_FUNCTION);
}

void CDlgParam::OnInitDialog() {
    BuildControls();
    m_model.ClearTrims();
    m_model.ReadTrimsFromChip();
    m_model.LoadHexParams();
    Sync();
}

void CDlgParam::BuildControls() {
    setFixedSize(qRound(kDialogUnitsWide * kUnitX), qRound(kDialogUnitsHigh * kUnitY));
    for (const ControlDef& c : Controls()) {
        QWidget* widget = nullptr;
        switch (c.kind) {
            case Kind::Group:
                widget = new QGroupBox(QString::fromLatin1(c.text), this);
                break;
            case Kind::Label:
                widget = new QLabel(QString::fromLatin1(c.text), this);
                break;
            case Kind::DropList:
            case Kind::DropCombo: {
                auto* combo = new QComboBox(this);
                if (c.kind == Kind::DropCombo) {
                    combo->setEditable(true);
                    combo->setInsertPolicy(QComboBox::NoInsert);
                    combo->setCompleter(nullptr);
                    // Enter in the field would choose a matching entry; typed text must not act.
                    combo->lineEdit()->installEventFilter(this);
                }
                const int id = c.id;
                connect(combo, &QComboBox::activated, this, [this, id](int index) {
                    m_model.OnSelchange(id, index);
                    Sync();
                });
                widget = combo;
                break;
            }
            case Kind::Grid: {
                const bool tx = c.id == IDC_GRID_TX;
                TrimGridModel::Source source;
                if (tx) {
                    source = {[this]() -> const GridShape& { return m_model.TxGrid(); },
                              [this](int r, int col) { return m_model.TxCellText(r, col); },
                              [this](int r, int col) { return m_model.TxCellFromChip(r, col); },
                              [this](int r, int col, std::string_view text) {
                                  m_model.OnSetTxCellText(r, col, text);
                              }};
                } else {
                    source = {[this]() -> const GridShape& { return m_model.RxGrid(); },
                              [this](int r, int col) { return m_model.RxCellText(r, col); },
                              [this](int r, int col) { return m_model.RxCellFromChip(r, col); },
                              [this](int r, int col, std::string_view text) {
                                  m_model.OnSetRxCellText(r, col, text);
                              }};
                }
                widget = new TrimGridView(std::move(source), this);
                break;
            }
        }
        widget->setGeometry(Place(c));
        if (c.id != 0) {
            m_controls.Add(c.id, widget);
        }
    }
}

bool CDlgParam::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            return true;
        }
    }
    return CPageDlg::eventFilter(watched, event);
}

void CDlgParam::Sync() {
    for (int id : kLists) {
        QComboBox* combo = Combo(id);
        const ParamList& list = m_model.List(id);
        Shown& shown = m_shown[id];
        const bool itemsChanged = shown.items != list.items;
        if (itemsChanged) {
            combo->clear();
            for (const std::string& item : list.items) {
                combo->addItem(QString::fromStdString(item));
            }
            shown.items = list.items;
        }
        if (itemsChanged || shown.selected != list.selected || shown.editText != list.editText) {
            combo->setCurrentIndex(list.selected);
            if (list.selected < 0 && combo->isEditable()) {
                combo->setEditText(QString::fromStdString(list.editText));
            }
            shown.selected = list.selected;
            shown.editText = list.editText;
        }
        if (shown.enabled != list.enabled) {
            combo->setEnabled(list.enabled);
            shown.enabled = list.enabled;
        }
    }
    Grid(IDC_GRID_TX)->Refresh();
    Grid(IDC_GRID_RX)->Refresh();
}

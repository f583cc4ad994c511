/*
 * Connects the page's widgets to two objects that hold its state: m_model for the lists and trim
 * grids, m_diagram for the function blocks. A choice in a list goes to m_model and comes back to
 * the widgets through Sync. Pointer events go to m_diagram, whose answer Apply shows, and a
 * completed click goes on to RunPendingBlock. A block's routine ends with RoutineEnded, at once
 * or, for the pin-order editor, when the editor closes.
 */
#include "fwbuild/CDlgParam.h"

#include "fwbuild/CPanelPage.h"
#include "fwbuild/FunctionDiagramView.h"
#include "fwbuild/ParamControls.h"
#include "fwbuild/ParamPageTemplate.h"
#include "fwbuild/PixelGeometryQt.h"
#include "fwbuild/TrimGridView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>

using namespace paramdlg;

// Members are initialised in the order of their declaration, so m_file and m_report must stay
// declared ahead of m_model and m_diagram, which receive them. The parameters themselves are moved
// from by then and must not be used.
CDlgParam::CDlgParam(BuildChipSettings& window, ConfHexFile file, StatusReport report)
    : m_file(std::move(file)),
      m_report(std::move(report)),
      m_model(window, m_file, m_report),
      m_diagram(m_file, m_report) {}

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
    // The controls come first because DiagramFrame reads the geometry of one of them and the later
    // steps fill them. Sync comes last, to show in one pass what the model has loaded.
    BuildControls();
    m_model.ClearTrims();
    m_model.ReadTrimsFromChip();
    m_diagram.Init();
    m_diagram.Layout(DiagramFrame());
    new FunctionDiagramView(m_diagram, DiagramFrame(), this);
    m_model.LoadHexParams();
    ShowSubFunctions(fnblocks::AllHidden());
    SetRadios(RadioCheck::Neither);
    Sync();
}

void CDlgParam::OnDestroy() {
    if (m_pinOrder) {
        // Disconnected before the delete, so the finished handler cannot run and touch the radios
        // or the diagram while the page is going away.
        m_pinOrder->disconnect(this);
        delete m_pinOrder.data();
    }
}

void CDlgParam::BuildControls() {
    setFixedSize(qRound(kDialogUnitsWide * kUnitX), qRound(kDialogUnitsHigh * kUnitY));
    // The diagram follows the pointer without a button held.
    setMouseTracking(true);
    controls::BuildOptions options{.unitX = kUnitX, .unitY = kUnitY};
    // Makes the controls of the template that need a widget of this page's own. An id other than
    // IDC_GRID_TX gets the RX grid, so a further custom control would need its own branch. The
    // functions capture the page and ask the model at each call, so the grids hold no copy of the
    // cells here.
    options.makeCustom = [this](const ControlDef& c) -> QWidget* {
        TrimGridModel::Source source;
        if (c.id == IDC_GRID_TX) {
            source = {
                [this]() -> const GridShape& { return m_model.TxGrid(); },
                [this](int r, int col) { return m_model.TxCellText(r, col); },
                [this](int r, int col) { return m_model.TxCellFromChip(r, col); },
                [this](int r, int col, std::string_view text) { m_model.OnSetTxCellText(r, col, text); }};
        } else {
            source = {
                [this]() -> const GridShape& { return m_model.RxGrid(); },
                [this](int r, int col) { return m_model.RxCellText(r, col); },
                [this](int r, int col) { return m_model.RxCellFromChip(r, col); },
                [this](int r, int col, std::string_view text) { m_model.OnSetRxCellText(r, col, text); }};
        }
        return new TrimGridView(std::move(source), this);
    };
    const std::vector<controls::BuiltControl> placed =
        controls::BuildControls(Controls(), this, m_controls, options);
    // A text the template's width cuts widened its row: the page grows by as much.
    setFixedSize(size() + controls::Growth(placed, options));
    for (const controls::BuiltControl& built : placed) {
        switch (built.def->kind) {
            case Kind::Group:
                // A frame only: the pointer reaches what lies inside it (the diagram).
                built.widget->setAttribute(Qt::WA_TransparentForMouseEvents);
                break;
            case Kind::Radio: {
                const bool enable = built.def->id == IDC_ENABLE;
                // Qt sends clicked for the operator's action but not for setChecked, so SetRadios
                // does not reach the diagram through here.
                connect(static_cast<QRadioButton*>(built.widget), &QRadioButton::clicked, this,
                        [this, enable] {
                            if (enable) {
                                m_diagram.OnEnable();
                            } else {
                                m_diagram.OnDisable();
                            }
                        });
                break;
            }
            case Kind::DropList:
            case Kind::DropCombo: {
                auto* combo = static_cast<QComboBox*>(built.widget);
                if (built.def->kind == Kind::DropCombo) {
                    // Without a completer, typed text is not turned into a matching entry.
                    combo->setCompleter(nullptr);
                    // Enter in the field would choose a matching entry; typed text must not act.
                    combo->lineEdit()->installEventFilter(this);
                }
                const int id = built.def->id;
                // Qt sends activated for a choice by the operator, not for setCurrentIndex, so
                // Sync cannot call back into this handler. Sync goes over all the lists and both
                // grids, so a choice that alters others shows there too.
                connect(combo, &QComboBox::activated, this, [this, id](int index) {
                    m_model.OnSelchange(id, index);
                    Sync();
                });
                break;
            }
            default:
                break;
        }
    }
}

// Swallows both Enter keys in the editable fields the filter is installed on; other keys pass, so
// typing works as usual.
bool CDlgParam::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            return true;
        }
    }
    return CPageDlg::eventFilter(watched, event);
}

// Compares the model with what was last shown (m_shown), not with the widgets. If entry 3 is
// selected and the operator types over it, the model and m_shown still agree on 3, so the typed
// text stays.
void CDlgParam::Sync() {
    for (int id : kLists) {
        QComboBox* combo = Combo(id);
        const ParamList& list = m_model.List(id);
        // A new record starts with selected at -2, which is neither an entry's index nor the -1 of
        // no selection, so the first pass sets the list.
        Shown& shown = m_shown[id];
        const bool itemsChanged = shown.items != list.items;
        if (itemsChanged) {
            combo->clear();
            for (const std::string& item : list.items) {
                combo->addItem(QString::fromStdString(item));
            }
            shown.items = list.items;
        }
        // Clearing and refilling a combo box moves its current index, so new items force the
        // selection to be set again even when the model's is the same.
        if (itemsChanged || shown.selected != list.selected || shown.editText != list.editText) {
            combo->setCurrentIndex(list.selected);
            // With no entry selected, the model's own text is shown. It must follow
            // setCurrentIndex, which can replace the field's text.
            if (list.selected < 0 && combo->isEditable()) {
                combo->setEditText(QString::fromStdString(list.editText));
            }
            shown.selected = list.selected;
            shown.editText = list.editText;
        }
        // Kept apart from the selection, so enabling or disabling a list does not overwrite typed
        // text.
        if (shown.enabled != list.enabled) {
            combo->setEnabled(list.enabled);
            shown.enabled = list.enabled;
        }
    }
    Grid(IDC_GRID_TX)->Refresh();
    Grid(IDC_GRID_RX)->Refresh();
}

// ---- The function diagram ---------------------------------------------------------------------

CPanelPage* CDlgParam::PinOrderEditor() const {
    return m_pinOrder.data();
}

// The geometry is relative to the page, as are the pointer positions passed to the diagram.
PixelRect CDlgParam::DiagramFrame() const {
    return ToPixelRect(GetDlgItem(IDC_FUNCTION_FRAME)->geometry());
}

void CDlgParam::Apply(const FunctionDiagram::PointerResult& result) {
    for (const PixelRect& rect : result.invalidate) {
        update(ToQRect(rect));
    }
    // No description leaves the box as it is; an empty one clears it.
    if (result.description) {
        m_controls.Get<QPlainTextEdit>(IDC_DESCRIPTION)
            ->setPlainText(QString::fromStdString(*result.description));
    }
}

void CDlgParam::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        Apply(m_diagram.OnLButtonDown(ToPixelPoint(event->position().toPoint())));
    }
    CPageDlg::mousePressEvent(event);
}

void CDlgParam::mouseMoveEvent(QMouseEvent* event) {
    Apply(m_diagram.OnMouseMove(ToPixelPoint(event->position().toPoint())));
    CPageDlg::mouseMoveEvent(event);
}

void CDlgParam::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const FunctionDiagram::PointerResult result =
            m_diagram.OnLButtonUp(ToPixelPoint(event->position().toPoint()));
        Apply(result);
        // A block is selected on release, not on press. Its label is set even when an open
        // pin-order editor then keeps its routine from running.
        if (result.selected) {
            m_controls.Get<QLabel>(IDC_SELECTED_FUNCTION)
                ->setText(QString::fromStdString(m_diagram.SelectedLabel()));
            RunPendingBlock();
        }
    }
    CPageDlg::mouseReleaseEvent(event);
}

void CDlgParam::RunPendingBlock() {
    if (m_pinOrder) {
        // The editor's run takes the request: the block stays selected, its routine does not run.
        return;
    }
    const std::optional<BlockRoutine> routine = m_diagram.RunBlock(m_diagram.PendingBlock());
    // A block without a routine must still end its request.
    if (!routine) {
        m_diagram.RoutineEnded();
        return;
    }
    ShowSubFunctions(routine->controls);
    // Returns without RoutineEnded: the radios and the end of the routine are left to the editor's
    // finished handler.
    if (routine->runsPinOrder) {
        RunPinOrder();
        return;
    }
    SetRadios(routine->radios);
    m_diagram.RoutineEnded();
}

void CDlgParam::RunPinOrder() {
    // A new editor for each run; it goes when it closes.
    m_pinOrder = new CPanelPage(m_file, m_report, this);
    m_pinOrder->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_pinOrder, &QDialog::finished, this, [this] {
        // Cleared by hand because deletion on close is deferred: until then the pointer would
        // still be set, and RunPendingBlock would take the editor as open.
        m_pinOrder = nullptr;
        SetRadios(RadioCheck::Neither);
        m_diagram.RoutineEnded();
    });
    m_pinOrder->show();
}

// A missing text or enabled value leaves that property as an earlier block set it, while
// visibility is set for each control listed. Text is applied to buttons and labels; other widgets
// ignore it.
void CDlgParam::ShowSubFunctions(const fnblocks::SubFunctions& controls) {
    for (const fnblocks::SubFunction& c : controls) {
        QWidget* widget = GetDlgItem(c.id);
        if (c.text) {
            const QString text = QString::fromLatin1(c.text->data(), static_cast<qsizetype>(c.text->size()));
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                button->setText(text);
            } else if (auto* label = qobject_cast<QLabel*>(widget)) {
                label->setText(text);
            }
        }
        if (c.enabled) {
            widget->setEnabled(*c.enabled);
        }
        widget->setVisible(c.visible);
    }
}

// Neither matches none of the two comparisons below, so both radios are unchecked.
void CDlgParam::SetRadios(RadioCheck radios) {
    const auto set = [this](int id, bool checked) {
        auto* radio = m_controls.Get<QRadioButton>(id);
        // Exclusive buttons refuse to be unchecked; both may be.
        radio->setAutoExclusive(false);
        radio->setChecked(checked);
        // Exclusive again, so a later click on one radio unchecks the other.
        radio->setAutoExclusive(true);
    };
    set(IDC_ENABLE, radios == RadioCheck::Enable);
    set(IDC_DISABLE, radios == RadioCheck::Disable);
}

#include "tools/tabs/CToolsTabEdge.h"

#include "core/Records.h"
#include "shell/MessageBox.h"
#include "tools/tabs/EdgeCalculator.h"
#include "tools/tabs/EdgePageTemplate.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <span>
#include <vector>

using namespace edgepage;

namespace {

// Room between the page's edges and what it holds, after a label's text, between a column and an
// etched line, and at most between two rows of a column.
constexpr int kMargin = 6;
constexpr int kTextAir = 4;
constexpr int kLineGap = 8;
constexpr int kMostRowGap = 12;
// How much further apart the columns may stand where the page is wider than they need.
constexpr int kMostExtraLineGap = 24;
constexpr int kLineThickness = 2;
// The widest number a field is made to show whole: an input ("1234.567") and a result ("123456.78").
constexpr int kInputDigits = 8;
constexpr int kResultDigits = 9;

// The width that shows label's text whole, with a little air after it.
int labelWidth(const QLabel* label) {
    const int text = label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->frameWidth() +
                     2 * label->margin() + std::max(0, label->indent());
    return std::max(text, label->sizeHint().width()) + kTextAir;
}

// The width of a one-line field that shows digits characters whole.
int editWidth(const QLineEdit* edit, int digits) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const QMargins text = edit->textMargins();
    const QMargins contents = edit->contentsMargins();
    // The field's own side margins and the cursor beside the last digit.
    constexpr int kFieldRoom = 2 * 2 + 1;
    const int inner = edit->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0'))) + kFieldRoom +
                      text.left() + text.right() + contents.left() + contents.right();
    return edit->style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, edit->sizeHint().height()), edit)
        .width();
}

// The tops of rows of heights, from top down: as far apart as bottom allows, at most kMostRowGap.
std::vector<int> rowTops(const std::vector<int>& heights, int top, int bottom) {
    int total = 0;
    for (const int h : heights) {
        total += h;
    }
    const int gaps = std::max(1, static_cast<int>(heights.size()) - 1);
    const int gap = std::clamp((bottom - top - total) / gaps, 0, kMostRowGap);
    std::vector<int> tops;
    int y = top;
    for (const int h : heights) {
        tops.push_back(y);
        y += h + gap;
    }
    return tops;
}

// One column's rows: each as high as its label and field want, or, where the page is too low for
// that, as high as they need.
struct ColumnRows {
    std::vector<int> tops;
    std::vector<int> heights;
};

ColumnRows spreadRows(const ControlMap& controls, std::span<const EdgeRow> rows, int top, int bottom) {
    ColumnRows column;
    std::vector<int> least;
    for (const EdgeRow& row : rows) {
        const QWidget* label = controls.Get(row.label);
        const QWidget* field = row.field != 0 ? controls.Get(row.field) : nullptr;
        const int labelHeight = label->sizeHint().height();
        column.heights.push_back(std::max(labelHeight, field ? field->sizeHint().height() : 0));
        least.push_back(std::max(labelHeight, field ? field->minimumSizeHint().height() : 0));
    }
    int wanted = 0;
    for (const int h : column.heights) {
        wanted += h;
    }
    if (wanted > bottom - top) {
        column.heights = least;
    }
    column.tops = rowTops(column.heights, top, bottom);
    return column;
}

// Puts w at x in a row (top, height), as high as it wants but not higher than the row, centred on it.
void placeInRow(QWidget* w, int x, int width, int top, int height) {
    const int h = std::min(w->sizeHint().height(), height);
    w->setGeometry(x, top + (height - h) / 2, width, h);
}

// Fills a channel list and selects count (no selection when the list has no such entry).
void fillChannels(QComboBox* list, std::uint32_t count) {
    for (int n = kFewestChannels; n <= kMostChannels; ++n) {
        list->addItem(QString::number(n));
    }
    const auto index = static_cast<long long>(count) - kFewestChannels;
    list->setCurrentIndex(index >= 0 && index < list->count() ? static_cast<int>(index) : -1);
}

}  // namespace

CToolsTabEdge::CToolsTabEdge() = default;

void CToolsTabEdge::BuildControls() {
    int lines = 0;
    for (const controls::BuiltControl& built :
         controls::BuildControls(EdgePageControls(), this, m_controls)) {
        if (built.def->kind == Kind::HLine) {
            m_pTopLine = built.widget;
        } else if (built.def->kind == Kind::VLine && lines < static_cast<int>(m_pColumnLines.size())) {
            m_pColumnLines[static_cast<std::size_t>(lines++)] = built.widget;
        }
    }
}

void CToolsTabEdge::OnInitDialog() {
    BuildControls();
    fillChannels(Control<QComboBox>(IDC_TX_NUM), g_PanelConf.nTxNum);
    fillChannels(Control<QComboBox>(IDC_RX_NUM), g_PanelConf.nRxNum);
    connect(Control<QPushButton>(IDC_CALCULATE), &QPushButton::clicked, this, [this] { OnCalculate(); });
    LayOut();
}

void CToolsTabEdge::resizeEvent(QResizeEvent* event) {
    CPageDlg::resizeEvent(event);
    LayOut();
}

void CToolsTabEdge::changeEvent(QEvent* event) {
    CPageDlg::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        LayOut();
    }
}

void CToolsTabEdge::LayOut() {
    if (m_pTopLine == nullptr || m_pColumnLines[1] == nullptr) {
        return;  // not built yet
    }
    const auto label = [this](int id) { return Control<QLabel>(id); };
    // Each column as wide as its widest label and its widest field.
    int inputLabels = 0;
    int inputFields = 0;
    for (const EdgeRow& row : kInputRows) {
        inputLabels = std::max(inputLabels, labelWidth(label(row.label)));
        if (auto* edit = Control<QLineEdit>(row.field)) {
            inputFields = std::max(inputFields, editWidth(edit, kInputDigits));
        } else {
            inputFields = std::max(inputFields, Control(row.field)->sizeHint().width());
        }
    }
    int resultLabels = 0;
    int resultFields = 0;
    int headings = 0;
    for (const EdgeRow& row : kResultRows) {
        if (row.field == 0) {
            headings = std::max(headings, labelWidth(label(row.label)));
            continue;
        }
        resultLabels = std::max(resultLabels, labelWidth(label(row.label)));
        resultFields = std::max(resultFields, editWidth(Control<QLineEdit>(row.field), kResultDigits));
    }
    QWidget* button = Control(IDC_CALCULATE);
    const int buttonWidth = button->sizeHint().width();
    const int resultWidth = std::max(resultLabels + resultFields, headings);

    // The columns from the left; where the page has room to spare they stand a little apart.
    const int needed = kMargin + inputLabels + inputFields + buttonWidth + resultWidth +
                       2 * (2 * kLineGap + kLineThickness) + kMargin;
    const int lineGap = kLineGap + std::clamp((width() - needed) / 4, 0, kMostExtraLineGap);
    const int inputLabelX = kMargin;
    const int inputFieldX = inputLabelX + inputLabels;
    const int firstLineX = inputFieldX + inputFields + lineGap;
    const int buttonX = firstLineX + kLineThickness + lineGap;
    const int secondLineX = buttonX + buttonWidth + lineGap;
    const int resultLabelX = secondLineX + kLineThickness + lineGap;
    const int resultFieldX = resultLabelX + resultLabels;

    const int lineY = kLineThickness;
    const int top = lineY + kLineThickness + kMargin;
    const int bottom = height() - kMargin;
    m_pTopLine->setGeometry(0, lineY, width(), kLineThickness);
    m_pColumnLines[0]->setGeometry(firstLineX, top - kLineThickness, kLineThickness,
                                   bottom - top + kLineThickness);
    m_pColumnLines[1]->setGeometry(secondLineX, top - kLineThickness, kLineThickness,
                                   bottom - top + kLineThickness);

    const ColumnRows inputs = spreadRows(m_controls, kInputRows, top, bottom);
    for (std::size_t i = 0; i < std::size(kInputRows); ++i) {
        placeInRow(label(kInputRows[i].label), inputLabelX, inputLabels, inputs.tops[i], inputs.heights[i]);
        placeInRow(Control(kInputRows[i].field), inputFieldX, inputFields, inputs.tops[i], inputs.heights[i]);
    }
    placeInRow(button, buttonX, buttonWidth, inputs.tops[kButtonRow], inputs.heights[kButtonRow]);

    const ColumnRows results = spreadRows(m_controls, kResultRows, top, bottom);
    for (std::size_t i = 0; i < std::size(kResultRows); ++i) {
        const EdgeRow& row = kResultRows[i];
        if (row.field == 0) {
            placeInRow(label(row.label), resultLabelX, resultWidth, results.tops[i], results.heights[i]);
            continue;
        }
        placeInRow(label(row.label), resultLabelX, resultLabels, results.tops[i], results.heights[i]);
        placeInRow(Control(row.field), resultFieldX, resultFields, results.tops[i], results.heights[i]);
    }
}

void CToolsTabEdge::OnCalculate() {
    const auto text = [this](int id) { return Control<QLineEdit>(id)->text(); };
    EdgeInput input;
    input.pitchX = text(IDC_PITCH_X);
    input.pitchY = text(IDC_PITCH_Y);
    input.marginX = text(IDC_MARGIN_X);
    input.marginY = text(IDC_MARGIN_Y);
    input.resolutionX = text(IDC_RESOLUTION_X);
    input.resolutionY = text(IDC_RESOLUTION_Y);
    // A list without a selection counts as index -1, as a list reads then.
    input.nx = Control<QComboBox>(IDC_RX_NUM)->currentIndex() + kFewestChannels;
    input.ny = Control<QComboBox>(IDC_TX_NUM)->currentIndex() + kFewestChannels;

    const EdgeOutcome outcome = CalculateEdges(input);
    if (!outcome.results) {
        ShowMessageBox(this, outcome.error, QStringLiteral("Error"), QMessageBox::Critical);
        return;
    }
    const std::array<QString, 8> texts = EdgeResultTexts(*outcome.results);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        Control<QLineEdit>(kResultBoxes[i])->setText(texts[i]);
    }
}

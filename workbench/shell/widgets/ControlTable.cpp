/*
 * Turns table rows into placed widgets in two passes. BuildControls first makes each widget
 * through makeControl, files it under its id and notes its rectangle from TableRect. Once all
 * exist, the rectangles go through FitTexts as one set, because widening one control can move
 * others, and only then is the geometry set. Growth calls TableRect again to compare, so it needs
 * the same options as the build.
 */
#include "shell/widgets/ControlTable.h"

#include "shell/widgets/TextFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

namespace controls {

namespace {

// The list, progress and line kinds ignore the row's text. Null comes back for a Custom row when
// makeCustom is unset or itself returns null.
QWidget* makeControl(const ControlDef& def, QWidget* page, const BuildOptions& options) {
    const QString text = QString::fromUtf8(def.text);
    switch (def.kind) {
        case Kind::Label: {
            auto* label = new QLabel(text, page);
            label->setTextFormat(Qt::PlainText);
            return label;
        }
        case Kind::Group:
            return new QGroupBox(text, page);
        case Kind::Push: {
            auto* button = new QPushButton(text, page);
            // Enter must not press a button: the pages have no default button.
            button->setAutoDefault(false);
            button->setDefault(false);
            return button;
        }
        case Kind::Check:
            return new QCheckBox(text, page);
        case Kind::Radio:
            return new QRadioButton(text, page);
        case Kind::Edit:
            return new QLineEdit(text, page);
        case Kind::DigitsEdit: {
            // Digits only, as typed; whoever reads the field takes whatever it holds.
            auto* edit = new QLineEdit(text, page);
            // The pattern also matches an empty text, so the field can be cleared. The edit owns
            // the validator.
            edit->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
            return edit;
        }
        case Kind::ReadOnlyEdit: {
            auto* edit = new QLineEdit(text, page);
            edit->setReadOnly(true);
            return edit;
        }
        case Kind::MultiLineEdit:
            return new QPlainTextEdit(text, page);
        case Kind::DropList:
            return new QComboBox(page);
        case Kind::DropCombo: {
            auto* combo = new QComboBox(page);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            return combo;
        }
        case Kind::Progress:
            return new QProgressBar(page);
        case Kind::VLine:
        case Kind::HLine: {
            auto* line = new QFrame(page);
            line->setFrameShape(def.kind == Kind::VLine ? QFrame::VLine : QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            return line;
        }
        case Kind::Custom:
            return options.makeCustom ? options.makeCustom(def) : nullptr;
    }
    return nullptr;
}

}  // namespace

// QRect::right() is one less than left plus width, but in both unions, so the difference is exact:
// a rightmost control at x 100 widened from 50 to 70 gives 169 - 149 = 20. With nothing built the
// result is 0 by 0.
QSize Growth(const std::vector<BuiltControl>& built, const BuildOptions& options) {
    QRect placed;
    QRect table;
    for (const BuiltControl& control : built) {
        placed = placed.united(control.rect);
        table = table.united(TableRect(*control.def, options));
    }
    return QSize(std::max(0, placed.right() - table.right()), std::max(0, placed.bottom() - table.bottom()));
}

// Place and size are rounded separately, so neighbours can overlap by a pixel: with unitX 1.5, x 3
// and w 3 become 5 and 5, ending at 10, while a row at x 6 starts at 9.
QRect TableRect(const ControlDef& def, const BuildOptions& options) {
    return QRect(qRound(def.x * options.unitX), qRound(def.y * options.unitY), qRound(def.w * options.unitX),
                 qRound(def.h * options.unitY));
}

std::vector<BuiltControl> BuildControls(std::span<const ControlDef> table, QWidget* page,
                                        ControlMap& controls, const BuildOptions& options) {
    std::vector<BuiltControl> built;
    built.reserve(table.size());
    for (const ControlDef& def : table) {
        QWidget* widget = makeControl(def, page, options);
        // A skipped row leaves no entry, so positions in the result need not match those in the
        // table.
        if (widget == nullptr) {
            continue;
        }
        if (def.id != 0) {
            widget->setObjectName(QStringLiteral("ctrl_%1").arg(def.id));
            controls.Add(def.id, widget);
        }
        if (options.eventFilter != nullptr) {
            widget->installEventFilter(options.eventFilter);
        }
        widget->setEnabled(!def.disabled);
        // Keeps the address of the row itself, so the table must outlive the result.
        built.push_back({widget, &def, TableRect(def, options)});
    }
    // A text wider than its row's template width in the font in use widens its control (and moves
    // what follows it in the row); every other control keeps the table's place.
    std::vector<QWidget*> widgets;
    std::vector<QRect> rects;
    for (const BuiltControl& control : built) {
        control.widget->setVisible(!control.def->hidden);
        widgets.push_back(control.widget);
        rects.push_back(control.rect);
    }
    // Entry i of widgets, rects and built is the same control; the loop below relies on that.
    FitTexts(widgets, rects);
    for (std::size_t i = 0; i < built.size(); ++i) {
        built[i].rect = rects[i];
        built[i].widget->setGeometry(rects[i]);
    }
    return built;
}

}  // namespace controls

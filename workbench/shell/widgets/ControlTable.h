#pragma once

#include "shell/widgets/ControlMap.h"

#include <QRect>
#include <QWidget>

#include <functional>
#include <span>
#include <vector>

// A page described as a table of controls, and the one builder that turns such a table into
// widgets. Each row gives the control's kind, text and place; the builder makes the widget, sets
// what every page wants of that kind, places it and files it under its id.
namespace controls {

enum class Kind {
    Label,  // plain text, never rich text
    Group,  // a titled frame
    Push,   // a button that Enter never presses
    Check,
    Radio,
    Edit,           // a one-line field
    DigitsEdit,     // a one-line field that takes the digits 0-9 only
    ReadOnlyEdit,   // a one-line field the user reads but does not type in
    MultiLineEdit,  // a bordered text box of several lines
    DropList,       // a closed list to choose from
    DropCombo,      // a list whose field also takes typed text (typing adds no entry)
    Progress,
    VLine,  // an etched divider
    HLine,
    Custom,  // made by the page itself (a grid, a tab control)
};

struct ControlDef {
    int id;  // 0: nothing refers to it, and it is not filed
    Kind kind;
    const char* text;       // UTF-8
    int x, y, w, h;         // in the table's units
    bool hidden = false;    // made hidden
    bool disabled = false;  // made disabled
};

struct BuildOptions {
    // Table units to pixels (dialog units for the pages that were laid out in them).
    double unitX = 1.0;
    double unitY = 1.0;
    // Installed on every control when set.
    QObject* eventFilter = nullptr;
    // Makes the Custom rows; the widget it returns is placed and filed like any other.
    std::function<QWidget*(const ControlDef&)> makeCustom;
};

struct BuiltControl {
    QWidget* widget;
    const ControlDef* def;
    QRect rect;  // where the builder placed it, in pixels from the page's (or area's) corner
};

// Builds every row of table on page, in order, and files those with an id in controls. Each
// control gets its row's place, except where its text (measured in the font the control has)
// does not fit there: then it widens and the controls to its right in its row move along
// (TextFit.h).
std::vector<BuiltControl> BuildControls(std::span<const ControlDef> table, QWidget* page,
                                        ControlMap& controls, const BuildOptions& options = {});

// How much further right and down the built controls reach than the table places them: what a
// page of fixed size adds to its size so that its widened texts stay inside it.
QSize Growth(const std::vector<BuiltControl>& built, const BuildOptions& options);

// The row's place in pixels.
QRect TableRect(const ControlDef& def, const BuildOptions& options);

}  // namespace controls

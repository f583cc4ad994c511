#pragma once

class ControlMap;
class QComboBox;
class QGridLayout;
class QWidget;

// A drop-down list of a configuration page with its caption to its left, kept in controls under id
// and placed in layout at (row, column) and (row, column + 1): wide enough for minimumLength
// characters, at most 20 entries open at once, shown or built hidden.
QComboBox* AddConfPageList(ControlMap& controls, QWidget* page, QGridLayout* layout, int id,
                           const char* caption, bool shown, int row, int column, int minimumLength);

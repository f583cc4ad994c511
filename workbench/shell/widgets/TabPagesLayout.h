#pragma once

#include <span>

class QTabBar;
class QWidget;

// The pages of a tab control (a widget with a tab strip and one child page per tab) laid out
// below the strip: every page gets the rectangle that starts at the left edge of tab item 0, just
// below it, and reaches to one pixel short of the control's right and bottom edges. The shown page
// is raised and shown, every other page hidden, so the visible page always stays the one its
// control shows, also after a resize.
//
// tabControl: the control whose client area the pages share (the pages are its children); tabs:
// its strip, a descendant of tabControl; pages: in tab order (null entries are skipped); shownPage:
// the index of the page the control shows.
void LayoutTabPages(const QWidget& tabControl, const QTabBar& tabs, std::span<QWidget* const> pages,
                    int shownPage);

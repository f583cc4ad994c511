#pragma once

#include "shell/CPageDlg.h"

#include <QString>

class QWidget;

// Stand-ins for the pages and windows that are not part of this build yet. Each is registered
// under the class name of the page it stands for (WorkbenchPages.cpp), takes the page messages that
// page takes, and shows in its area that it is not available. When the real page comes, its
// creator replaces the stand-in's and the stand-in goes.

class PlaceholderPage : public CPageDlg {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& className, QWidget* parent = nullptr);
    const QString& ClassName() const { return m_className; }

private:
    QString m_className;
};

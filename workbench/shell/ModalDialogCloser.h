#pragma once

#include <QObject>

// Closes the workbench's modal dialogs and popup menus as cancelled: those open when it is made and
// any that opens while it lives, since the code a dialog returns to may open the next one on its
// way out. What a dialog's caller does with a cancelled dialog is what it does when the operator
// cancels it. GUI thread only.
class ModalDialogCloser : public QObject {
    Q_OBJECT
public:
    ModalDialogCloser();
    ~ModalDialogCloser() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

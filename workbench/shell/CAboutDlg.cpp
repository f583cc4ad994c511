/*
 * Lays out a fixed set of widgets once, in the constructor; each ends up owned by the dialog and
 * goes with it.
 */
#include "shell/CAboutDlg.h"

#include "shell/AppPaths.h"
#include "shell/ProgramName.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Tactilab"));
    const QIcon icon(AppResPath(QStringLiteral("tactilab.svg")));
    setWindowIcon(icon);

    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(icon.pixmap(48, 48));
    auto* text = new QLabel(ProgramNameAndVersion(), this);
    text->setObjectName(QStringLiteral("aboutText"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // Ok has the accept role, so clicking it emits accepted, which ends the exec() in
    // CMainDlg::OnAbout.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    // Has no parent until addLayout below hands it to the dialog's layout.
    auto* row = new QHBoxLayout;
    row->addWidget(iconLabel);
    row->addWidget(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

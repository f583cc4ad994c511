/*
 * Shows a small window in which the operator enters a lower and an upper differ bound, each with
 * its own check box, and passes them to the configuration window's engine. OnStartCatching sends
 * the check states and raw texts to DecideCatch, which answers with either a refusal to show or a
 * range to use. The dialog keeps no result: once the range is handed over it hides and deletes
 * itself. It also deletes itself when closed, so a pointer from Open must not be kept beyond that.
 */
#include "rawdata/ui/app/CCatchDlg.h"

#include "rawdata/app/CatchEntry.h"
#include "rawdata/ui/CConfigDlg.h"
#include "shell/MessageBox.h"
#include "shell/ProgramName.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

CCatchDlg* CCatchDlg::Open(QWidget* owner) {
    auto* dlg = new CCatchDlg(owner);
    dlg->show();
    return dlg;
}

CCatchDlg::CCatchDlg(QWidget* owner) : QDialog(owner) {
    // The dialog is made with new and has no other keeper, so closing it must also free it.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Catching Differ"));

    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(QString::fromUtf8("Catch Abnormal Differ："), this);
    auto* grid = new QGridLayout(group);
    m_minCheck = m_controls.Add(kMinimumCheck, new QCheckBox(QStringLiteral("Differ_Min:"), group));
    m_minEdit = m_controls.Add(kMinimumEdit, new QLineEdit(group));
    m_maxCheck = m_controls.Add(kMaximumCheck, new QCheckBox(QStringLiteral("Differ_Max:"), group));
    m_maxEdit = m_controls.Add(kMaximumEdit, new QLineEdit(group));
    grid->addWidget(m_minCheck, 0, 0);
    grid->addWidget(m_minEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("(Min differ value must be less than 0)  "), group), 1, 0, 1,
                    2);
    grid->addWidget(m_maxCheck, 2, 0);
    grid->addWidget(m_maxEdit, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("(Max differ value must be larger than 0 )"), group), 3, 0, 1,
                    2);
    outer->addWidget(group);
    m_start = m_controls.Add(kStartButton, new QPushButton(QStringLiteral("Start Catching"), this));
    m_start->setDefault(true);
    outer->addWidget(m_start);
    for (auto [id, widget] : m_controls) {
        widget->setObjectName(QStringLiteral("ctrl_%1").arg(id));
    }
    connect(m_start, &QPushButton::clicked, this, &CCatchDlg::OnStartCatching);
}

void CCatchDlg::OnStartCatching() {
    const std::string minimum = m_minEdit->text().toStdString();
    const std::string maximum = m_maxEdit->text().toStdString();
    // Both texts are passed whether or not their boxes are checked, and judging them is left to
    // DecideCatch.
    const auto decision =
        rawdata::DecideCatch({m_minCheck->isChecked(), m_maxCheck->isChecked(), minimum, maximum});
    // A refusal leaves the dialog open with its entries, so the operator can correct them and try
    // again.
    if (const auto* refusal = std::get_if<rawdata::CatchRefusal>(&decision)) {
        ShowMessageBox(this, QString::fromLatin1(refusal->message), ProgramName(), QMessageBox::Warning);
        return;
    }
    const auto& range = std::get<rawdata::CatchRange>(decision);
    m_start->setText(QStringLiteral("Catching..."));
    // Without a configuration window there is no engine to take the range, and the dialog still
    // goes.
    if (g_pConfigDlg != nullptr) {
        g_pConfigDlg->Engine().SetCatchRange(range.minimumCheck, range.maximumCheck, range.minimum,
                                             range.maximum);
    }
    // Ends as with OK: hidden, and gone with the next turn of the event loop.
    hide();
    // hide() does not trigger WA_DeleteOnClose, so the deletion is asked for here. It has to be
    // deferred, because this handler runs inside the clicked signal of a button the dialog owns.
    deleteLater();
}

// Only the first show centres the dialog, so later show events leave it where the operator moved
// it. The frame is used because move() places a window by its frame. A 300 x 200 frame on a free
// area of 1920 x 1040 at the origin has its top left corner put at (810, 420).
void CCatchDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_centred) {
        // Centred on the desktop once its size is final.
        m_centred = true;
        if (const QScreen* desktop = screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(desktop->availableGeometry().center());
            move(frame.topLeft());
        }
    }
}

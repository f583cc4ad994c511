#pragma once

#include "shell/widgets/ControlMap.h"

#include <QDialog>
#include <QPointer>

class QAbstractButton;
class QComboBox;

// "Noise Test": the small modeless dialog a configuration page's "Noise Test" button opens. It sets
// the noise test's frame count ("2" to "200", or typed), starts a test in the configuration window
// and writes its result. While it is open the owner's "Noise Test" button is disabled, so one
// dialog exists at a time; every way out (its "Close", the window's close, Escape, the owner going)
// enables it again. The dialog deletes itself when closed.
class CNoiseTestDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplateId = 198;
    enum : int {
        kFrameNumCombo = 1077,
        kNoiseTestButton = 1276,
        kOutputNoiseButton = 1093,
        kCloseButton = 1275,
        kOwnerNoiseTestButton = 1061,  // on the owner page
    };

    // A new dialog over owner, shown; ownerButton is the owner's "Noise Test" button.
    static CNoiseTestDlg* Open(QWidget* owner, QAbstractButton* ownerButton);

    CNoiseTestDlg(QWidget* owner, QAbstractButton* ownerButton);
    ~CNoiseTestDlg() override;

    QWidget* Control(int id) const { return m_controls.Get(id); }

    // "Noise Test": the frame count from the list's text (8 for one that is not above 0), then the
    // configuration window's test. Ignored while a test runs.
    void OnNoiseTest();
    // "Output Noise..": the configuration window writes the result (the configuration pages' hidden
    // "Output Noise.." buttons come here too).
    static void OnOutputNoise();
    // "Close".
    void OnCloseButton();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void EnableOwnerButton();

    ControlMap m_controls;
    bool m_centred = false;
    QComboBox* m_frames = nullptr;
    QPointer<QAbstractButton> m_ownerButton;
};

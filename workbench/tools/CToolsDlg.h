#pragma once

#include "shell/CPageDlg.h"
#include "shell/widgets/ControlMap.h"
#include "tools/FileStage.h"
#include "tools/ImageBuffer.h"
#include "tools/OptionBoxes.h"
#include "tools/ToolFlows.h"
#include "tools/ToolsDlgTemplate.h"
#include "tools/ToolsPageReporter.h"
#include "tools/filetools/FileToolPrompts.h"
#include "tools/flows/flashmode/ChipVersionControls.h"
#include "tools/runtime/OptionSnapshot.h"
#include "tools/runtime/ToolWorker.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CToolsTabCtrl;

// The tools page (page 5, "Tools"): the operator picks a chip type and an operation, names a
// firmware file and presses Start; the page loads the file into its image and posts the
// operation's code to its worker, which runs the operation's flow (and repeats it with a log when
// asked to). The flows are headless routines (tools/runtime); this page is their view: it owns
// their message boxes, status text and progress bar, and answers their questions on the GUI thread.
// The worker lives as long as the page; an operation goes on while another page is shown.
class CToolsDlg : public CPageDlg {
    Q_OBJECT
public:
    explicit CToolsDlg(const FlowRegistry& flows = ToolFlows());
    ~CToolsDlg() override;

    // The page's controls by template id (tests and the worker's reporter reach them here).
    QWidget* Control(int id) const { return m_controls.Get(id); }
    template <typename Widget>
    Widget* Control(int id) const {
        return m_controls.Get<Widget>(id);
    }

    // The firmware image that Start loads and posts a copy of with each operation.
    const ImageBuffer& Image() const { return *m_Image; }
    void SetImage(const ImageBuffer& image) { *m_Image = image; }

    // The four option boxes as they stand, and set as given.
    OptionBoxes ReadOptionBoxes() const;
    void WriteOptionBoxes(const OptionBoxes& boxes);
    // What a flow reads of the page now (GUI thread).
    OptionSnapshot ReadOptionSnapshot() const;

    ToolWorker& Worker() { return *m_pWorker; }
    CToolsTabCtrl& TabCtrl() const { return *m_pTabCtrl; }

    // ---- Handlers -------------------------------------------------------------------------------
    // The firmware file tools.
    void OnHexToBin();
    void OnScramble();
    void MergeHexFiles();
    void MergeMainBootImage();
    void OnChecksum();
    void OnStart();
    void OnIcTypeChange();
    void OnOperationChange();
    void OnMultiOperations();
    void OnUpdateBridgeFw();
    void OnOpenResult();
    void OnSetByteDelay();
    void OnGetByteDelay();
    void OnSetWrInterval();
    void OnGetWrInterval();
    void OnBrowseHexFile();
    void OnBrowseBinFile();
    void OnBrowseMergeFileA();
    void OnBrowseMergeFileB();
    void OnBrowseFirmware();
    void OnBrowseMainHex();
    void OnBrowseBootHex();
    void OnGetChipVersion();
    void OnSetChipVersion();
    void ShowChipVersionControls(int show);

    // Posts the code to the worker with a copy of the image; false when the worker does not run.
    bool PostToolOperation(unsigned code);
    // Posts a page action's flow (the chip-version check and write) to the worker with a copy of
    // the image; before the worker runs (the check at page start) it waits for the worker's start.
    void PostPageFlow(const FlowSpec& flow);
    // The file stage on the "File:" edit into the image.
    FileStageResult LoadImageFile(const QString& emptyPathText);

protected:
    void OnInitDialog() override;
    void OnDestroy() override;
    void OnPageActivate() override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void ConnectHandlers();
    void LayOut();
    void Browse(int editId, const QString& filter, const QString& defaultExtension);
    int IcIndex() const;
    int OperationIndex() const;
    void SelectOperationQuietly(int index);
    // The file tools' boxes and save dialog, owned by the page.
    FileToolPrompts Prompts();

    ControlMap m_controls;
    // Every control with its place in the template, for the layout.
    // Every control with its quarter and its place inside the quarter; the layout moves them when
    // the page changes size.
    struct Placed {
        QWidget* control;
        toolsdlg::Quarter quarter;
        controls::Kind kind;
        QRect rect;
    };
    std::vector<Placed> m_placed;
    std::unique_ptr<ImageBuffer> m_Image;
    // The scrambler's start state, for the "Encryption" button and the file stage alike.
    const std::uint32_t m_nScrambleSeed;
    // Made with the page (and its tab pages with it); a child of the page.
    CToolsTabCtrl* m_pTabCtrl;
    ToolsPageReporter m_reporter;
    const FlowRegistry& m_flows;
    ChipVersionControls m_chipVersion;
    std::vector<const FlowSpec*> m_deferredFlows;
    // Last: stopped and joined before anything it uses goes.
    std::unique_ptr<ToolWorker> m_pWorker;
};

#pragma once

#include "rawdata/scap/SCapCells.h"
#include "rawdata/scap/SCapOps.h"
#include "rawdata/scap/SCapRecordFile.h"
#include "rawdata/ui/MatrixGridModel.h"
#include "shell/widgets/ControlMap.h"

#include <QWidget>

#include <cstdint>
#include <memory>

class CConfigDlg;
class QComboBox;
class QPushButton;

namespace rawdata {
class MatrixGridView;
class SCapGridViews;
}  // namespace rawdata

// "【S-Cap_Config】", the third page of the configuration tab control: configures a
// self-capacitance chip (variant "KR4x01" or "KR4x04"): scan times, channel and key counts (at most
// 64 together), sensitivities, CF, K1, K2 and VDD5, each written to the chip's S-Cap registers as
// soon as it is picked; reads the configuration back ("Get FW Config") and the Ci trims ("Get Ci");
// records self-capacitance frames to a text file; and sets how the window lays the self-capacitance
// views out. Its chip work goes through the window's engine (SCapOps); "4 rows", "Output Noise..",
// "Global Offset:", the second "VDD5:", the two noise edits and the channel grid are built hidden.
//
// What feeds the window's grids (the view settings, the self-capacitance grid views, the channel
// counts) is there from OnInitDialog on, since the window shows those views whenever the chip class
// is 1, whoever set it. The page's controls are made when it is first shown or one of them asked
// for: most sessions never open this tab.
class CConfTabBaseSCap : public QWidget {
    Q_OBJECT
public:
    static constexpr unsigned kTemplateId = 188;
    static constexpr int kTabItem = 2;

    enum : int {
        kChipTypeList = 1097,
        kScanTimesList = 1078,
        kChannelNumList = 1079,
        kKeyNumList = 1080,
        kCsChannelList = 1086,
        kCsKeysList = 1087,
        kCfList = 1089,
        kK1List = 1082,
        kK2List = 1083,
        kVdd5List = 1084,
        kSetRowsList = 1077,
        kGetFwConfigButton = 1215,
        kGetCiButton = 1212,
        kRecordButton = 1214,
        kUnDivCfButton = 1273,
        kNoiseTestButton = 1061,
        kGlobalOffsetList = 1085,
        kVdd5SecondList = 1088,
        kFourRowsButton = 1216,
        kChannelGrid = 1265,
        kOutputNoiseButton = 1093,
        kNoiseBaseNumEdit = 1274,
        kNoiseMaxNumEdit = 1276,
    };

    explicit CConfTabBaseSCap(CConfigDlg& window, QWidget* parent = nullptr);
    ~CConfTabBaseSCap() override;

    // Fills and selects the lists (the "KR4x01" forms), installs the window's self-capacitance views
    // and this page's restore, and makes the page g_pConfTabBaseSCap.
    void OnInitDialog();

    // A control, made with the others when first asked for.
    QWidget* Control(int id);
    // Whether the controls are made: when the page is first shown, a control asked for or a handler
    // that shows on them called.
    bool ControlsMade() const;
    void setVisible(bool visible) override;
    int ChannelCount() const { return m_channels; }
    int KeyCount() const { return m_keys; }
    const rawdata::SCapViewSettings& ViewSettings() const { return m_view; }
    rawdata::SCapGridViews& GridViews() { return *m_gridViews; }

    // The S-Cap tab was selected (the window has set the chip class): the chip list shows the
    // variant, the channel count is applied again.
    void RestoreCounts();

    // ---- Handlers --------------------------------------------------------------------------------
    void OnChipType(int selection);
    void OnChannelNum(int selection);
    void OnKeyNum(int selection);
    void OnSetting(rawdata::SCapSetting setting, int selection);
    void OnSetRows();
    void OnFourRows();
    void OnUnDivCf();
    void OnGetFwConfig();
    void OnGetCi();
    void OnRecord();
    void OnNoiseTest();
    // A Ci cell of the raw grid was edited.
    void OnCiEdit(int entry, const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class ChannelGridSource;
    struct Widgets;

    // The page's controls: made, filled and hooked to their handlers when first asked for. Every
    // handler reaches them through here, so none can find them missing.
    Widgets& Ui();
    std::unique_ptr<Widgets> BuildControls();
    void FillVariantLists(Widgets& ui);
    void ShowNow();
    rawdata::SCapOps Ops();
    bool CountsRefused(int channels, int keys);
    void SetWindowKeys(int keys);
    int WindowChannels() const;

    CConfigDlg& m_window;
    ControlMap m_controls;
    std::unique_ptr<Widgets> m_ui;
    int m_channels = 18;
    int m_keys = 0;
    int m_variant = 0;
    bool m_viewOption = true;
    rawdata::SCapViewSettings m_view;
    rawdata::MatrixGridModel m_channelModel;
    std::unique_ptr<ChannelGridSource> m_channelSource;
    std::unique_ptr<rawdata::SCapGridViews> m_gridViews;
    rawdata::SCapRecorder m_recorder;
};

// The S-Cap configuration page, once its window is initialised (null before and after).
extern CConfTabBaseSCap* g_pConfTabBaseSCap;

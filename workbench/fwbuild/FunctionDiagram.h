#pragma once

#include "fwbuild/ConfHexIni.h"
#include "fwbuild/FunctionBlocks.h"
#include "fwbuild/PixelGeometry.h"
#include "fwbuild/StatusReport.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// One drawn block of the function diagram.
struct FunctionBlock {
    std::string name;
    PixelRect rc;           // in the page's pixels; laid out again by every paint and used by the hit tests
    bool bHover = false;    // highlighted
    bool bPressed = false;  // the left button went down on it and has not come up
    std::string description;
};

// How the Enable/Disable radios end up after a block's routine.
enum class RadioCheck {
    Enable,   // "Enable" checked, "Disable" not: the block's switch is on
    Disable,  // "Disable" checked, "Enable" not: the switch is off
    Neither,  // both unchecked
};

// What selecting a block does to the page.
struct BlockRoutine {
    fnblocks::SubFunctions controls;
    // Block 1: the pin-order editor runs first; the radios change once it has closed.
    bool runsPinOrder = false;
    RadioCheck radios = RadioCheck::Neither;
};

// The "Set Function:" diagram of the parameter page, without widgets: the eight blocks and their
// states, the pointer handling that highlights, presses and selects them, the selection, the block
// routines and the Enable/Disable switches in Conf_Hex.ini.
//
// The page lays the blocks out in the frame whenever it paints, passes its pointer events and
// radio clicks, and applies what the handlers answer. A block is selected only when the left
// button goes down and comes up over it; the page then runs the block's routine (RunBlock) and
// clears the request once the routine has ended (RoutineEnded). Everything runs on the GUI thread.
class FunctionDiagram {
public:
    static constexpr int kBlockHeight = 32;
    // Where the block names start, right of the block's left edge.
    static constexpr int kTextIndent = 40;

    FunctionDiagram(ConfHexFile file, StatusReport report);

    // The page's start: names and descriptions, nothing highlighted, pressed or selected.
    void Init();

    // The blocks' rectangles in the frame (the frame's own edge, 1 pixel, is left out): full
    // width, 32 pixels each, from the top.
    void Layout(const PixelRect& frame);
    // The frame without its 1-pixel edge.
    static PixelRect InnerFrame(const PixelRect& frame);

    const std::array<FunctionBlock, fnblocks::kBlockCount>& Blocks() const { return m_Blocks; }

    // What a pointer event changed: the rectangles to draw again (without erasing), the help text
    // for the description box, and whether a block was selected.
    struct PointerResult {
        std::vector<PixelRect> invalidate;
        std::optional<std::string> description;
        bool selected = false;
    };
    PointerResult OnLButtonDown(PixelPoint point);
    PointerResult OnMouseMove(PixelPoint point);
    PointerResult OnLButtonUp(PixelPoint point);

    // The selected block's short name ("No operation" before the first selection).
    const std::string& SelectedName() const { return m_strSelectedName; }
    // "Current Selected Function: " and the short name, for the label.
    std::string SelectedLabel() const;
    // 1 to 8, or 0 before the first selection. The selection is never cleared.
    int SelectedBlock() const { return m_nSelectedBlock; }
    // The block whose routine is to run, or 0 when none is.
    int PendingBlock() const { return m_nPendingBlock; }

    // The routine of a block 1 to 8 (reading the block's switch); none for any other number.
    std::optional<BlockRoutine> RunBlock(int number) const;
    void RoutineEnded() { m_nPendingBlock = 0; }

    // The radios: the selected block's switch (blocks 2 to 8) written on (" ") or off ("//");
    // with no block or block 1 selected nothing is written. A failed write is reported.
    void OnEnable();
    void OnDisable();

private:
    void WriteSwitch(std::string_view value);

    ConfHexFile m_file;
    StatusReport m_report;
    std::array<FunctionBlock, fnblocks::kBlockCount> m_Blocks{};
    std::string m_strSelectedName;
    int m_nPendingBlock = 0;
    int m_nSelectedBlock = 0;
};

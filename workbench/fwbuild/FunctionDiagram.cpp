/*
 * Holds the diagram's state and turns pointer events into rectangles to redraw, a help text and a
 * selection. Layout has to run before the pointer handlers, as they hit-test against the
 * rectangles it stores. A press marks a block, and a release over the same block selects it and
 * leaves it pending for the page, which calls RunBlock and then RoutineEnded. The selection
 * outlives the routine and decides which switch OnEnable and OnDisable write.
 */
#include "fwbuild/FunctionDiagram.h"

#include <cstddef>

using namespace fnblocks;

FunctionDiagram::FunctionDiagram(ConfHexFile file, StatusReport report)
    : m_file(std::move(file)), m_report(std::move(report)) {
    Init();
}

// Rectangles are left alone, so blocks already laid out keep their places.
void FunctionDiagram::Init() {
    for (std::size_t i = 0; i < m_Blocks.size(); ++i) {
        FunctionBlock& block = m_Blocks[i];
        block.name = std::string(kBlocks[i].name);
        block.description = std::string(kBlocks[i].description);
        block.bHover = false;
        block.bPressed = false;
    }
    m_nPendingBlock = 0;
    m_strSelectedName = std::string(kNoOperation);
    m_nSelectedBlock = 0;
}

PixelRect FunctionDiagram::InnerFrame(const PixelRect& frame) {
    return frame.Deflated(1);
}

void FunctionDiagram::Layout(const PixelRect& frame) {
    const PixelRect inner = InnerFrame(frame);
    for (std::size_t k = 0; k < m_Blocks.size(); ++k) {
        // With inner.top at 101, the third block (k = 2) runs from 165 to 197, where the fourth
        // begins.
        const int top = inner.top + kBlockHeight * static_cast<int>(k);
        m_Blocks[k].rc = {inner.left, top, inner.right, top + kBlockHeight};
    }
}

FunctionDiagram::PointerResult FunctionDiagram::OnLButtonDown(PixelPoint point) {
    PointerResult result;
    for (FunctionBlock& block : m_Blocks) {
        if (block.rc.Contains(point)) {
            if (!block.bPressed) {
                block.bPressed = true;
                result.invalidate.push_back(block.rc);
            }
            break;
        }
    }
    return result;
}

FunctionDiagram::PointerResult FunctionDiagram::OnMouseMove(PixelPoint point) {
    PointerResult result;
    for (std::size_t i = 0; i < m_Blocks.size(); ++i) {
        FunctionBlock& block = m_Blocks[i];
        const bool inside = block.rc.Contains(point);
        const bool selected = static_cast<int>(i) + 1 == m_nSelectedBlock;
        // The selected block keeps its highlight when the pointer leaves. Once another block is
        // selected, the old one loses it on the next move outside it.
        if (!inside && block.bHover && !selected) {
            block.bHover = false;
            result.invalidate.push_back(block.rc);
        } else if (inside && !block.bHover) {
            block.bHover = true;
            result.invalidate.push_back(block.rc);
            // Set only on entering a block that is not highlighted, so returning to the selected
            // block gives no new help text.
            result.description = block.description;
        }
    }
    return result;
}

FunctionDiagram::PointerResult FunctionDiagram::OnLButtonUp(PixelPoint point) {
    PointerResult result;
    for (std::size_t i = 0; i < m_Blocks.size(); ++i) {
        FunctionBlock& block = m_Blocks[i];
        if (!block.bPressed) {
            continue;
        }
        // The press ends wherever the button comes up, so a block left during the press is redrawn
        // as released but not selected.
        block.bPressed = false;
        result.invalidate.push_back(block.rc);
        if (block.rc.Contains(point)) {
            const int number = static_cast<int>(i) + 1;
            m_strSelectedName = std::string(kBlocks[i].shortName);
            m_nPendingBlock = number;
            m_nSelectedBlock = number;
            result.selected = true;
        }
    }
    return result;
}

std::string FunctionDiagram::SelectedLabel() const {
    return std::string(kSelectedPrefix) + m_strSelectedName;
}

std::optional<BlockRoutine> FunctionDiagram::RunBlock(int number) const {
    if (!IsBlock(number)) {
        return std::nullopt;
    }
    BlockRoutine routine;
    routine.controls = SubFunctionsOf(number);
    if (number == kTpOrder) {
        routine.runsPinOrder = true;
        routine.radios = RadioCheck::Neither;
    } else {
        // SwitchKey has a value here: IsBlock and the test for block 1 leave only 2 to 8.
        const std::string value = m_file.Read(confhex::kFunc, *SwitchKey(number));
        routine.radios = confhex::IsOn(value) ? RadioCheck::Enable : RadioCheck::Disable;
    }
    return routine;
}

void FunctionDiagram::OnEnable() {
    WriteSwitch(confhex::kOn);
}

void FunctionDiagram::OnDisable() {
    WriteSwitch(confhex::kOff);
}

void FunctionDiagram::WriteSwitch(std::string_view value) {
    const std::optional<std::string_view> key = SwitchKey(m_nSelectedBlock);
    // Selection 0 and block 1 have no key, so a radio click writes and reports nothing.
    if (!key) {
        return;
    }
    ReportWrite(m_report, m_file.Path(), m_file.Write(confhex::kFunc, *key, value));
}

/*
 * Fills a map from operation code to flow and looks flows up in it; families are added in list
 * order, so the last one wins a shared code.
 */
#include "tools/runtime/FlowSpec.h"

FlowRegistry::FlowRegistry(std::initializer_list<std::span<const FlowSpec>> families) {
    for (const std::span<const FlowSpec> family : families) {
        Add(family);
    }
}

void FlowRegistry::Add(std::span<const FlowSpec> family) {
    for (const FlowSpec& flow : family) {
        m_flows[flow.code] = &flow;
    }
}

const FlowSpec* FlowRegistry::Find(unsigned code) const {
    const auto it = m_flows.find(code);
    return it == m_flows.end() ? nullptr : it->second;
}

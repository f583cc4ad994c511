#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <span>

class FlowContext;

// How a flow's message boxes behave while it runs as one of several repetitions.
enum class RepeatRule {
    BoxesShown,   // every box is shown, repetition or not
    BoxesLogged,  // during a repetition each box becomes a line of the run's log instead
};

// One firmware flow as the worker runs it: a headless routine and what the runtime does around it.
struct FlowSpec {
    unsigned code = 0;                      // the ToolOperation it runs for (0: posted directly)
    const char* name = "";                  // "PRAM write in debug mode"
    std::function<void(FlowContext&)> run;  // the routine
    RepeatRule repeat = RepeatRule::BoxesShown;
    bool usesLink = true;  // runs under a hold on the link with a pinned protocol object
};

// The flows a worker runs, by operation code. A code with no flow runs nothing. It keeps pointers
// into the families given, which must outlive it (static tables, as a rule).
class FlowRegistry {
public:
    FlowRegistry() = default;
    // The flows of several families (each issue's flows are one family).
    FlowRegistry(std::initializer_list<std::span<const FlowSpec>> families);

    // Adds the family's flows; a later flow for a code replaces an earlier one.
    void Add(std::span<const FlowSpec> family);
    const FlowSpec* Find(unsigned code) const;
    std::size_t Size() const { return m_flows.size(); }

private:
    std::map<unsigned, const FlowSpec*> m_flows;
};

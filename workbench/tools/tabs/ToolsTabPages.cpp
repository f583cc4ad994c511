/*
 * Pairs each template id with a factory lambda, so building the table constructs no page.
 */
#include "tools/tabs/ToolsTabPages.h"

#include "fwbuild/tri/CToolsTabTri.h"
#include "fwbuild/tri/TriPageTemplate.h"
#include "tools/tabs/CToolsTabEdge.h"
#include "tools/tabs/CToolsTabFWConf.h"
#include "tools/tabs/EdgePageTemplate.h"
#include "tools/tabs/FwConfPageTemplate.h"

// With fewer rows than kToolsTabPageCount this still compiles, leaving a zero id and an empty
// create that throws std::bad_function_call when called.
std::array<ToolsTabPage, kToolsTabPageCount> ToolsTabPages() {
    return {{
        {fwconfpage::kTemplateId, [] { return std::make_unique<CToolsTabFWConf>(); }},
        {edgepage::kTemplateId, [] { return std::make_unique<CToolsTabEdge>(); }},
        {tripage::kTemplateId, [] { return std::make_unique<CToolsTabTri>(); }},
    }};
}

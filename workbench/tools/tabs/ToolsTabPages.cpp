#include "tools/tabs/ToolsTabPages.h"

#include "fwbuild/tri/CToolsTabTri.h"
#include "fwbuild/tri/TriPageTemplate.h"
#include "shell/MainDlgStyle.h"
#include "tools/tabs/CToolsTabEdge.h"
#include "tools/tabs/CToolsTabFWConf.h"
#include "tools/tabs/EdgePageTemplate.h"
#include "tools/tabs/FwConfPageTemplate.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

class ToolsTabPlaceholder : public CPageDlg {
    Q_OBJECT
protected:
    void OnInitDialog() override {
        auto* layout = new QVBoxLayout(this);
        auto* notice = new QLabel(QStringLiteral("This page is not available in this build."), this);
        StylePlaceholderNotice(notice);
        notice->setAlignment(Qt::AlignCenter);
        layout->addWidget(notice);
    }
};

}  // namespace

std::unique_ptr<CPageDlg> MakeToolsTabPlaceholder() {
    return std::make_unique<ToolsTabPlaceholder>();
}

std::array<ToolsTabPage, kToolsTabPageCount> ToolsTabPages() {
    return {{
        {fwconfpage::kTemplateId, [] { return std::make_unique<CToolsTabFWConf>(); }},
        {edgepage::kTemplateId, [] { return std::make_unique<CToolsTabEdge>(); }},
        {tripage::kTemplateId, [] { return std::make_unique<CToolsTabTri>(); }},
    }};
}

#include "ToolsTabPages.moc"

#include "fwbuild/BuildWindowTabs.h"

#include "fwbuild/CDlgParam.h"
#include "fwbuild/CHexPlatformDlg.h"
#include "fwbuild/WorkbenchConfHex.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Stands in for the build launcher until it is part of the build.
class BuildHexPlaceholder : public CPageDlg {
    Q_OBJECT
protected:
    void OnInitDialog() override {
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(QStringLiteral("The firmware build is not available in this build."), this);
        label->setObjectName(QStringLiteral("placeholderNotice"));
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
};

}  // namespace

std::vector<BuildWindowTab> BuildWindowTabs() {
    return {
        {"Set Parameter", CDlgParam::kTemplateId,
         [](CHexPlatformDlg& window) {
             return std::make_unique<CDlgParam>(window.Settings(), WorkbenchConfHex(), window.Report());
         }},
        {"Build Hex File ", 156, [](CHexPlatformDlg&) { return std::make_unique<BuildHexPlaceholder>(); }},
    };
}

#include "BuildWindowTabs.moc"

/*
 * Fills a page's whole area with one centred notice that carries the class name it was given; the
 * label and the layout are children of the page, so Qt deletes them along with it.
 */
#include "app/PlaceholderPages.h"

#include "shell/MainDlgStyle.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* makeNotice(const QString& className, QWidget* parent) {
    auto* label =
        new QLabel(QStringLiteral("%1\n\nThis page is not available in this build.").arg(className), parent);
    StylePlaceholderNotice(label);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void fill(QWidget* widget, const QString& className) {
    auto* layout = new QVBoxLayout(widget);
    layout->addWidget(makeNotice(className, widget));
}

}  // namespace

PlaceholderPage::PlaceholderPage(const QString& className, QWidget* parent)
    : CPageDlg(parent), m_className(className) {
    fill(this, className);
}

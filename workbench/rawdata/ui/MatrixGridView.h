#pragma once

#include <QHash>
#include <QImage>
#include <QTableView>

namespace rawdata {

class MatrixGridModel;

// The view of a MatrixGridModel: a table view (scrolling, header, selection, in-place editing of
// the cells the source lets edit) with 20-pixel rows and the model's column widths. It paints its
// cells itself, straight from the model's cell answers, without a style or a delegate per cell,
// and keeps each text it has drawn as a small picture (a grid shows the same figures frame after
// frame): a repaint of a large panel's grids stays cheap while the touch road waits on the GUI
// thread.
class MatrixGridView : public QTableView {
    Q_OBJECT
public:
    explicit MatrixGridView(QWidget* parent = nullptr);

    void SetGridModel(MatrixGridModel* model);
    MatrixGridModel* GridModel() const { return m_model; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplyColumnWidths();
    // The text drawn in ink on a transparent picture as tight as the text, kept for the next time.
    const QImage& Rendered(const QString& text, QRgb ink);

    struct TextKey {
        QString text;
        QRgb ink;
        friend bool operator==(const TextKey&, const TextKey&) = default;
        friend size_t qHash(const TextKey& key, size_t seed = 0) {
            return qHashMulti(seed, key.text, key.ink);
        }
    };
    static constexpr qsizetype kMaxKeptTexts = 4096;

    MatrixGridModel* m_model = nullptr;
    QHash<TextKey, QImage> m_texts;
    QFont m_textFont;
};

}  // namespace rawdata

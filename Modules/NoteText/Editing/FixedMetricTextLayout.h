#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <memory>
#include "Editing/SectionTextLayout.h"

namespace platform {
class AttributedString;
} // namespace platform

namespace ondrix {

/// A layout in which every character is a box of one fixed size and lines
/// are broken after as many characters as fit the set width; a paragraph
/// (or line separator) always starts a new line. It is what the headless
/// text view lays out with, so that tests can name exact positions.
class ONDRIX_NOTE_TEXT_EXPORT FixedMetricTextLayout : public SectionTextLayout {
public:
    FixedMetricTextLayout(std::shared_ptr<const platform::AttributedString> text, qreal characterWidth,
                          qreal lineHeight, qreal lineWidth);

    [[nodiscard]] qreal characterWidth() const { return m_characterWidth; }
    [[nodiscard]] qreal lineHeight() const { return m_lineHeight; }
    [[nodiscard]] qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal lineWidth) { m_lineWidth = lineWidth; }

    [[nodiscard]] QRectF boundingRect(qsizetype characterIndex) const override;
    [[nodiscard]] qreal usedHeight() const override;
    [[nodiscard]] qsizetype glyphCharacterIndex(QPointF forPointInTextContainer) const override;
    /// The character nearest a point: its line by y, its column by x.
    [[nodiscard]] qsizetype characterIndex(QPointF at) const;

private:
    struct Line {
        qsizetype start = 0;
        qsizetype length = 0;
    };
    [[nodiscard]] QList<Line> lines() const;
    [[nodiscard]] qsizetype charactersPerLine() const;

    std::shared_ptr<const platform::AttributedString> m_text;
    qreal m_characterWidth;
    qreal m_lineHeight;
    qreal m_lineWidth;
};

} // namespace ondrix

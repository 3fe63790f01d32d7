#pragma once
#include "OndrixNoteTextExport.h"
#include "Platform/Text/RegularExpression.h"
#include "TextTransformation/Widgets/ParagraphClusterWidgetTransformer.h"

namespace ondrix {

/// Shows the cell paragraphs of a stored table as one table widget and
/// writes the widget back as cell paragraphs; a typed line of three or more
/// vertical bars becomes a new table.
class ONDRIX_NOTE_TEXT_EXPORT TableTransformer : public ParagraphClusterWidgetTransformer {
public:
    using ParagraphClusterWidgetTransformer::ParagraphClusterWidgetTransformer;

    /// "^\|{3,}\s*$".
    [[nodiscard]] static const platform::RegularExpression &tableMarkupExpression();

    [[nodiscard]] TextViewWidgetType widgetType() const override;
    [[nodiscard]] InlineMetadata::AttributeKey metadataAttributeKey() const override;
    /// The stored paragraphs of the table in widget data, cell by cell in
    /// row-major order; none for data that holds no table.
    [[nodiscard]] QList<std::pair<QString, platform::AttributedString>> paragraphs(
        const QByteArray &fromWidgetData) const override;
    /// The table of a cluster of cell paragraphs; none when the paragraphs
    /// would make a table of more than `TableWidgetModel::maximumCellCount`
    /// cells, which then stay as they are.
    [[nodiscard]] std::unique_ptr<TextViewWidgetModel> widgetModel(
        const QList<platform::AttributedString> &paragraphTexts) const override;
    [[nodiscard]] QString clusterIdentifier(const InlineMetadata &metadata) const override;
    /// Turns a typed table marker line into a new table.
    void transformParagraphFromView(platform::MutableAttributedString &paragraph) override;
};

} // namespace ondrix

#pragma once
#include "OndrixNoteTextExport.h"
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include "Models/InlineMetadata.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

namespace ondrix {

class SectionStyleSheet;
class TransformContext;

/// The base of the transformers that show a run of stored paragraphs as one
/// widget (a table is stored as one paragraph per cell). Towards the editor
/// it folds each cluster of paragraphs into one widget character; back
/// towards the note it expands every widget into its paragraphs again, so
/// the per-paragraph pipeline sees ordinary paragraphs.
class ONDRIX_NOTE_TEXT_EXPORT ParagraphClusterWidgetTransformer {
public:
    explicit ParagraphClusterWidgetTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet);
    ParagraphClusterWidgetTransformer(const ParagraphClusterWidgetTransformer &) = delete;
    ParagraphClusterWidgetTransformer &operator=(const ParagraphClusterWidgetTransformer &) = delete;
    virtual ~ParagraphClusterWidgetTransformer();

    [[nodiscard]] const std::shared_ptr<SectionStyleSheet> &sectionStyleSheet() const { return m_sectionStyleSheet; }
    void setSectionStyleSheet(std::shared_ptr<SectionStyleSheet> sectionStyleSheet);
    [[nodiscard]] const std::shared_ptr<TransformContext> &transformContext() const { return m_transformContext; }
    void setTransformContext(std::shared_ptr<TransformContext> transformContext);

    // What subclasses supply.
    [[nodiscard]] virtual TextViewWidgetType widgetType() const;
    /// The metadata whose runs mark the clustered paragraphs.
    [[nodiscard]] virtual InlineMetadata::AttributeKey metadataAttributeKey() const;
    /// A widget's paragraphs: each the subclass's identifier and its text.
    [[nodiscard]] virtual QList<std::pair<QString, platform::AttributedString>> paragraphs(
        const QByteArray &fromWidgetData) const;
    [[nodiscard]] virtual std::unique_ptr<TextViewWidgetModel> widgetModel(
        const QList<platform::AttributedString> &paragraphTexts) const;
    [[nodiscard]] virtual QString clusterIdentifier(const InlineMetadata &metadata) const;
    /// Applied to each edited paragraph before widgets expand; nothing here.
    virtual void transformParagraphFromView(platform::MutableAttributedString &paragraph);
    /// The keys that mark paragraphs shown as widgets.
    [[nodiscard]] virtual QList<QString> widgetParagraphAttributeKeys() const;

    /// Folds every cluster of the note's editor text into one widget.
    virtual void transformToView(platform::MutableAttributedString &viewText);
    /// Expands every widget of the type; the hook runs on the edited
    /// paragraphs only (all when none are given).
    virtual void transformFromView(platform::MutableAttributedString &viewText,
                                   const std::optional<QSet<QString>> &editedParagraphIdentifiers);
    virtual void expandWidget(const QByteArray &withData, qsizetype at, platform::MutableAttributedString &in);

    /// One table transformer.
    [[nodiscard]] static QList<std::shared_ptr<ParagraphClusterWidgetTransformer>> defaultClusterTransformers(
        const std::shared_ptr<SectionStyleSheet> &sectionStyleSheet);

private:
    std::shared_ptr<SectionStyleSheet> m_sectionStyleSheet;
    std::shared_ptr<TransformContext> m_transformContext;
};

} // namespace ondrix

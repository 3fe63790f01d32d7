/*
 * Folds paragraphs that share a cluster identifier into one widget character for the editor and
 * expands such widgets on the way back. Towards the view, metadata runs are grouped, a subclass
 * turns their texts into a model, and the widget takes the place of the cluster's last paragraph
 * while the others are deleted. From the view, paragraphs first pass through a subclass hook, then
 * the widgets are replaced by the paragraphs their data holds. Paragraph rewrites, cluster
 * replacements and deletions run from the end of the text towards its start, which keeps the
 * ranges still to be used valid.
 */
#include "TextTransformation/Widgets/ParagraphClusterWidgetTransformer.h"

#include <QHash>
#include <algorithm>
#include "Models/DocumentPart.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/TextStyles/TextParagraphStyle.h"
#include "Models/InlineMetadataText.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"
#include "TextTransformation/Transformers/TransformContext.h"
#include "TextTransformation/Transformers/TransformerSupport.h"
#include "TextTransformation/Widgets/TextViewWidgetTransformer.h"

namespace ondrix {

using platform::AttributedString;
using platform::MutableAttributedString;
using platform::Range;
using Key = InlineMetadata::AttributeKey;

namespace {

// Exists only within one `transformToView` call: it is set on folded paragraphs and goes when they
// are deleted.
const QString markedForDeletion = QStringLiteral("markedForDeletion");

struct ParagraphDetail {
    Range range;
    QString identifier;
};

// Never without an entry once the enumeration has added it, which the `constFirst` and `constLast`
// calls rely on. The ranges refer to the text before any replacement.
struct Cluster {
    QString identifier;
    QList<ParagraphDetail> paragraphDetails;
};

QVariant selectionValue(InlineMetadata::SelectionStatus status) {
    return InlineMetadata::selection(status).stringAttributeValue().value();
}

} // namespace

// The context made here has default flags; they apply until the code that runs the pass sets a
// shared one.
ParagraphClusterWidgetTransformer::ParagraphClusterWidgetTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet)
    : m_sectionStyleSheet(std::move(sectionStyleSheet)), m_transformContext(std::make_shared<TransformContext>()) {}

ParagraphClusterWidgetTransformer::~ParagraphClusterWidgetTransformer() = default;

void ParagraphClusterWidgetTransformer::setSectionStyleSheet(std::shared_ptr<SectionStyleSheet> sectionStyleSheet) {
    m_sectionStyleSheet = std::move(sectionStyleSheet);
}

// The context must not be null, since `expandWidget` reads its flags without a check.
void ParagraphClusterWidgetTransformer::setTransformContext(std::shared_ptr<TransformContext> transformContext) {
    m_transformContext = std::move(transformContext);
}

// The base class stands for no widget of its own, so this and the other queries that end in
// `fatalError` must be overridden before either transformation runs.
TextViewWidgetType ParagraphClusterWidgetTransformer::widgetType() const {
    orvex::fatalError(QStringLiteral("widgetType must be overridden"));
}

InlineMetadata::AttributeKey ParagraphClusterWidgetTransformer::metadataAttributeKey() const {
    orvex::fatalError(QStringLiteral("metadataAttributeKey must be overridden"));
}

QList<std::pair<QString, AttributedString>> ParagraphClusterWidgetTransformer::paragraphs(const QByteArray &) const {
    orvex::fatalError(QStringLiteral("paragraphs(fromWidgetData:) must be overridden"));
}

std::unique_ptr<TextViewWidgetModel> ParagraphClusterWidgetTransformer::widgetModel(
    const QList<AttributedString> &) const {
    orvex::fatalError(QStringLiteral("widgetModel must be overridden"));
}

QString ParagraphClusterWidgetTransformer::clusterIdentifier(const InlineMetadata &) const {
    orvex::fatalError(QStringLiteral("clusterIdentifier must be overridden"));
}

// An optional hook, unlike the queries above: when it leaves the copy as it is,
// `transformFromView` writes nothing back for that paragraph.
void ParagraphClusterWidgetTransformer::transformParagraphFromView(MutableAttributedString &) {}

QList<QString> ParagraphClusterWidgetTransformer::widgetParagraphAttributeKeys() const {
    // The same keys, in the same order, as the transformers' markup-blocking keys.
    QList<QString> keys{m_sectionStyleSheet->linkAttributeKey(), detail::metadataKey(Key::link),
                        QStringLiteral("fixedWidth"),            detail::metadataKey(Key::tag),
                        detail::metadataKey(Key::reminder),      detail::metadataKey(Key::person)};
    for (const Key key : InlineMetadata::widgetKeys())
        keys.append(detail::metadataKey(key));
    return keys;
}

void ParagraphClusterWidgetTransformer::transformToView(MutableAttributedString &viewText) {
    QHash<QString, Cluster> clusters;
    // A QHash iterates in no dependable order, so the order of first appearance is kept
    // separately.
    QList<QString> order;
    enumerateInlineMetadata(viewText, metadataAttributeKey(), std::nullopt, [&](Range range, const InlineMetadata &metadata) {
        const std::optional<QString> paragraph = paragraphIdentifier(viewText, range.location);
        // A run in a paragraph without an identifier joins no cluster and stays in the text.
        if (!paragraph)
            return;
        const QString identifier = clusterIdentifier(metadata);
        // Grouping goes by identifier, not by adjacency: runs with other text between them still
        // end up in one widget, at the place of the last run.
        if (!clusters.contains(identifier)) {
            clusters.insert(identifier, Cluster{identifier, {}});
            order.append(identifier);
        }
        clusters[identifier].paragraphDetails.append(ParagraphDetail{range, *paragraph});
    });
    if (clusters.isEmpty())
        return;
    QList<Cluster> sorted;
    for (const QString &identifier : order)
        sorted.append(clusters.value(identifier));
    // A replacement shifts everything after it, so the cluster that ends furthest down goes first.
    // With last paragraphs at 10 and 40, the one at 40 is replaced first and location 10 still
    // holds for the other.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Cluster &a, const Cluster &b) {
        return a.paragraphDetails.constLast().range.location > b.paragraphDetails.constLast().range.location;
    });

    const QString selectionKey = detail::metadataKey(Key::selection);
    for (const Cluster &cluster : sorted) {
        QList<AttributedString> texts;
        for (const ParagraphDetail &detail : cluster.paragraphDetails)
            texts.append(viewText.attributedSubstring(detail.range));
        const AttributedString &first = texts.constFirst();
        // The state at the first character stands for the whole widget, and `expandWidget` later
        // spreads it over the expanded text.
        const std::optional<InlineMetadata::SelectionStatus> status = selectionStatus(first, 0);
        // A subclass may refuse a cluster (one too large to show as a
        // widget); its paragraphs then stay as they are.
        const std::unique_ptr<TextViewWidgetModel> model = widgetModel(texts);
        if (!model)
            continue;
        MutableAttributedString widget = ondrix::widgetAttributedString(widgetType(), *model);
        if (status)
            widget.addAttribute(selectionKey, selectionValue(*status), widget.wholeRange());
        // Carried over from the first character, so that `expandWidget` finds the mark on the
        // widget and can restore it.
        if (!first.isEmpty() && first.attribute(WidgetAttributeName::paragraphExtractionRange, 0).isValid())
            widget.addAttribute(WidgetAttributeName::paragraphExtractionRange, true, widget.wholeRange());
        // The widget gets an identifier made for it rather than borrowing one from the paragraphs
        // it replaces.
        addInlineMetadata(widget, InlineMetadata::paragraphIdentifier(newRecordIdentifier()), widget.wholeRange());
        platform::TextParagraphStyle style = platform::TextParagraphStyle::defaultParagraphStyle();
        style.lineSpacing = m_sectionStyleSheet->verticalPaddingAroundWidget();
        style.paragraphSpacingBefore = m_sectionStyleSheet->verticalPaddingAroundWidget();
        widget.addAttribute(platform::TextAttributeName::paragraphStyle, QVariant::fromValue(style), widget.wholeRange());

        // The widget gets a line break of its own whenever text follows,
        // which reading back takes for the end of the cluster's last
        // paragraph. A cluster whose last paragraph ends in a line break
        // (a cell's storage-only one) never lends it: the paragraph after
        // the cluster, a blank one too, then keeps its own line on screen.
        // Only a last paragraph without one ends at the line feed after it,
        // which then serves as the widget's.
        const Range last = cluster.paragraphDetails.constLast().range;
        const bool endsParagraph =
            last.length > 0 && platform::isParagraphSeparator(viewText.string().at(last.end() - 1).unicode());
        // If the last paragraph is "abc\n" with "d" after it, all four characters are replaced and
        // the widget brings a new line feed. If it is "abc" with a line feed after it, three are
        // replaced and that line feed ends the widget's line. At the end of the text nothing is
        // added.
        if (last.end() < viewText.length() && (endsParagraph || viewText.string().at(last.end()) != QLatin1Char('\n')))
            widget.append(AttributedString(QStringLiteral("\n")));
        viewText.replaceCharacters(last, widget);
        // Marked now and deleted later, because clusters may interleave: with one at 0 and 40 and
        // another ending at 10, deleting the paragraph at 0 here would shift the 10 still to be
        // used. Marks move along with their text and change no length.
        for (qsizetype index = 0; index + 1 < cluster.paragraphDetails.size(); ++index)
            viewText.addAttribute(markedForDeletion, true, cluster.paragraphDetails.at(index).range);
    }
    // The ranges are collected first, so that the text does not change while it is being
    // enumerated.
    QList<Range> doomed;
    orvex::enumerate(viewText, markedForDeletion, std::nullopt, {},
                     [&](const QVariant &, Range range, bool &) { doomed.append(range); });
    // Last range first, so that no deletion moves a range still waiting.
    for (auto it = doomed.crbegin(); it != doomed.crend(); ++it)
        viewText.deleteCharacters(*it);
}

void ParagraphClusterWidgetTransformer::transformFromView(MutableAttributedString &viewText,
                                                          const std::optional<QSet<QString>> &editedParagraphIdentifiers) {
    const QList<platform::ParagraphRange> ranges =
        viewText.isEmpty() ? QList<platform::ParagraphRange>() : platform::paragraphRanges(viewText.string());
    const QString identifierKey = detail::metadataKey(Key::paragraphIdentifier);
    // The ranges are computed once; going backwards keeps them right even when the hook changes a
    // paragraph's length.
    for (auto it = ranges.crbegin(); it != ranges.crend(); ++it) {
        const Range range = it->range;
        // Only a paragraph whose first identifier is a string missing from the set is skipped. One
        // without an identifier counts as edited, and without a set the hook sees every paragraph.
        if (editedParagraphIdentifiers) {
            const std::optional<orvex::AttributeMatch> run = orvex::firstMatch(viewText, identifierKey, range);
            if (run && run->value.typeId() == QMetaType::QString &&
                !editedParagraphIdentifiers->contains(run->value.toString()))
                continue;
        }
        const AttributedString original = viewText.attributedSubstring(range);
        MutableAttributedString copy(original);
        transformParagraphFromView(copy);
        if (!(AttributedString(copy) == original))
            viewText.replaceCharacters(range, copy);
    }
    // Runs after the hook, because expanding first would make the paragraph ranges above stale and
    // send the expanded paragraphs through the hook as well. The set of edited identifiers does
    // not limit this step.
    enumerateWidgets(widgetType(), viewText,
                     [&](const QByteArray &data, qsizetype location) { expandWidget(data, location, viewText); });
}

void ParagraphClusterWidgetTransformer::expandWidget(const QByteArray &withData, qsizetype at,
                                                     MutableAttributedString &in) {
    const QString selectionKey = detail::metadataKey(Key::selection);
    const std::optional<InlineMetadata::SelectionStatus> status = selectionStatus(in, at);
    const QString string = in.string();
    // The neighbours are read before the text changes. At either end of the text the neighbour is
    // none, and no line break is added on that side.
    const std::optional<QChar> before = at > 0 ? std::optional<QChar>(string.at(at - 1)) : std::nullopt;
    const std::optional<QChar> after = at + 1 < string.size() ? std::optional<QChar>(string.at(at + 1)) : std::nullopt;
    const bool extraction = in.attribute(WidgetAttributeName::paragraphExtractionRange, at).isValid();
    const QList<std::pair<QString, AttributedString>> parts = paragraphs(withData);
    for (const QString &name : {WidgetAttributeName::widgetType, WidgetAttributeName::widgetData,
                                WidgetAttributeName::widgetIdentifier, platform::TextAttributeName::attachment})
        in.removeAttribute(name, Range(at, 1));

    MutableAttributedString joined;
    for (const auto &part : parts)
        joined.append(part.second);
    // The widget's own line break: the last paragraph expanded ends in a
    // line break already, and a second one would come back as an empty
    // paragraph nobody made, after every table of every note on each save.
    Range character(at, 1);
    // For a widget at 5 with a line feed at 6, both characters are replaced and the break that
    // ends the joined text serves instead. When nothing was expanded, only 5 goes and the line
    // feed stays.
    if (after && *after == QLatin1Char('\n') && !joined.isEmpty() &&
        platform::isParagraphSeparator(joined.string().back().unicode()))
        character.length = 2;
    // Applied before the outer line breaks are added, because those carry a selection state of
    // their own that this would overwrite.
    if (status && !joined.isEmpty())
        joined.addAttribute(selectionKey, selectionValue(*status), joined.wholeRange());
    if (extraction && !joined.isEmpty())
        joined.addAttribute(WidgetAttributeName::paragraphExtractionRange, true, joined.wholeRange());
    // Text directly before the widget would otherwise run into the first expanded paragraph. A
    // line feed there already separates them.
    if (before && *before != QLatin1Char('\n') && insertionPointPlaceholderIsAbsent(in, at - 1))
        joined.insert(AttributedString(QStringLiteral("\n"),
                                       {{selectionKey, selectionValue(InlineMetadata::SelectionStatus::trailingSelection)}}),
                      0);
    // Cannot coincide with the two-character replacement above, which needs a line feed after the
    // widget. The state of the added break depends on whether the edit deleted text.
    if (after && *after != QLatin1Char('\n')) {
        const bool deleted = m_transformContext->behaviorFlags().textWasDeleted;
        joined.append(AttributedString(QStringLiteral("\n"),
                                       {{selectionKey, selectionValue(deleted ? InlineMetadata::SelectionStatus::trailingSelection
                                                                              : InlineMetadata::SelectionStatus::precedingSelection)}}));
    }
    // The only step that changes the length of the text, kept for last so that `at` and the
    // neighbouring positions hold until here. If `joined` is empty, the widget character is simply
    // removed.
    in.replaceCharacters(character, joined);
}

} // namespace ondrix

/*
 * Converts a table between its stored form, paragraphs tagged with table metadata, and the model
 * behind a table widget. Going to storage, each cell's text is tagged and split into paragraphs,
 * with a marked newline added where the text does not end in one; coming back, marked ranges are
 * deleted and paragraphs of the same row and column are joined. Rows and columns have no stored
 * numbers: their positions follow from the order in which their identifiers first appear, so
 * paragraph order matters. A separate path replaces a typed line of bars with a new table widget.
 */
#include "Tables/TableTransformer.h"

#include <QHash>
#include "Models/DocumentPart.h"
#include "Models/InlineMetadataText.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "Platform/Text/StringUtilities.h"
#include "Tables/TableCellText.h"
#include "Tables/TableWidgetModel.h"
#include "TextTransformation/Transformers/TransformContext.h"
#include "TextTransformation/Transformers/TransformerSupport.h"

namespace ondrix {

using platform::AttributedString;
using platform::MutableAttributedString;
using platform::Range;
using Key = InlineMetadata::AttributeKey;

namespace {

// Covers the Unicode line and paragraph separators as well as LF and CR, so a cell ending in one
// of them gets no extra newline in paragraphs().
bool isNewline(QChar character) {
    switch (character.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

} // namespace

const platform::RegularExpression &TableTransformer::tableMarkupExpression() {
    static const platform::RegularExpression expression = detail::markupExpression(QStringLiteral("^\\|{3,}\\s*$"));
    return expression;
}

TextViewWidgetType TableTransformer::widgetType() const {
    return TextViewWidgetType::table;
}

InlineMetadata::AttributeKey TableTransformer::metadataAttributeKey() const {
    return Key::table;
}

QList<std::pair<QString, AttributedString>> TableTransformer::paragraphs(const QByteArray &fromWidgetData) const {
    QList<std::pair<QString, AttributedString>> result;
    std::optional<TableWidgetModel> model;
    // Unreadable data is logged and gives an empty list; only TableWidgetDataError is handled
    // here, and other exceptions pass through to the caller.
    try {
        model = TableWidgetModel::decodeAttributeWidgetData(fromWidgetData);
    } catch (const TableWidgetDataError &error) {
        ORVEX_LOG_ERROR(QStringLiteral("Table widget data not readable: ") + error.description());
        return result;
    }
    const QString identifierKey = detail::metadataKey(Key::paragraphIdentifier);
    for (const auto &[location, cell] : model->cellModels()) {
        MutableAttributedString text(cell.text());
        // The empty test has to come first, as back() needs at least one character.
        if (text.isEmpty() || !isNewline(text.string().back())) {
            const bool wasEmpty = text.isEmpty();
            MutableAttributedString newline(QStringLiteral("\n"));
            // The mark lets widgetModel() tell this added newline from one that belongs to the
            // cell's text, and delete it again.
            addInlineMetadata(newline, InlineMetadata::removedInView(), newline.wholeRange());
            // An empty cell has no characters of its own to hold a priority and identifier, so the
            // added newline carries them. The loop below then finds that identifier and reuses it
            // instead of making a new one.
            if (wasEmpty && cell.emptyTextAttributes()) {
                addInlineMetadata(newline, InlineMetadata::paragraphPriority(cell.emptyTextAttributes()->paragraphPriority),
                                  newline.wholeRange());
                addInlineMetadata(newline,
                                  InlineMetadata::paragraphIdentifier(cell.emptyTextAttributes()->paragraphIdentifier),
                                  newline.wholeRange());
            }
            text.append(newline);
        }
        // Tagged before the split, so that every paragraph of the cell carries the same row and
        // column identifiers and widgetModel() can join them again.
        addInlineMetadata(text,
                          InlineMetadata::table({cell.tableIdentifier(), cell.identifier(), cell.rowIdentifier(),
                                                 cell.columnIdentifier(), cell.cellAlignment()}),
                          text.wholeRange());
        // A cell text "a", newline, "b" has by now gained a marked newline, so it gives two
        // entries, one for each line.
        for (const platform::ParagraphRange &paragraph : platform::paragraphRanges(text.string())) {
            MutableAttributedString copy(text.attributedSubstring(paragraph.range));
            const std::optional<orvex::AttributeMatch> match = orvex::firstMatch(copy, identifierKey);
            if (match && match->value.typeId() == QMetaType::QString) {
                result.append({match->value.toString(), copy});
                continue;
            }
            // A paragraph without a string identifier gets a new one over its whole range, so the
            // identifier returned beside the text agrees with the one stored in it.
            const QString identifier = newRecordIdentifier();
            addInlineMetadata(copy, InlineMetadata::paragraphIdentifier(identifier), copy.wholeRange());
            result.append({identifier, copy});
        }
    }
    return result;
}

std::unique_ptr<TextViewWidgetModel> TableTransformer::widgetModel(const QList<AttributedString> &paragraphTexts) const {
    QHash<QString, qint64> rowIndices;
    QHash<QString, qint64> columnIndices;
    std::map<TableCellLocation, TableCellModel> cells;
    std::optional<QString> tableIdentifier;
    const QString tableKey = detail::metadataKey(Key::table);
    const QString removedKey = detail::metadataKey(Key::removedInView);
    const QString priorityKey = detail::metadataKey(Key::paragraphPriority);
    const QString identifierKey = detail::metadataKey(Key::paragraphIdentifier);
    for (const AttributedString &paragraph : paragraphTexts) {
        if (paragraph.isEmpty())
            continue;
        // Only the first character is looked at, which is enough for paragraphs written by
        // paragraphs(), where the tag covers the whole text. Paragraphs without the tag are
        // skipped.
        const QVariant value = paragraph.attribute(tableKey, 0);
        if (!value.isValid())
            continue;
        const std::optional<InlineMetadata> metadata =
            InlineMetadata::withStringAttributeValue(orvex::StringAttribute(tableKey, value));
        const std::optional<InlineMetadata::TableInfo> info = metadata ? metadata->tablePayload() : std::nullopt;
        if (!info)
            continue;
        MutableAttributedString copy(paragraph);
        // Ranges are collected first and deleted after the enumeration, so the text does not
        // change while it is being walked.
        QList<Range> removed;
        QVariantMap remembered;
        copy.enumerateAttribute(removedKey, copy.wholeRange(), {}, [&](const QVariant &marker, Range range, bool &) {
            if (!marker.isValid())
                return;
            // Attributes have to be read before the deletion. With several marked ranges the last
            // one wins; they are used only if no text remains.
            remembered = copy.attributes(range.location);
            removed.append(range);
        });
        // Last range first, so that a deletion does not move the ranges still to be deleted.
        for (auto it = removed.crbegin(); it != removed.crend(); ++it)
            copy.deleteCharacters(*it);
        copy.removeAttribute(tableKey, copy.wholeRange());

        // The index is the number of identifiers known so far: rows arriving as A, A, B get 0, 0
        // and 1. Columns are numbered the same way.
        if (!rowIndices.contains(info->rowIdentifier)) {
            const qint64 index = rowIndices.size();
            rowIndices.insert(info->rowIdentifier, index);
        }
        if (!columnIndices.contains(info->columnIdentifier)) {
            const qint64 index = columnIndices.size();
            columnIndices.insert(info->columnIdentifier, index);
        }
        // Distinct rows times distinct columns is the cell count the table
        // will be completed to; a cluster beyond the cap stays as paragraphs.
        if (qint64(rowIndices.size()) * qint64(columnIndices.size()) > TableWidgetModel::maximumCellCount) {
            ORVEX_LOG_WARNING(QStringLiteral("A table of %1 × %2 cells stays as paragraphs")
                                  .arg(rowIndices.size())
                                  .arg(columnIndices.size()));
            return nullptr;
        }
        const TableCellLocation location{rowIndices.value(info->rowIdentifier), columnIndices.value(info->columnIdentifier)};
        const auto existing = cells.find(location);
        // The first paragraph of a cell sets its identifiers and alignment; later ones add only
        // their text, in the order given.
        if (existing == cells.end()) {
            TableCellModel cell(info->cellIdentifier, info->identifier, info->rowIdentifier, info->columnIdentifier,
                                info->cellAlignment, location, copy);
            if (copy.isEmpty() && !remembered.isEmpty()) {
                const QVariant priority = remembered.value(priorityKey);
                const QVariant identifier = remembered.value(identifierKey);
                // Both values must be present with exactly these types, otherwise the empty cell
                // remembers neither.
                if (priority.typeId() == QMetaType::Float && identifier.typeId() == QMetaType::QString)
                    cell.setEmptyTextAttributes(
                        TableCellModel::EmptyTextAttributes{priority.toFloat(), identifier.toString()});
            }
            cells.emplace(location, cell);
        } else {
            MutableAttributedString joined(existing->second.text());
            joined.append(copy);
            existing->second.setText(joined);
        }
        tableIdentifier = info->identifier;
    }
    // No paragraph held a readable table tag. This gives a default model, whereas null is returned
    // for a cluster over the cell limit.
    if (!tableIdentifier)
        return std::make_unique<TableWidgetModel>();
    QList<TableCellModel> list;
    list.reserve(qsizetype(cells.size()));
    for (const auto &[location, cell] : cells)
        list.append(cell);
    auto model = std::make_unique<TableWidgetModel>(*tableIdentifier, list);
    model->normalizeCellAlignments();
    return model;
}

QString TableTransformer::clusterIdentifier(const InlineMetadata &metadata) const {
    const std::optional<InlineMetadata::TableInfo> info = metadata.tablePayload();
    // Callers must pass metadata with a table payload; anything else is treated as a programming
    // error.
    if (!info)
        orvex::fatalError(QStringLiteral("metadata not compatible with table in clusterIdentifier method"));
    return info->identifier;
}

void TableTransformer::transformParagraphFromView(MutableAttributedString &paragraph) {
    const QString string = paragraph.string();
    // The markup is a paragraph of three bars or more: one without them is
    // not matched (nor the expression compiled, which for the first ICU
    // expression of a process costs about a millisecond).
    if (!string.contains(QStringLiteral("|||")))
        return;
    const std::optional<platform::TextCheckingResult> match = tableMarkupExpression().firstMatch(string);
    if (!match)
        return;
    // A table is made only while Markdown is being parsed and the edit did not delete text, so
    // deleting back to a line of bars does not turn it into a table.
    const TransformContext::BehaviorFlags flags = transformContext()->behaviorFlags();
    if (!flags.parseMarkdown || flags.textWasDeleted)
        return;
    // Leaves a paragraph alone if it already carries one of the widget paragraph keys.
    if (detail::anyKeyOccurs(paragraph, widgetParagraphAttributeKeys()))
        return;
    // The trailing whitespace in the expression includes a line break, so for three bars and a
    // newline the range covers all four characters.
    const Range range = match->range();
    // Read before the replacement, which removes the characters holding these attributes. They are
    // then added to the one character at the start of the inserted widget text.
    const QVariantMap attributes = range.location < paragraph.length() ? paragraph.attributes(range.location) : QVariantMap();
    const TableWidgetModel model;
    MutableAttributedString widget = widgetAttributedString(TextViewWidgetType::table, model);
    paragraph.replaceCharacters(range, widget);
    paragraph.addAttributes(attributes, Range(range.location, 1));
}

} // namespace ondrix

/*
 * Copies document parts under new identifiers and carries references between the renewed parts
 * along. The work runs downwards: a document renews its sections, a section its paragraphs, a
 * paragraph its tags, people and attachments, and each level writes the rebuilt list back into its
 * own copy. Text follows in two steps: runs naming a renewed child are rewritten paragraph by
 * paragraph, then tables and horizontal rules are renewed across the whole section.
 */
#include "Models/Reidentifiable.h"

#include <QHash>
#include <utility>
#include <vector>
#include "Models/Document.h"
#include "Models/DocumentPart.h"
#include "Models/InlineMetadataRepresentable.h"
#include "Platform/Values/AttributedString.h"
#include "Models/InlineMetadataText.h"

namespace ondrix {

using platform::AttributedString;
using platform::MutableAttributedString;
using platform::Range;

namespace {

// Sets nothing but the identifier and the deletion mark, so a person renewed on its own still
// names its old parent and section.
template <typename Leaf>
Leaf renewedLeaf(const Leaf &leaf) {
    Leaf copy = leaf;
    copy.setIdentifier(newRecordIdentifier());
    copy.setMarkedDeleted(false);
    return copy;
}

// Renews each child and lets the text's runs that name an old child name the
// new one instead; runs of records the list does not hold keep their metadata.
template <typename Record>
QList<Record> renewedChildren(const QList<Record> &children, MutableAttributedString &text) {
    QList<Record> renewed;
    renewed.reserve(children.size());
    for (const Record &child : children) {
        const Record copy = renewedLeaf(child);
        // Needs the child before and after renewal: the old metadata finds the runs and the new
        // one replaces it, which is why the child is not changed in place.
        replaceInlineMetadata(text, inlineMetadata(child), inlineMetadata(copy), true);
        renewed.append(copy);
    }
    return renewed;
}

Paragraph renewedParagraph(const Paragraph &paragraph, bool includingChildren) {
    Paragraph copy = paragraph;
    copy.setIdentifier(newRecordIdentifier());
    copy.setMarkedDeleted(false);
    if (!includingChildren)
        return copy;
    // One text passes through all three calls, so their replacements add up. Without putting it
    // back at the end, the copy's text would go on naming the old children.
    MutableAttributedString text(copy.contentText());
    copy.setTags(renewedChildren(copy.tags(), text));
    copy.setPeople(renewedChildren(copy.people(), text));
    copy.setAttachments(renewedChildren(copy.attachments(), text));
    copy.setContentText(text);
    return copy;
}

/// Old to new identifiers, one fresh identifier per distinct old one.
class IdentifierMap {
public:
    // The first request for "a" stores a fresh identifier and later requests for "a" return that
    // same one, which keeps the cells of one row together.
    QString renewed(const QString &old) {
        const auto found = m_identifiers.constFind(old);
        if (found != m_identifiers.cend())
            return *found;
        const QString fresh = newRecordIdentifier();
        m_identifiers.insert(old, fresh);
        return fresh;
    }

private:
    QHash<QString, QString> m_identifiers;
};

// One map per role, so a string used as both a row and a column identifier gets two unrelated
// replacements.
struct TableMaps {
    IdentifierMap tables;
    IdentifierMap rows;
    IdentifierMap columns;
    IdentifierMap cells;
};

// Collects the replacements first and edits a separate text afterwards, so the enumeration runs
// over unchanged content. The ranges stay valid because only attributes change, not characters.
AttributedString withRenewedWidgets(const AttributedString &content, TableMaps &maps) {
    std::vector<std::pair<Range, InlineMetadata>> renewals;
    enumerateInlineMetadata(content, InlineMetadata::AttributeKey::table, std::nullopt,
                            [&](Range range, const InlineMetadata &metadata) {
                                const InlineMetadata::TableInfo old = *metadata.tablePayload();
                                renewals.emplace_back(range, InlineMetadata::table({maps.tables.renewed(old.identifier),
                                                                                    maps.cells.renewed(old.cellIdentifier),
                                                                                    maps.rows.renewed(old.rowIdentifier),
                                                                                    maps.columns.renewed(old.columnIdentifier),
                                                                                    old.cellAlignment}));
                            });
    enumerateInlineMetadata(content, InlineMetadata::AttributeKey::horizontalRule, std::nullopt,
                            [&](Range range, const InlineMetadata &) {
                                renewals.emplace_back(range, InlineMetadata::horizontalRule(newRecordIdentifier()));
                            });
    if (renewals.empty())
        return content;
    MutableAttributedString text(content);
    for (const auto &[range, metadata] : renewals) {
        const orvex::StringAttribute attribute = metadata.stringAttributeValue();
        // Clears the old value over the range first, so that only the new one is left under this
        // key.
        text.removeAttribute(attribute.key(), range);
        text.addAttribute(attribute.key(), attribute.value(), range);
    }
    return text;
}

} // namespace

Tag reidentified(const Tag &tag, bool, bool) {
    return renewedLeaf(tag);
}

Person reidentified(const Person &person, bool, bool) {
    return renewedLeaf(person);
}

Attachment reidentified(const Attachment &attachment, bool, bool) {
    return renewedLeaf(attachment);
}

Paragraph reidentified(const Paragraph &paragraph, bool includingChildren, bool) {
    return renewedParagraph(paragraph, includingChildren);
}

Section reidentified(const Section &section, bool includingChildren, bool exactCopy) {
    Section copy = section;
    copy.setIdentifier(newRecordIdentifier());
    copy.setMarkedDeleted(false);
    // An exact copy keeps the template identifier and edited date of the original; the identifier
    // and deletion mark are reset either way.
    if (!exactCopy) {
        copy.setTemplateIdentifier(std::nullopt);
        copy.setEditedDate(std::nullopt);
    }
    if (!includingChildren)
        return copy;
    QList<Paragraph> paragraphs;
    paragraphs.reserve(copy.paragraphs().size());
    for (const Paragraph &paragraph : copy.paragraphs())
        paragraphs.append(renewedParagraph(paragraph, true));
    copy.setParagraphs(paragraphs);

    // One pass over the whole note, so that the cells of a table that spans
    // several paragraphs keep sharing their table, row and column.
    TableMaps maps;
    for (Paragraph &paragraph : paragraphs)
        paragraph.setContentText(withRenewedWidgets(paragraph.contentText(), maps));
    // The loop changed only the local list, so it is set again for the renewed tables and rules to
    // reach the copy.
    copy.setParagraphs(paragraphs);
    return copy;
}

Document reidentified(const Document &document, bool includingChildren, bool) {
    Document copy = document;
    copy.setIdentifier(newRecordIdentifier());
    if (!includingChildren)
        return copy;
    QList<Section> sections;
    sections.reserve(copy.sections().size());
    // Each call makes its own TableMaps, so equal table identifiers in two sections become
    // different ones.
    for (const Section &section : copy.sections())
        sections.append(reidentified(section, true, false));
    copy.setSections(sections);
    return copy;
}


// These stop the build if an overload no longer returns the type it was given.
static_assert(Reidentifiable<Tag>);
static_assert(Reidentifiable<Person>);
static_assert(Reidentifiable<Attachment>);
static_assert(Reidentifiable<Paragraph>);
static_assert(Reidentifiable<Section>);
static_assert(Reidentifiable<Document>);

} // namespace ondrix

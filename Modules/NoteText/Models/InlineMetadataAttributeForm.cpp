// The attribute form of inline metadata: how each kind sits in attributed
// note text, and how it is read back from text that may come from anywhere
// (stored paragraphs, the pasteboard, imports).
#include "Models/InlineMetadata.h"

#include "OrvexFoundation/Core/AttributeCorrespondence.h"
#include "OrvexFoundation/Core/Keyed.h"
#include "OrvexFoundation/PropertyDictionary/JSONValue.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/Values/Value.h"

namespace ondrix {

using Key = InlineMetadata::AttributeKey;

namespace {

// The dictionary keys of the kinds whose value is a dictionary.
namespace keys {

// One enum per dictionary kind, so that a ValueWriter or ValueReader made for one kind does not
// compile with another kind's keys.
enum class TagKeys { name, identifier, valueString };
enum class ReminderKeys { tagIdentifier, reminder };
enum class PersonKeys { alias, identifier, contactIdentifier };
enum class AttachmentKeys {
    name,
    identifier,
    blobIdentifier,
    mimeType,
    originalFilename,
    displayStyle,
    displaySize,
    canDisplayFullSize,
    fileSize,
};
enum class TableKeys { identifier, cellIdentifier, rowIdentifier, columnIdentifier, cellAlignment };
enum class HorizontalRuleKeys { identifier };

// These strings name the entries in the attribute's dictionary, so changing one leaves entries in
// existing text unread. With no default label, a compiler can warn about an enumerator that lacks
// a string; the return after the switch serves only values outside the enumerators.
QString rawValue(TagKeys key) {
    switch (key) {
    case TagKeys::name: return QStringLiteral("name");
    case TagKeys::identifier: return QStringLiteral("identifier");
    case TagKeys::valueString: return QStringLiteral("valueString");
    }
    return {};
}

QString rawValue(ReminderKeys key) {
    switch (key) {
    case ReminderKeys::tagIdentifier: return QStringLiteral("tagIdentifier");
    case ReminderKeys::reminder: return QStringLiteral("reminder");
    }
    return {};
}

QString rawValue(PersonKeys key) {
    switch (key) {
    case PersonKeys::alias: return QStringLiteral("alias");
    case PersonKeys::identifier: return QStringLiteral("identifier");
    case PersonKeys::contactIdentifier: return QStringLiteral("contactIdentifier");
    }
    return {};
}

QString rawValue(AttachmentKeys key) {
    switch (key) {
    case AttachmentKeys::name: return QStringLiteral("name");
    case AttachmentKeys::identifier: return QStringLiteral("identifier");
    case AttachmentKeys::blobIdentifier: return QStringLiteral("blobIdentifier");
    case AttachmentKeys::mimeType: return QStringLiteral("mimeType");
    case AttachmentKeys::originalFilename: return QStringLiteral("originalFilename");
    case AttachmentKeys::displayStyle: return QStringLiteral("displayStyle");
    case AttachmentKeys::displaySize: return QStringLiteral("displaySize");
    case AttachmentKeys::canDisplayFullSize: return QStringLiteral("canDisplayFullSize");
    case AttachmentKeys::fileSize: return QStringLiteral("fileSize");
    }
    return {};
}

QString rawValue(TableKeys key) {
    switch (key) {
    case TableKeys::identifier: return QStringLiteral("identifier");
    case TableKeys::cellIdentifier: return QStringLiteral("cellIdentifier");
    case TableKeys::rowIdentifier: return QStringLiteral("rowIdentifier");
    case TableKeys::columnIdentifier: return QStringLiteral("columnIdentifier");
    case TableKeys::cellAlignment: return QStringLiteral("cellAlignment");
    }
    return {};
}

QString rawValue(HorizontalRuleKeys key) {
    switch (key) {
    case HorizontalRuleKeys::identifier: return QStringLiteral("identifier");
    }
    return {};
}

} // namespace keys

using namespace keys;

/// Writes a dictionary value; an absent optional leaves its key out.
template <orvex::Keyed K>
class ValueWriter {
public:
    void add(K keyCase, const QVariant &value) { m_dictionary.insert(orvex::key(keyCase), value); }
    // Needed beside the other two: a plain QString converts equally well to QVariant and to
    // std::optional<QString>, so without this overload such a call would be ambiguous.
    void add(K keyCase, const QString &value) { m_dictionary.insert(orvex::key(keyCase), value); }
    void add(K keyCase, const std::optional<QString> &value) {
        if (value)
            m_dictionary.insert(orvex::key(keyCase), *value);
    }
    [[nodiscard]] QVariant value() const { return m_dictionary; }

private:
    QVariantMap m_dictionary;
};

/// Reads the entries of a dictionary value by their kind: an entry of
/// another kind is as good as missing.
template <orvex::Keyed K>
class ValueReader {
public:
    explicit ValueReader(QVariantMap dictionary) : m_dictionary(std::move(dictionary)) {}

    // A missing key yields an invalid QVariant, which fails the type test in text(), so missing
    // and wrongly typed entries look alike there.
    [[nodiscard]] QVariant entry(K keyCase) const { return m_dictionary.value(orvex::key(keyCase)); }

    [[nodiscard]] std::optional<QString> text(K keyCase) const {
        const QVariant value = entry(keyCase);
        // Tests the type instead of converting: toString() on the number 5 would give "5" and let
        // a wrong entry pass as text.
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
        return value.toString();
    }
    /// A number with an integral value; Booleans and texts are not numbers.
    [[nodiscard]] std::optional<qint64> integer(K keyCase) const {
        return orvex::signedIntegerPropertyValue(entry(keyCase));
    }

private:
    QVariantMap m_dictionary;
};

// Gets a string-keyed map from a value. When readPropertyValue() declines it, a QVariantHash is
// still accepted and copied entry by entry into the map type the readers use; anything else gives
// nullopt.
std::optional<QVariantMap> dictionaryIn(const QVariant &value) {
    QVariantMap dictionary;
    if (!orvex::readPropertyValue(value, dictionary)) {
        if (value.typeId() != QMetaType::QVariantHash)
            return std::nullopt;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            dictionary.insert(it.key(), it.value());
    }
    return dictionary;
}

std::optional<qint64> integerIn(const QVariant &value) {
    return orvex::signedIntegerPropertyValue(value);
}

// Integer codes go into the attribute as qint64 whatever the enum's own raw type, so the stored
// type does not depend on which enum a value came from.
QVariant integerValue(qint64 value) {
    return QVariant::fromValue(value);
}

/// A Boolean, or the number 0 or 1 that other writers may put in its place.
std::optional<bool> booleanIn(const QVariant &value) {
    if (platform::isBoolean(value))
        return value.toBool();
    const std::optional<qint64> number = integerIn(value);
    // An empty optional equals neither 0 nor 1, so a non-number needs no check of its own. The
    // number 1 gives true, 0 gives false, and 2 gives nullopt, which makes attachmentWithValue()
    // reject the attachment.
    if (number == 0 || number == 1)
        return *number == 1;
    return std::nullopt;
}

const QString calendarPropertiesKey = QStringLiteral("calendarProperties");

// Builds the two-entry form that reminderWithValue() reads: the tag identifier as text and the
// reminder's property dictionary as a JSON value. The dictionary is a local copy, so removing an
// entry from it leaves the payload untouched.
QVariant reminderValue(const InlineMetadata::ReminderPayload &payload) {
    QVariantMap reminder = payload.info.propertyDictionary();
    // Calendar properties stay with the calendar: note text does not carry them.
    reminder.remove(calendarPropertiesKey);
    ValueWriter<ReminderKeys> writer;
    writer.add(ReminderKeys::tagIdentifier, payload.identifier);
    writer.add(ReminderKeys::reminder, QVariant(orvex::jsonValue(reminder)));
    return writer.value();
}

// Name and identifier are required. The value text is optional, and since text() reports a wrong
// type as nullopt, a valueString of another type gives a tag without a value instead of rejecting
// the tag.
std::optional<InlineMetadata> tagWithValue(const QVariantMap &dictionary) {
    const ValueReader<TagKeys> reader(dictionary);
    const std::optional<QString> name = reader.text(TagKeys::name);
    const std::optional<QString> identifier = reader.text(TagKeys::identifier);
    if (!name || !identifier)
        return std::nullopt;
    return InlineMetadata::tag(*name, reader.text(TagKeys::valueString), *identifier);
}

// Alias and identifier must be texts, while a contact identifier that is missing or of another
// type is passed on as absent.
std::optional<InlineMetadata> personWithValue(const QVariantMap &dictionary) {
    const ValueReader<PersonKeys> reader(dictionary);
    const std::optional<QString> alias = reader.text(PersonKeys::alias);
    const std::optional<QString> identifier = reader.text(PersonKeys::identifier);
    if (!alias || !identifier)
        return std::nullopt;
    return InlineMetadata::person(*alias, *identifier, reader.text(PersonKeys::contactIdentifier));
}

// More forgiving than AttachmentInfo::decoded(), which throws: here a bad required entry gives
// nullopt, an unknown size falls back to large, and an optional text of the wrong type is dropped.
// The full-size flag may also be the number 0 or 1.
std::optional<InlineMetadata> attachmentWithValue(const QVariantMap &dictionary) {
    using DisplayStyle = Attachment::DisplayStyle;
    using DisplaySize = Attachment::DisplaySize;
    const ValueReader<AttachmentKeys> reader(dictionary);
    const std::optional<QString> name = reader.text(AttachmentKeys::name);
    const std::optional<QString> identifier = reader.text(AttachmentKeys::identifier);
    const std::optional<QString> blobIdentifier = reader.text(AttachmentKeys::blobIdentifier);
    const std::optional<qint64> styleRawValue = reader.integer(AttachmentKeys::displayStyle);
    const std::optional<DisplayStyle> displayStyle =
        styleRawValue ? orvex::fromRawValue<DisplayStyle>(orvex::RawValueType<DisplayStyle>(*styleRawValue))
                      : std::nullopt;
    const std::optional<bool> canDisplayFullSize = booleanIn(reader.entry(AttachmentKeys::canDisplayFullSize));
    const std::optional<quint64> fileSize = orvex::unsignedIntegerPropertyValue(reader.entry(AttachmentKeys::fileSize));
    // The required entries are all read before this one test, so the dereferences below need no
    // further checks. displayStyle is filled only when styleRawValue is, which covers that one as
    // well.
    if (!name || !identifier || !blobIdentifier || !displayStyle || !canDisplayFullSize || !fileSize)
        return std::nullopt;
    if (*styleRawValue != qint64(rawValue(*displayStyle)))
        return std::nullopt; // the raw value did not survive the narrowing to the style's raw type
    // Any size that is not exactly one of the four is shown large.
    const QVariant sizeEntry = reader.entry(AttachmentKeys::displaySize);
    std::optional<DisplaySize> displaySize;
    if (platform::isNumber(sizeEntry)) {
        // Widening the float back to double shows whether rounding changed the number. A stored
        // double of 0.1 becomes a slightly different float, fails the comparison and leaves
        // displaySize empty, so value_or() below picks large; 0.5 has an exact float and goes on
        // to the raw value lookup.
        if (const std::optional<float> size = platform::floatValue(sizeEntry);
            size && double(*size) == *platform::doubleValue(sizeEntry))
            displaySize = orvex::fromRawValue<DisplaySize>(orvex::RawValueType<DisplaySize>(*size));
    }
    return InlineMetadata::attachment(InlineMetadata::AttachmentInfo(
        *identifier, *blobIdentifier, *name, reader.text(AttachmentKeys::mimeType), *displayStyle,
        displaySize.value_or(DisplaySize::large), *canDisplayFullSize,
        reader.text(AttachmentKeys::originalFilename), *fileSize));
}

// All four identifiers must be texts, or the table metadata is rejected as a whole.
std::optional<InlineMetadata> tableWithValue(const QVariantMap &dictionary) {
    const ValueReader<TableKeys> reader(dictionary);
    const std::optional<QString> identifier = reader.text(TableKeys::identifier);
    const std::optional<QString> cellIdentifier = reader.text(TableKeys::cellIdentifier);
    const std::optional<QString> rowIdentifier = reader.text(TableKeys::rowIdentifier);
    const std::optional<QString> columnIdentifier = reader.text(TableKeys::columnIdentifier);
    if (!identifier || !cellIdentifier || !rowIdentifier || !columnIdentifier)
        return std::nullopt;
    // Alignment never rejects the table: a missing entry, one that is not an integer, or an
    // integer with no matching enumerator ends up as left.
    const std::optional<qint64> alignmentRawValue = reader.integer(TableKeys::cellAlignment);
    const std::optional<TableTextAlignment> alignment =
        alignmentRawValue ? orvex::fromRawValue<TableTextAlignment>(*alignmentRawValue) : std::nullopt;
    return InlineMetadata::table(InlineMetadata::TableInfo{*identifier, *cellIdentifier, *rowIdentifier,
                                                           *columnIdentifier,
                                                           alignment.value_or(TableTextAlignment::left)});
}

std::optional<InlineMetadata> horizontalRuleWithValue(const QVariantMap &dictionary) {
    const std::optional<QString> identifier =
        ValueReader<HorizontalRuleKeys>(dictionary).text(HorizontalRuleKeys::identifier);
    if (!identifier)
        return std::nullopt;
    return InlineMetadata::horizontalRule(*identifier);
}

// Undoes reminderValue(): the nested JSON value becomes a property dictionary again, from which
// the reminder is rebuilt, without the calendar entry that was left out on writing. A missing tag
// identifier or a JSON value that yields no dictionary gives nullopt.
std::optional<InlineMetadata> reminderWithValue(const QVariantMap &dictionary) {
    const ValueReader<ReminderKeys> reader(dictionary);
    const std::optional<QString> tagIdentifier = reader.text(ReminderKeys::tagIdentifier);
    if (!tagIdentifier)
        return std::nullopt;
    const std::optional<QVariantMap> reminder = orvex::dictionaryWithJSONValue(reader.entry(ReminderKeys::reminder));
    if (!reminder)
        return std::nullopt;
    return InlineMetadata::reminder(CalendarManagerReminder::withPropertyDictionary(*reminder), *tagIdentifier);
}

} // namespace

// Pairs the kind's attribute key with its payload in a form withStringAttributeValue() can read.
// m_case decides which type is taken from m_payload, and it alone tells apart the kinds that share
// one: paragraph identifier, link and horizontal rule all hold a QString. The two members have to
// agree, since each branch asks for one fixed type.
orvex::StringAttribute InlineMetadata::stringAttributeValue() const {
    const QString key = orvex::attributedStringKey(attributeKey());
    switch (m_case) {
    case Case::paragraphIdentifier:
    case Case::link:
        return {key, std::get<QString>(m_payload)};
    case Case::paragraphPriority:
        return {key, QVariant(std::get<float>(m_payload))};
    case Case::selection:
        return {key, integerValue(rawValue(std::get<SelectionStatus>(m_payload)))};
    case Case::listMarker:
        return {key, integerValue(rawValue(std::get<ListMarker>(m_payload)))};
    case Case::searchMatch:
        return {key, integerValue(rawValue(std::get<SearchMatchStyle>(m_payload)))};
    // These two carry no payload. Their presence is the information, and the reader does not look
    // at the stored value.
    case Case::insertionPointPlaceholder:
    case Case::removedInView:
        return {key, true};
    case Case::tag: {
        const TagPayload &tag = std::get<TagPayload>(m_payload);
        ValueWriter<TagKeys> writer;
        writer.add(TagKeys::name, tag.name);
        writer.add(TagKeys::identifier, tag.identifier);
        writer.add(TagKeys::valueString, tag.valueString);
        return {key, writer.value()};
    }
    case Case::reminder:
        return {key, reminderValue(std::get<ReminderPayload>(m_payload))};
    case Case::person: {
        const PersonPayload &person = std::get<PersonPayload>(m_payload);
        ValueWriter<PersonKeys> writer;
        writer.add(PersonKeys::alias, person.alias);
        writer.add(PersonKeys::identifier, person.identifier);
        writer.add(PersonKeys::contactIdentifier, person.contactIdentifier);
        return {key, writer.value()};
    }
    case Case::attachment: {
        const AttachmentInfo &info = std::get<AttachmentInfo>(m_payload);
        ValueWriter<AttachmentKeys> writer;
        // The map keeps its entries sorted by key, so the order of these calls has no effect on
        // the value or on comparisons.
        writer.add(AttachmentKeys::name, info.name());
        writer.add(AttachmentKeys::displayStyle, integerValue(qint64(rawValue(info.displayStyle()))));
        writer.add(AttachmentKeys::displaySize, QVariant(float(rawValue(info.displaySize()))));
        writer.add(AttachmentKeys::canDisplayFullSize, info.canDisplayFullSize());
        writer.add(AttachmentKeys::fileSize, QVariant::fromValue(info.fileSize()));
        writer.add(AttachmentKeys::identifier, info.identifier());
        writer.add(AttachmentKeys::blobIdentifier, info.blobIdentifier());
        writer.add(AttachmentKeys::mimeType, info.mimeType());
        writer.add(AttachmentKeys::originalFilename, info.originalFilename());
        return {key, writer.value()};
    }
    case Case::horizontalRule: {
        ValueWriter<HorizontalRuleKeys> writer;
        writer.add(HorizontalRuleKeys::identifier, std::get<QString>(m_payload));
        return {key, writer.value()};
    }
    case Case::table: {
        const TableInfo &info = std::get<TableInfo>(m_payload);
        ValueWriter<TableKeys> writer;
        writer.add(TableKeys::identifier, info.identifier);
        writer.add(TableKeys::cellIdentifier, info.cellIdentifier);
        writer.add(TableKeys::rowIdentifier, info.rowIdentifier);
        writer.add(TableKeys::columnIdentifier, info.columnIdentifier);
        writer.add(TableKeys::cellAlignment, integerValue(rawValue(info.cellAlignment)));
        return {key, writer.value()};
    }
    }
    return {};
}

// Rebuilds metadata in two stages. The first switch finishes the kinds stored as a single plain
// value; the kinds stored as dictionaries leave it by break and are unpacked by the second. An
// unknown key or a value of the wrong kind gives nullopt, not an error.
std::optional<InlineMetadata> InlineMetadata::withStringAttributeValue(const orvex::StringAttribute &attribute) {
    const std::optional<AttributeKey> key = orvex::fromAttributedStringKey<AttributeKey>(attribute.key());
    if (!key)
        return std::nullopt;
    const QVariant value = attribute.value();
    switch (*key) {
    case Key::paragraphIdentifier:
    case Key::link: {
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
        return *key == Key::link ? link(value.toString()) : paragraphIdentifier(value.toString());
    }
    case Key::paragraphPriority: {
        // floatValue() is dereferenced unchecked below, so the number test has to come first.
        if (!platform::isNumber(value))
            return std::nullopt;
        return paragraphPriority(*platform::floatValue(value));
    }
    case Key::selection: {
        // Only integers are ever written here; any other integer is no selection.
        const std::optional<qint64> number = integerIn(value);
        if (!number)
            return std::nullopt;
        return selection(orvex::fromRawValue<SelectionStatus>(*number).value_or(SelectionStatus::ignored));
    }
    case Key::listMarker: {
        const std::optional<qint64> number = integerIn(value);
        if (!number)
            return std::nullopt;
        // Lenient about the number but not about its kind: 1 is a dot, any other integer such as 0
        // or 7 is a dash, and a non-integer is rejected above. Search matches follow the same
        // scheme.
        return listMarker(*number == 1 ? ListMarker::dot : ListMarker::dash);
    }
    case Key::searchMatch: {
        const std::optional<qint64> number = integerIn(value);
        if (!number)
            return std::nullopt;
        return searchMatch(*number == 1 ? SearchMatchStyle::selected : SearchMatchStyle::standard);
    }
    // The value is not examined: the key alone is enough, so even a stored false gives the
    // placeholder.
    case Key::insertionPointPlaceholder: return insertionPointPlaceholder();
    case Key::removedInView: return removedInView();
    case Key::tag:
    case Key::person:
    case Key::attachment:
    case Key::table:
    case Key::horizontalRule:
    // The dictionary kinds go on to the code below. A new one needs a line both here and in the
    // second switch; with only this one it would reach the default there and be dropped.
    case Key::reminder: break;
    }
    const std::optional<QVariantMap> dictionary = dictionaryIn(value);
    if (!dictionary)
        return std::nullopt;
    switch (*key) {
    case Key::tag: return tagWithValue(*dictionary);
    case Key::person: return personWithValue(*dictionary);
    case Key::attachment: return attachmentWithValue(*dictionary);
    case Key::table: return tableWithValue(*dictionary);
    case Key::horizontalRule: return horizontalRuleWithValue(*dictionary);
    case Key::reminder: return reminderWithValue(*dictionary);
    default: return std::nullopt;
    }
}

// Equality is defined on the attribute form, so what that form leaves out does not count, such as
// a reminder's calendar properties. Checking the case first spares building two attributes when
// the kinds already differ.
bool operator==(const InlineMetadata &a, const InlineMetadata &b) {
    return a.m_case == b.m_case && a.stringAttributeValue() == b.stringAttributeValue();
}

} // namespace ondrix

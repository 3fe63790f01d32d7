/*
 * Builds and reads a tagged value: each factory pairs a case with the payload type that belongs to
 * it, and the matching payload accessor hands a copy back only when the case agrees. The case also
 * decides the attribute key, the identity and the typing behaviour of the value. Around this stand
 * the raw-value conversions of the nested enums and fixed lists of attribute keys. Cases and keys
 * are two separate enums, so a new kind needs an entry in each, in `attributeKey()` and in the
 * lists that apply to it.
 */
#include "Models/InlineMetadata.h"

#include <utility>

namespace ondrix {

using Key = InlineMetadata::AttributeKey;

std::optional<InlineMetadata::SelectionStatus> fromRawValue(std::type_identity<InlineMetadata::SelectionStatus>,
                                                            qint64 rawValue) {
    using Status = InlineMetadata::SelectionStatus;
    // The candidates cover the raw values 0 to 3, so 2 stands for `selected`.
    return orvex::caseWithRawValue(
        rawValue, {Status::ignored, Status::precedingSelection, Status::selected, Status::trailingSelection});
}

std::optional<InlineMetadata::ListMarker> fromRawValue(std::type_identity<InlineMetadata::ListMarker>,
                                                       qint64 rawValue) {
    // 0 stands for `dash` and 1 for `dot`.
    return orvex::caseWithRawValue(rawValue, {InlineMetadata::ListMarker::dash, InlineMetadata::ListMarker::dot});
}

std::optional<InlineMetadata::SearchMatchStyle> fromRawValue(std::type_identity<InlineMetadata::SearchMatchStyle>,
                                                             qint64 rawValue) {
    return orvex::caseWithRawValue(rawValue,
                                   {InlineMetadata::SearchMatchStyle::standard, InlineMetadata::SearchMatchStyle::selected});
}

QString rawValue(InlineMetadata::StandardTag tag) {
    switch (tag) {
    case InlineMetadata::StandardTag::star: return QStringLiteral("star");
    }
    return {};
}

std::optional<InlineMetadata::StandardTag> fromRawValue(std::type_identity<InlineMetadata::StandardTag>,
                                                        const QString &rawValue) {
    return orvex::caseWithRawValue(rawValue, {InlineMetadata::StandardTag::star});
}

QSet<QString> InlineMetadata::allStandardTagNames() {
    // The set is built anew on each call, from the same raw value that `fromRawValue` compares
    // with.
    return {rawValue(StandardTag::star)};
}

// These words are the attribute names under which metadata travels in note text, so changing one
// changes how existing attributes are recognised.
QString rawValue(InlineMetadata::AttributeKey key) {
    switch (key) {
    case Key::paragraphIdentifier: return QStringLiteral("paragraphIdentifier");
    case Key::paragraphPriority: return QStringLiteral("paragraphPriority");
    case Key::selection: return QStringLiteral("selection");
    case Key::insertionPointPlaceholder: return QStringLiteral("insertionPointPlaceholder");
    case Key::removedInView: return QStringLiteral("removedInView");
    case Key::listMarker: return QStringLiteral("listMarker");
    case Key::tag: return QStringLiteral("tag");
    case Key::person: return QStringLiteral("person");
    case Key::attachment: return QStringLiteral("attachment");
    case Key::table: return QStringLiteral("table");
    case Key::horizontalRule: return QStringLiteral("horizontalRule");
    case Key::reminder: return QStringLiteral("reminder");
    case Key::link: return QStringLiteral("link");
    case Key::searchMatch: return QStringLiteral("searchMatch");
    }
    return {};
}

std::optional<InlineMetadata::AttributeKey> fromRawValue(std::type_identity<InlineMetadata::AttributeKey>,
                                                         const QString &rawValue) {
    // The order differs from `allKeys()`, which does no harm because the names are distinct; what
    // matters is that each of the fourteen keys appears.
    return orvex::caseWithRawValue(rawValue,
                                   {Key::paragraphIdentifier, Key::paragraphPriority, Key::selection,
                                    Key::insertionPointPlaceholder, Key::removedInView, Key::listMarker, Key::tag,
                                    Key::person, Key::attachment, Key::table, Key::horizontalRule, Key::reminder,
                                    Key::link, Key::searchMatch});
}

const QList<Key> &InlineMetadata::allKeys() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; the same holds for the key lists below.
    static const QList<Key> keys{Key::paragraphIdentifier,
                                 Key::paragraphPriority,
                                 Key::selection,
                                 Key::insertionPointPlaceholder,
                                 Key::removedInView,
                                 Key::listMarker,
                                 Key::tag,
                                 Key::reminder,
                                 Key::person,
                                 Key::attachment,
                                 Key::horizontalRule,
                                 Key::link,
                                 Key::searchMatch,
                                 Key::table};
    return keys;
}

const QList<Key> &InlineMetadata::uninheritableKeys() {
    // Twelve of the fourteen keys: `paragraphIdentifier` and `selection` are left out. The list is
    // independent of `isTypable()`, which answers true for tags, people and links although their
    // keys stand here.
    static const QList<Key> keys{Key::paragraphPriority, Key::listMarker, Key::insertionPointPlaceholder,
                                 Key::removedInView,     Key::tag,        Key::reminder,
                                 Key::person,            Key::attachment, Key::horizontalRule,
                                 Key::link,              Key::searchMatch, Key::table};
    return keys;
}

const QList<Key> &InlineMetadata::temporaryKeys() {
    // `listMarker` is decorative but not temporary, while `insertionPointPlaceholder` is in both
    // lists.
    static const QList<Key> keys{Key::selection, Key::searchMatch, Key::insertionPointPlaceholder};
    return keys;
}

const QList<Key> &InlineMetadata::decorativeKeys() {
    static const QList<Key> keys{Key::listMarker, Key::insertionPointPlaceholder};
    return keys;
}

const QList<Key> &InlineMetadata::tokenKeys() {
    // `attachment` stands here whatever its display style, so the key alone does not prove a
    // token; `isTokenized()` also looks at the style.
    static const QList<Key> keys{Key::tag, Key::person, Key::attachment};
    return keys;
}

const QList<Key> &InlineMetadata::paragraphLevelKeys() {
    // `table` is also a widget key, so code that handles both lists meets it twice.
    static const QList<Key> keys{Key::paragraphIdentifier, Key::paragraphPriority, Key::table};
    return keys;
}

const QList<Key> &InlineMetadata::widgetKeys() {
    static const QList<Key> keys{Key::table, Key::horizontalRule};
    return keys;
}

const QList<Key> &InlineMetadata::tableCellCompatibleKeys() {
    // Tags, people, attachments, reminders and `table` itself are not in this list, while links
    // are.
    static const QList<Key> keys{Key::paragraphPriority, Key::paragraphIdentifier, Key::selection, Key::removedInView,
                                 Key::link};
    return keys;
}

// Nothing here checks that the payload type fits the case. The caller must pair them correctly,
// because `payloadOf` trusts the case and `std::get` throws `std::bad_variant_access` when the
// variant holds another type.
InlineMetadata::InlineMetadata(Case metadataCase, Payload payload)
    : m_case(metadataCase), m_payload(std::move(payload)) {}

InlineMetadata InlineMetadata::paragraphIdentifier(const QString &identifier) {
    // Paragraph identifiers, horizontal rules and links all store a plain `QString`, so only the
    // case tells them apart.
    return {Case::paragraphIdentifier, identifier};
}

InlineMetadata InlineMetadata::paragraphPriority(float priority) {
    return {Case::paragraphPriority, priority};
}

InlineMetadata InlineMetadata::selection(SelectionStatus status) {
    // The small enums are separate alternatives of the variant, so `selected` as a selection
    // status and `selected` as a search match style cannot be mixed up.
    return {Case::selection, status};
}

InlineMetadata InlineMetadata::listMarker(ListMarker type) {
    return {Case::listMarker, type};
}

InlineMetadata InlineMetadata::tag(const QString &name, const std::optional<QString> &valueString,
                                   const QString &identifier) {
    // A tag without a value keeps an empty optional, which stays distinct from a tag whose value
    // is an empty string.
    return {Case::tag, TagPayload{name, valueString, identifier}};
}

InlineMetadata InlineMetadata::reminder(const CalendarManagerReminder &info, const QString &identifier) {
    // The identifier is that of the tag holding the reminder, so a tag and its reminder can carry
    // the same one.
    return {Case::reminder, ReminderPayload{info, identifier}};
}

InlineMetadata InlineMetadata::person(const QString &alias, const QString &identifier,
                                      const std::optional<QString> &contactIdentifier) {
    return {Case::person, PersonPayload{alias, identifier, contactIdentifier}};
}

InlineMetadata InlineMetadata::attachment(const AttachmentInfo &info) {
    return {Case::attachment, info};
}

InlineMetadata InlineMetadata::horizontalRule(const QString &identifier) {
    return {Case::horizontalRule, identifier};
}

InlineMetadata InlineMetadata::table(const TableInfo &info) {
    return {Case::table, info};
}

InlineMetadata InlineMetadata::link(const QString &urlString) {
    return {Case::link, urlString};
}

InlineMetadata InlineMetadata::searchMatch(SearchMatchStyle style) {
    return {Case::searchMatch, style};
}

InlineMetadata InlineMetadata::insertionPointPlaceholder() {
    // The two marker kinds have no data: `std::monostate` fills the payload, and the case alone
    // carries the meaning.
    return {Case::insertionPointPlaceholder, std::monostate()};
}

InlineMetadata InlineMetadata::removedInView() {
    return {Case::removedInView, std::monostate()};
}

std::optional<QString> InlineMetadata::paragraphIdentifierPayload() const {
    // The result is a copy, so changing it leaves the metadata as it was; this goes for all
    // payload accessors.
    return payloadOf<QString>(Case::paragraphIdentifier);
}

std::optional<float> InlineMetadata::paragraphPriorityPayload() const {
    return payloadOf<float>(Case::paragraphPriority);
}

std::optional<InlineMetadata::SelectionStatus> InlineMetadata::selectionPayload() const {
    return payloadOf<SelectionStatus>(Case::selection);
}

std::optional<InlineMetadata::ListMarker> InlineMetadata::listMarkerPayload() const {
    return payloadOf<ListMarker>(Case::listMarker);
}

std::optional<InlineMetadata::TagPayload> InlineMetadata::tagPayload() const {
    return payloadOf<TagPayload>(Case::tag);
}

std::optional<InlineMetadata::ReminderPayload> InlineMetadata::reminderPayload() const {
    return payloadOf<ReminderPayload>(Case::reminder);
}

std::optional<InlineMetadata::PersonPayload> InlineMetadata::personPayload() const {
    return payloadOf<PersonPayload>(Case::person);
}

std::optional<InlineMetadata::AttachmentInfo> InlineMetadata::attachmentPayload() const {
    return payloadOf<AttachmentInfo>(Case::attachment);
}

std::optional<QString> InlineMetadata::horizontalRulePayload() const {
    // The case check keeps a link's address from being returned here, although both are stored as
    // `QString`.
    return payloadOf<QString>(Case::horizontalRule);
}

std::optional<InlineMetadata::TableInfo> InlineMetadata::tablePayload() const {
    return payloadOf<TableInfo>(Case::table);
}

std::optional<QString> InlineMetadata::linkPayload() const {
    return payloadOf<QString>(Case::link);
}

std::optional<InlineMetadata::SearchMatchStyle> InlineMetadata::searchMatchPayload() const {
    return payloadOf<SearchMatchStyle>(Case::searchMatch);
}

InlineMetadata::AttributeKey InlineMetadata::attributeKey() const {
    // Mapped by name because the two enums are ordered differently: `listMarker` is number 3 among
    // the cases but number 5 among the keys, so a cast would give the wrong key.
    switch (m_case) {
    case Case::paragraphIdentifier: return Key::paragraphIdentifier;
    case Case::paragraphPriority: return Key::paragraphPriority;
    case Case::selection: return Key::selection;
    case Case::listMarker: return Key::listMarker;
    case Case::tag: return Key::tag;
    case Case::reminder: return Key::reminder;
    case Case::person: return Key::person;
    case Case::attachment: return Key::attachment;
    case Case::horizontalRule: return Key::horizontalRule;
    case Case::table: return Key::table;
    case Case::link: return Key::link;
    case Case::searchMatch: return Key::searchMatch;
    case Case::insertionPointPlaceholder: return Key::insertionPointPlaceholder;
    case Case::removedInView: return Key::removedInView;
    }
    return Key::paragraphIdentifier;
}

namespace {

// The identifier that gives a value its identity, for the kinds that have one.
std::optional<QString> identityOf(const InlineMetadata &metadata) {
    // Each branch asks for the payload of the case just matched, so the optionals dereferenced
    // below hold a value.
    switch (metadata.metadataCase()) {
    case InlineMetadata::Case::paragraphIdentifier: return metadata.paragraphIdentifierPayload();
    case InlineMetadata::Case::tag: return metadata.tagPayload()->identifier;
    case InlineMetadata::Case::reminder: return metadata.reminderPayload()->identifier;
    case InlineMetadata::Case::person: return metadata.personPayload()->identifier;
    case InlineMetadata::Case::attachment: return metadata.attachmentPayload()->identifier();
    // The table's identifier, not the cell's, so two different cells of one table count as the
    // same thing.
    case InlineMetadata::Case::table: return metadata.tablePayload()->identifier;
    // Horizontal rules end up here although they carry an identifier, as do links and the kinds
    // without any identifier.
    default: return std::nullopt;
    }
}

} // namespace

bool InlineMetadata::hasSameIdentity(const InlineMetadata &other) const {
    // Needed before identifiers are compared: a tag "A" and the reminder held by tag "A" share the
    // identifier but are different things.
    if (m_case != other.m_case)
        return false;
    const std::optional<QString> identity = identityOf(*this);
    // Two empty optionals compare equal, so without the first test any two links would count as
    // identical. Only the presence of an identifier is tested, so two tags with empty identifiers
    // do match.
    return identity && identity == identityOf(other);
}

bool InlineMetadata::isTypable() const {
    // Written without a default so that compilers which check enum switches can point out a kind
    // that is not yet decided.
    switch (m_case) {
    case Case::paragraphIdentifier:
    case Case::paragraphPriority:
    case Case::selection:
    case Case::tag:
    case Case::person:
    case Case::link:
    case Case::searchMatch:
        return true;
    case Case::attachment:
        // Only an inline attachment can be continued by typing. Reading the variant directly
        // relies on the attachment case always holding an `AttachmentInfo`.
        return std::get<AttachmentInfo>(m_payload).displayStyle() == Attachment::DisplayStyle::inline_;
    case Case::listMarker:
    case Case::reminder:
    case Case::horizontalRule:
    case Case::table:
    case Case::insertionPointPlaceholder:
    case Case::removedInView:
        return false;
    }
    return false;
}

bool InlineMetadata::isTokenized() const {
    // What counts as a token here is also typable, but not the reverse: a link is typable and no
    // token.
    switch (m_case) {
    case Case::tag:
    case Case::person:
        return true;
    case Case::attachment:
        return std::get<AttachmentInfo>(m_payload).displayStyle() == Attachment::DisplayStyle::inline_;
    // A new kind falls in here without a compiler warning and is treated as no token.
    default:
        return false;
    }
}

} // namespace ondrix

/*
 * Builds the object model of the UI database once and maps part kinds to the entity names in it.
 * Each mirrored entity starts from the same three attributes and adds columns of its own; the name
 * of a column alone decides whether it is indexed, and one column may be marked as the parent key,
 * which UIDatabaseObject::parentKey later looks up. The entityName overloads return the same name
 * constants that the model registers its entities under, so a part kind leads straight to its
 * entity. They do not need the model to be built first.
 */
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseObjects.h"
#include "OrvexFoundation/ObjectStore/EntityDescription.h"

namespace ondrix {

namespace {

using orvex::AttributeDescription;
using orvex::AttributeType;
using T = AttributeType;

/// The attributes that queries filter or sort on get an index.
bool isIndexed(const QString &name) {
    // Built on the first call and searched by exact name, so one entry covers that column in every
    // entity built by mirrored: startDate is indexed for sections, calendar events and reminders
    // alike. Near matches do not count: a person's contactIdentifier gets an index, its
    // contactsIdentifier does not.
    static const QStringList indexed{
        QStringLiteral("identifier"), QStringLiteral("storeIdentifier"), QStringLiteral("sectionIdentifier"),
        QStringLiteral("parentIdentifier"), QStringLiteral("startDate"), QStringLiteral("endDate"),
        QStringLiteral("textValue"), QStringLiteral("numberValue"), QStringLiteral("dateValue"), QStringLiteral("alias"),
        QStringLiteral("contactIdentifier"), QStringLiteral("categoryIdentifier"), QStringLiteral("documentIdentifier"),
        QStringLiteral("originalIdentifier"), QStringLiteral("eventIdentifier")};
    return indexed.contains(name);
}

// Starts with the shared attributes, then appends the further ones in the order given, so an
// entity's own columns follow identifier, storeIdentifier and properties. The parent must equal
// one of the names in further to have an effect; left empty, it matches none and the entity has no
// parent key.
template <typename Object>
orvex::EntityDescription mirrored(const QString &name, QList<std::pair<QString, AttributeType>> further,
                                  const QString &parent = {}) {
    // The fourth field is the index flag, written out here because these three do not pass through
    // isIndexed. The properties map stays without an index.
    QList<AttributeDescription> attributes{
        {QStringLiteral("identifier"), T::string, false, true, {}},
        {QStringLiteral("storeIdentifier"), T::string, true, true, {}},
        {QStringLiteral("properties"), T::transformable, false, false, {}},
    };
    for (const auto &[attribute, type] : further) {
        QVariantMap userInfo;
        // A tag has both sectionIdentifier and parentIdentifier, and only parentIdentifier gets
        // the entry. UIDatabaseObject::parentKey tests whether the key is there, not its value, so
        // the other attributes must lack it rather than hold false.
        if (attribute == parent)
            userInfo.insert(QStringLiteral("isParent"), true);
        attributes.append({attribute, type, true, isIndexed(attribute), userInfo});
    }
    // The factory ties the entity name to the C++ class created for its records. The compiler
    // cannot check that Object and name belong together, so a wrong pairing in the tables below
    // would still build.
    return orvex::EntityDescription(name, attributes, [] { return std::make_shared<Object>(); });
}

// Keeps the tables below short. Latin-1 decoding is enough because the names passed in are plain
// ASCII; UTF-8 text beyond that would be misread.
QString s(const char *text) { return QString::fromLatin1(text); }

// Kept apart from the list in shared() because the compound index is added once the entity exists.
// The priority column has no index of its own, as isIndexed does not list it; storeIdentifier
// comes first in the pair so that the entries of one store lie together, ordered by priority.
orvex::EntityDescription sectionEntity() {
    orvex::EntityDescription entity =
        mirrored<UIDatabaseSection>(UIDatabaseModel::section,
                                    {{s("templateIdentifier"), T::string}, {s("editedDate"), T::date},
                                     {s("endDate"), T::date}, {s("priority"), T::floatingPoint},
                                     {s("startDate"), T::date}, {s("eventIdentifier"), T::string},
                                     {s("title"), T::string}, {s("type"), T::integer16}, {s("isHidden"), T::boolean}});
    // Placing a new note reads the priorities of its project's notes; from
    // this index alone, so that it costs little in a project of thousands.
    entity.addCompoundIndex({s("storeIdentifier"), s("priority")});
    return entity;
}

} // namespace

std::shared_ptr<const orvex::ManagedObjectModel> UIDatabaseModel::shared() {
    // The lambda runs once, on the first call, even when several threads arrive together; later
    // calls copy the shared pointer to the same constant model.
    static const std::shared_ptr<const orvex::ManagedObjectModel> model = [] {
        // A last argument names the parent key: sectionIdentifier for paragraphs, parentIdentifier
        // for people, tags and attachments. Categories also have a parentIdentifier but do not
        // pass it as parent, so parentKey finds none for them. ViewState is described directly,
        // without the shared attributes, so code that expects identifier or properties on each
        // entity has to leave it out.
        QList<orvex::EntityDescription> entities{
            mirrored<UIDatabaseDocument>(document, {{s("templateIdentifier"), T::string}, {s("author"), T::string},
                                                    {s("status"), T::string}, {s("title"), T::string},
                                                    {s("type"), T::string}, {s("isHidden"), T::boolean}}),
            sectionEntity(),
            mirrored<UIDatabaseParagraph>(paragraph, {{s("priority"), T::floatingPoint}, {s("sectionIdentifier"), T::string},
                                                      {s("reminderIdentifier"), T::string}},
                                          s("sectionIdentifier")),
            mirrored<UIDatabasePerson>(person, {{s("name"), T::string}, {s("contactsIdentifier"), T::string},
                                                {s("sectionIdentifier"), T::string}, {s("parentIdentifier"), T::string},
                                                {s("alias"), T::string}, {s("contactIdentifier"), T::string}},
                                       s("parentIdentifier")),
            mirrored<UIDatabaseTag>(tag, {{s("name"), T::string}, {s("value"), T::string},
                                          {s("sectionIdentifier"), T::string}, {s("parentIdentifier"), T::string},
                                          {s("templateIdentifier"), T::string}, {s("textValue"), T::string},
                                          {s("numberValue"), T::doublePrecision}, {s("dateValue"), T::date}},
                                    s("parentIdentifier")),
            mirrored<UIDatabaseAttachment>(attachment, {{s("name"), T::string}, {s("parentIdentifier"), T::string},
                                                        {s("sectionIdentifier"), T::string}},
                                           s("parentIdentifier")),
            mirrored<UIDatabaseCategory>(category, {{s("name"), T::string}, {s("color"), T::string},
                                                    {s("priority"), T::floatingPoint}, {s("parentIdentifier"), T::string}}),
            mirrored<UIDatabaseCategoryRelationship>(categoryRelationship, {{s("categoryIdentifier"), T::string},
                                                                            {s("documentIdentifier"), T::string},
                                                                            {s("priority"), T::floatingPoint}}),
            mirrored<UIDatabaseDevice>(device, {{s("isLocal"), T::boolean}}),
            mirrored<UIDatabaseSmartOverview>(smartOverview, {{s("name"), T::string}}),
            mirrored<UIDatabaseTemplate>(templateEntity, {{s("name"), T::string}, {s("type"), T::string}}),
            mirrored<UIDatabaseAlias>(alias, {{s("originalIdentifier"), T::string}, {s("targetIdentifier"), T::string}}),
            mirrored<UIDatabaseContact>(contact, {{s("deviceIdentifier"), T::string}, {s("localIdentifier"), T::string},
                                                  {s("name"), T::string}, {s("alias"), T::string}}),
            mirrored<UIDatabaseCalendar>(calendar, {{s("deviceIdentifier"), T::string}, {s("localIdentifier"), T::string},
                                                    {s("title"), T::string}, {s("isHidden"), T::boolean}}),
            mirrored<UIDatabaseCalendarEvent>(calendarEvent,
                                              {{s("title"), T::string}, {s("calendarIdentifier"), T::string},
                                               {s("deviceIdentifier"), T::string}, {s("localIdentifier"), T::string},
                                               {s("externalIdentifier"), T::string}, {s("startDate"), T::date},
                                               {s("endDate"), T::date}, {s("isAllDay"), T::boolean},
                                               {s("isRecurrent"), T::boolean}, {s("isHidden"), T::boolean}}),
            mirrored<UIDatabaseReminder>(reminder, {{s("calendarIdentifier"), T::string}, {s("deviceIdentifier"), T::string},
                                                    {s("localIdentifier"), T::string}, {s("externalIdentifier"), T::string},
                                                    {s("title"), T::string}, {s("startDate"), T::date},
                                                    {s("dueDate"), T::date}, {s("completionDate"), T::date},
                                                    {s("isHidden"), T::boolean}}),
            mirrored<UIDatabaseSystemRelationship>(systemRelationship,
                                                   {{s("creationDate"), T::date}, {s("externalIdentifier"), T::string},
                                                    {s("localIdentifier"), T::string}, {s("type"), T::integer16}}),
            orvex::EntityDescription(viewState, {{s("viewStateData"), T::binary, true, false, {}}},
                                     [] { return std::make_shared<UIDatabaseViewState>(); }),
        };
        return std::make_shared<const orvex::ManagedObjectModel>(entities, version);
    }();
    return model;
}

// Compares the whole value, so one that combines several parts equals no single member and falls
// through to the empty result: document together with tags gives no name, not the first of the
// two. The bare names returned are the constants of UIDatabaseModel, found because the function
// belongs to that namespace.
std::optional<QString> UIDatabaseModel::entityName(DocumentParts part) {
    if (part == DocumentParts::document)
        return document;
    if (part == DocumentParts::sections)
        return section;
    if (part == DocumentParts::paragraphs)
        return paragraph;
    if (part == DocumentParts::people)
        return person;
    if (part == DocumentParts::tags)
        return tag;
    if (part == DocumentParts::attachments)
        return attachment;
    return std::nullopt;
}

std::optional<QString> UIDatabaseModel::entityName(SettingsParts part) {
    // Each row pairs a member with the constant its entity is registered under. A settings part
    // added without a row here still compiles and simply yields no name.
    const std::pair<SettingsParts, QString> entities[] = {
        {SettingsParts::category, category},           {SettingsParts::categoryRelationship, categoryRelationship},
        {SettingsParts::smartOverview, smartOverview}, {SettingsParts::device, device},
        {SettingsParts::template_, templateEntity},    {SettingsParts::alias, alias}};
    for (const auto &[member, name] : entities) {
        if (part == member)
            return name;
    }
    return std::nullopt;
}

std::optional<QString> UIDatabaseModel::entityName(SystemParts part) {
    // The relationship member leads to SystemRelationship; CategoryRelationship belongs to the
    // settings parts. With this table the three overloads cover the seventeen mirrored entities,
    // while none of them returns ViewState.
    const std::pair<SystemParts, QString> entities[] = {{SystemParts::contact, contact},
                                                        {SystemParts::calendar, calendar},
                                                        {SystemParts::calendarEvent, calendarEvent},
                                                        {SystemParts::reminder, reminder},
                                                        {SystemParts::relationship, systemRelationship}};
    for (const auto &[member, name] : entities) {
        if (part == member)
            return name;
    }
    return std::nullopt;
}

} // namespace ondrix

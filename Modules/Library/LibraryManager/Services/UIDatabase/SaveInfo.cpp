/*
 * Sorts the objects written by a save into sets of identifiers per entity and finds that record
 * again in a notification. `registerChanges` reads the identifier from a managed object and passes
 * it to `registerChange`, which picks the entity by name and the set by change type. It then fills
 * the derived sets: paragraphs are grouped under their section, while sections and documents have
 * current values compared with committed ones. The code here only adds to the sets.
 */
#include "LibraryManager/Services/UIDatabase/SaveInfo.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseLog.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseObjects.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Values/Value.h"

namespace ondrix {

namespace {

/// A string property from the current values, else from the committed ones
/// (a deleted object may have lost its current values).
std::optional<QString> stringProperty(const orvex::ManagedObject &object, const QString &key) {
    // The committed value is read only when needed: a save registers every
    // object it writes, an import's hundreds of thousands.
    if (const QVariant value = object.value(key); value.typeId() == QMetaType::QString)
        return value.toString();
    if (const QVariant committed = object.committedValue(key); committed.typeId() == QMetaType::QString)
        return committed.toString();
    return std::nullopt;
}

/// Whether a number property differs between current and committed values:
/// exactly one missing, or both present and unequal.
bool numberChanged(const orvex::ManagedObject &object, const QString &key) {
    const QVariant current = object.value(key);
    const QVariant committed = object.committedValue(key);
    if (current.isValid() != committed.isValid())
        return true;
    // Both missing counts as unchanged. A value going from 0 to 1 is a change, and so is one going
    // from missing to 0, which the test above has caught.
    return current.isValid() && !platform::valuesEqual(current, committed);
}

} // namespace

QString saveInfoKey() { return QStringLiteral("UIDatabaseSaveInfoKey"); }

std::shared_ptr<const SaveInfo> saveInfo(const QVariantMap &notificationUserInfo) {
    const QVariant value = notificationUserInfo.value(saveInfoKey());
    // A missing key yields an invalid variant, which fails this test as well, so null means either
    // no entry or one that cannot be converted.
    if (!value.canConvert<std::shared_ptr<const SaveInfo>>())
        return nullptr;
    return value.value<std::shared_ptr<const SaveInfo>>();
}

void SaveInfo::registerChanges(const orvex::ManagedObject &object, ChangeType type) {
    const std::optional<QString> identifier = stringProperty(object, QStringLiteral("identifier"));
    // Every set is keyed by identifier, so an object without one is logged and leaves no trace in
    // the record.
    if (!identifier) {
        orvex::Log().warning([&] { return QStringLiteral("Database object was missing identifier: ") + object.description(); },
                             uiDatabaseLogChannel());
        return;
    }
    // Runs before the derived sets are filled, so a paragraph without a section identifier still
    // counts in `paragraph` and is only left out of the grouping by section.
    registerChange(*identifier, type, object.entityName());
    if (dynamic_cast<const UIDatabaseParagraph *>(&object)) {
        const std::optional<QString> sectionIdentifier = stringProperty(object, QStringLiteral("sectionIdentifier"));
        if (!sectionIdentifier) {
            orvex::Log().warning(
                [&] { return QStringLiteral("Paragraph object was missing section identifier: ") + object.description(); },
                uiDatabaseLogChannel());
            return;
        }
        // Marks the section even when the section object itself was not registered, so an
        // identifier here need not be in `section.updated`.
        section.containingChangedParagraphs.insert(*sectionIdentifier);
        paragraph.allBySection[*sectionIdentifier].insert(*identifier);
    } else if (dynamic_cast<const UIDatabaseSection *>(&object)) {
        // The change type plays no part: an object with a current value but no committed one lands
        // in the derived set too.
        if (numberChanged(object, QStringLiteral("isHidden")))
            section.changedHiddenStatus.insert(*identifier);
        if (numberChanged(object, QStringLiteral("type")))
            section.changedOnTheOndrixStatus.insert(*identifier);
    } else if (dynamic_cast<const UIDatabaseDocument *>(&object)) {
        if (numberChanged(object, QStringLiteral("isHidden")))
            document.changedHiddenStatus.insert(*identifier);
    }
}

void SaveInfo::registerChange(const QString &identifier, ChangeType type, const QString &entityName) {
    // Built once and shared by all instances, since it holds member pointers rather than
    // addresses. `document`, `paragraph` and `section` have types derived from `Entity`, whose
    // member pointers do not convert to this one, so they get branches of their own below.
    static const QHash<QString, Entity SaveInfo::*> plain{
        {QStringLiteral("ZAlias"), &SaveInfo::alias},
        {QStringLiteral("Attachment"), &SaveInfo::attachment},
        {QStringLiteral("Calendar"), &SaveInfo::calendar},
        {QStringLiteral("CalendarEvent"), &SaveInfo::calendarEvent},
        {QStringLiteral("Category"), &SaveInfo::category},
        {QStringLiteral("CategoryRelationship"), &SaveInfo::categoryRelationship},
        {QStringLiteral("Contact"), &SaveInfo::contact},
        {QStringLiteral("Device"), &SaveInfo::device},
        {QStringLiteral("Person"), &SaveInfo::person},
        {QStringLiteral("Reminder"), &SaveInfo::reminder},
        {QStringLiteral("SmartOverview"), &SaveInfo::smartOverview},
        {QStringLiteral("SystemRelationship"), &SaveInfo::systemRelationship},
        {QStringLiteral("Tag"), &SaveInfo::tag},
        {QStringLiteral("Template"), &SaveInfo::template_},
    };
    Entity *entity = nullptr;
    if (entityName == QLatin1String("Document"))
        entity = &document;
    else if (entityName == QLatin1String("Paragraph"))
        entity = &paragraph;
    else if (entityName == QLatin1String("Section"))
        entity = &section;
    else if (const auto found = plain.constFind(entityName); found != plain.constEnd())
        entity = &(this->*(*found));
    else
        orvex::fatalError(QStringLiteral("SaveInfo has no entity named ") + entityName);
    // Registering the same identifier and type again changes nothing. Different types do not
    // cancel out: an identifier inserted and then deleted is in both sets, and once in `all()`.
    switch (type) {
    case ChangeType::insert: entity->inserted.insert(identifier); break;
    case ChangeType::update: entity->updated.insert(identifier); break;
    case ChangeType::delete_: entity->deleted.insert(identifier); break;
    }
}

} // namespace ondrix

#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <memory>
#include <optional>
#include "LibraryManager/Models/SettingsParts/SettingsParts.h"
#include "LibraryManager/Models/SystemParts/SystemParts.h"
#include "Models/DocumentParts.h"

namespace orvex {
class ManagedObjectModel;
}

namespace ondrix {

/// The entities of the UI database: seventeen mirrored record kinds and
/// "ViewState". Bump `version` when adding attributes: opening an older file
/// then adds their columns.
namespace UIDatabaseModel {

inline constexpr int version = 1;

[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::shared_ptr<const orvex::ManagedObjectModel> shared();

/// The entity of a document-part kind (one member); none for anything else.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<QString> entityName(DocumentParts part);
/// The entity of a settings-part or system-part kind; none for several or none.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<QString> entityName(SettingsParts part);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<QString> entityName(SystemParts part);

inline const QString document = QStringLiteral("Document");
inline const QString section = QStringLiteral("Section");
inline const QString paragraph = QStringLiteral("Paragraph");
inline const QString person = QStringLiteral("Person");
inline const QString tag = QStringLiteral("Tag");
inline const QString attachment = QStringLiteral("Attachment");
inline const QString category = QStringLiteral("Category");
inline const QString categoryRelationship = QStringLiteral("CategoryRelationship");
inline const QString device = QStringLiteral("Device");
inline const QString smartOverview = QStringLiteral("SmartOverview");
inline const QString templateEntity = QStringLiteral("Template");
inline const QString alias = QStringLiteral("ZAlias");
inline const QString contact = QStringLiteral("Contact");
inline const QString calendar = QStringLiteral("Calendar");
inline const QString calendarEvent = QStringLiteral("CalendarEvent");
inline const QString reminder = QStringLiteral("Reminder");
inline const QString systemRelationship = QStringLiteral("SystemRelationship");
inline const QString viewState = QStringLiteral("ViewState");

} // namespace UIDatabaseModel

} // namespace ondrix

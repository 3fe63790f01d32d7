#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QSharedDataPointer>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "LibraryManager/Models/SettingsParts/TemplateType.h"
#include "Models/Attachment.h"
#include "Models/DocumentParts.h"
#include "OrvexFoundation/PropertyDictionary/JSONTransformable.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Resources/Bundle.h"

namespace platform {
class AttributedString;
}

namespace ondrix {

class Document;
class DocumentDescription;
class Section;
class SectionDescription;

/// The keys of a template's property dictionary (and JSON), in key order.
enum class TemplateProperty {
    identifier,
    storeIdentifier,
    type,
    name,
    author,
    descriptions,
    isBuiltIn,
    isHidden,
    markedDeleted,
};
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(TemplateProperty key);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<TemplateProperty> fromRawValue(std::type_identity<TemplateProperty>, const QString &rawValue);

class TemplateProperties;

/// A settings part from which new projects and notes are made. It keeps its
/// descriptions as their dictionaries, keyed by description identifier; the
/// entry under the template's own identifier is its main description. The
/// texts of the descriptions are localisation keys, looked up in the
/// template's table and bundle whenever something is made; the table and
/// bundle exist only at run time and take no part in the stored form or in
/// equality. Making never changes the template.
class ONDRIX_LIBRARY_EXPORT Template : public orvex::JSONTransformable<Template> {
public:
    /// The size given to placeholder attachments of template bodies.
    static constexpr quint64 placeholderAttachmentFileSize = 2000000;

    /// A fresh identifier, a document template with the localised default name.
    Template();
    /// `init(withIdentifier:name:localizationTable:localizationBundle:)`.
    Template(const std::optional<QString> &identifier, const QString &name,
             const std::optional<orvex::LocalizationTable> &localizationTable,
             const std::optional<platform::Bundle> &localizationBundle);
    Template(const Template &);
    Template(Template &&) noexcept;
    Template &operator=(const Template &);
    Template &operator=(Template &&) noexcept;
    ~Template();

    [[nodiscard]] static Template withPropertyDictionary(const QVariantMap &dictionary);
    using JSONTransformable<Template>::withJSON;
    /// A template read from JSON that looks its texts up in the given table
    /// and bundle. Throws platform::JsonError for data that is not a JSON
    /// object; nothing is made then.
    [[nodiscard]] static Template withJSON(const QByteArray &data,
                                           const std::optional<orvex::LocalizationTable> &localizationTable,
                                           const std::optional<platform::Bundle> &localizationBundle);

    [[nodiscard]] QString identifier() const;
    void setIdentifier(const QString &identifier);
    [[nodiscard]] QString storeIdentifier() const;
    void setStoreIdentifier(const QString &storeIdentifier);
    [[nodiscard]] TemplateType type() const;
    void setType(TemplateType type);
    [[nodiscard]] QString name() const;
    void setName(const QString &name);
    [[nodiscard]] std::optional<QString> author() const;
    void setAuthor(const std::optional<QString> &author);
    /// Description identifier to that description's dictionary.
    [[nodiscard]] std::optional<QVariantMap> descriptions() const;
    void setDescriptions(const std::optional<QVariantMap> &descriptions);
    [[nodiscard]] bool isBuiltIn() const;
    void setIsBuiltIn(bool isBuiltIn);
    [[nodiscard]] bool isHidden() const;
    void setIsHidden(bool isHidden);
    [[nodiscard]] bool markedDeleted() const;
    void setMarkedDeleted(bool markedDeleted);
    [[nodiscard]] std::optional<orvex::LocalizationTable> localizationTable() const;
    void setLocalizationTable(const std::optional<orvex::LocalizationTable> &localizationTable);
    /// None means the running program's main bundle.
    [[nodiscard]] std::optional<platform::Bundle> localizationBundle() const;
    void setLocalizationBundle(const std::optional<platform::Bundle> &localizationBundle);

    /// The description stored under the identifier (the template's own when
    /// none is given), stamped with that identifier and the template's as
    /// `templateIdentifier`; none when there is no such entry or it is not a
    /// dictionary. Nothing checks that the entry is of the kind asked for.
    [[nodiscard]] std::optional<DocumentDescription>
    documentDescription(const std::optional<QString> &withIdentifier = std::nullopt) const;
    [[nodiscard]] std::optional<SectionDescription>
    sectionDescription(const std::optional<QString> &withIdentifier = std::nullopt) const;

    // Making projects and notes (TemplateMaking.cpp).

    /// The project of the description asked for; none (with an error logged)
    /// when the template holds no such description.
    [[nodiscard]] std::optional<Document> makeDocument(const std::optional<QString> &withDescriptionIdentifier,
                                                       DocumentParts including) const;
    /// A new project with the description's title, sort order and template
    /// reference; with `sections` included, its first notes too (one default
    /// note when the description names none that the template holds).
    [[nodiscard]] Document makeDocument(const DocumentDescription &from, DocumentParts including) const;
    /// The note of the description asked for; none, silently, without it.
    [[nodiscard]] std::optional<Section> makeSection(const std::optional<QString> &withDescriptionIdentifier,
                                                     DocumentParts including) const;
    /// A new note with the description's type, status, title, days and
    /// template reference; with `paragraphs` included, the paragraphs of its
    /// body, whose attachment markers become placeholder attachments.
    [[nodiscard]] Section makeSection(const SectionDescription &from, DocumentParts including) const;
    /// The notes that follow a note made from this template, by the
    /// description named at the end of its template reference. Unsaved, with
    /// no project.
    [[nodiscard]] QList<Section> nextSections(const Section &forSection, DocumentParts including) const;

    /// One object replacement character carrying a new attachment's inline
    /// metadata: fresh attachment and blob identifiers (no blob is stored),
    /// the title as name, "Sample." and the extension as original file name.
    [[nodiscard]] static platform::AttributedString
    attributedStringForInsertingAttachment(const QString &title, const QString &extension, quint64 fileSize,
                                           Attachment::DisplayStyle displayStyle,
                                           Attachment::DisplaySize displaySize);

    /// The reference a project or note made from the description records:
    /// the description's identifier, preceded by its template identifier and
    /// ":" when that is present and different.
    [[nodiscard]] static QString templateReference(const std::optional<QString> &templateIdentifier,
                                                   const QString &descriptionIdentifier);

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);

    /// "Template - <identifier>: '<name>' - descriptions: '<descriptions>'."
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString debugDescription() const;

    /// Same storage; else identifiers, then whole dictionaries.
    friend ONDRIX_LIBRARY_EXPORT bool operator==(const Template &a, const Template &b);
    /// Name (numbers by value), then identifier.
    friend ONDRIX_LIBRARY_EXPORT bool operator<(const Template &a, const Template &b);
    friend bool operator>(const Template &a, const Template &b) { return b < a; }
    friend bool operator<=(const Template &a, const Template &b) { return !(b < a); }
    friend bool operator>=(const Template &a, const Template &b) { return !(a < b); }

    [[nodiscard]] bool sharesStorage(const Template &other) const { return d == other.d; }

private:
    /// The entry under the identifier with the stamps of a handed-out description.
    [[nodiscard]] std::optional<QVariantMap> stampedDescriptionDictionary(const std::optional<QString> &identifier) const;
    /// A text of a description in the template's table and bundle.
    [[nodiscard]] QString localizedText(const QString &key) const;

    QSharedDataPointer<TemplateProperties> d;
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT size_t qHash(const Template &templateRecord, size_t seed = 0);

} // namespace ondrix

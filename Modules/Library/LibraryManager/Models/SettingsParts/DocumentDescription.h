#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "Models/DisplaySortOrder.h"

namespace ondrix {

/// The keys of a document description's property dictionary, in key order.
enum class DocumentDescriptionProperty {
    identifier,
    templateIdentifier,
    isUnique,
    title,
    displaySortOrder,
    initialSectionDescriptionIdentifiers,
};
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(DocumentDescriptionProperty key);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<DocumentDescriptionProperty>
ONDRIX_LIBRARY_EXPORT fromRawValue(std::type_identity<DocumentDescriptionProperty>, const QString &rawValue);

/// What a template says about a project it makes: its title (a
/// localisation key), sort order and the notes it starts with. A plain
/// value, never stored by itself: a template keeps it as its dictionary.
class ONDRIX_LIBRARY_EXPORT DocumentDescription {
public:
    /// A fresh identifier, the localised default title, newest first.
    DocumentDescription();

    [[nodiscard]] static DocumentDescription withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    /// The template that handed the description out.
    [[nodiscard]] std::optional<QString> templateIdentifier() const { return m_templateIdentifier; }
    void setTemplateIdentifier(const std::optional<QString> &templateIdentifier) {
        m_templateIdentifier = templateIdentifier;
    }
    /// A project made from a unique description takes its identifier.
    [[nodiscard]] bool isUnique() const { return m_isUnique; }
    void setIsUnique(bool isUnique) { m_isUnique = isUnique; }
    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    [[nodiscard]] DisplaySortOrder displaySortOrder() const { return m_displaySortOrder; }
    void setDisplaySortOrder(DisplaySortOrder displaySortOrder) { m_displaySortOrder = displaySortOrder; }
    /// The section descriptions whose notes a new project starts with, in order.
    [[nodiscard]] QStringList initialSectionDescriptionIdentifiers() const {
        return m_initialSectionDescriptionIdentifiers;
    }
    void setInitialSectionDescriptionIdentifiers(const QStringList &identifiers) {
        m_initialSectionDescriptionIdentifiers = identifiers;
    }

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);

    [[nodiscard]] QString debugDescription() const;

    /// Identifiers, titles, then whole dictionaries.
    friend ONDRIX_LIBRARY_EXPORT bool operator==(const DocumentDescription &a, const DocumentDescription &b);
    /// Title in the order a file browser uses, then identifier.
    friend ONDRIX_LIBRARY_EXPORT bool operator<(const DocumentDescription &a, const DocumentDescription &b);
    friend bool operator>(const DocumentDescription &a, const DocumentDescription &b) { return b < a; }
    friend bool operator<=(const DocumentDescription &a, const DocumentDescription &b) { return !(b < a); }
    friend bool operator>=(const DocumentDescription &a, const DocumentDescription &b) { return !(a < b); }

private:
    QString m_identifier;
    std::optional<QString> m_templateIdentifier;
    bool m_isUnique = false;
    QString m_title;
    DisplaySortOrder m_displaySortOrder = DisplaySortOrder::newestFirst;
    QStringList m_initialSectionDescriptionIdentifiers;
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT size_t qHash(const DocumentDescription &description, size_t seed = 0);

} // namespace ondrix

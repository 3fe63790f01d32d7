#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "Models/SectionStatus.h"
#include "Models/SectionType.h"
#include "OrvexFoundation/Dates/DayRange.h"

namespace ondrix {

/// The keys of a section description's property dictionary, in key order.
enum class SectionDescriptionProperty {
    identifier,
    templateIdentifier,
    isUnique,
    sectionType,
    status,
    title,
    color,
    content,
    dayRange,
    nextSectionDescriptionIdentifiers,
};
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(SectionDescriptionProperty key);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<SectionDescriptionProperty>
ONDRIX_LIBRARY_EXPORT fromRawValue(std::type_identity<SectionDescriptionProperty>, const QString &rawValue);

/// What a template says about a note it makes: type, status, title, body,
/// days and the notes that may follow it. The title and body are
/// localisation keys looked up in the template's table when the note is
/// made; the body may hold attachment markers. A plain value, never stored
/// by itself: a template keeps it as its dictionary.
class ONDRIX_LIBRARY_EXPORT SectionDescription {
public:
    SectionDescription();

    [[nodiscard]] static SectionDescription withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    /// The template that handed the description out.
    [[nodiscard]] std::optional<QString> templateIdentifier() const { return m_templateIdentifier; }
    void setTemplateIdentifier(const std::optional<QString> &templateIdentifier) {
        m_templateIdentifier = templateIdentifier;
    }
    /// A note made from a unique description takes its identifier, and its
    /// paragraphs identifiers derived from it.
    [[nodiscard]] bool isUnique() const { return m_isUnique; }
    void setIsUnique(bool isUnique) { m_isUnique = isUnique; }
    [[nodiscard]] SectionType sectionType() const { return m_sectionType; }
    void setSectionType(SectionType sectionType) { m_sectionType = sectionType; }
    [[nodiscard]] SectionStatus status() const { return m_status; }
    void setStatus(SectionStatus status) { m_status = status; }
    [[nodiscard]] std::optional<QString> title() const { return m_title; }
    void setTitle(const std::optional<QString> &title) { m_title = title; }
    [[nodiscard]] std::optional<QString> color() const { return m_color; }
    void setColor(const std::optional<QString> &color) { m_color = color; }
    [[nodiscard]] std::optional<QString> content() const { return m_content; }
    void setContent(const std::optional<QString> &content) { m_content = content; }
    [[nodiscard]] std::optional<orvex::DayRange> dayRange() const { return m_dayRange; }
    void setDayRange(const std::optional<orvex::DayRange> &dayRange) { m_dayRange = dayRange; }
    [[nodiscard]] QStringList nextSectionDescriptionIdentifiers() const { return m_nextSectionDescriptionIdentifiers; }
    void setNextSectionDescriptionIdentifiers(const QStringList &identifiers) {
        m_nextSectionDescriptionIdentifiers = identifiers;
    }

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);

    [[nodiscard]] QString debugDescription() const;

    /// Identifiers, titles, contents, then whole dictionaries.
    friend ONDRIX_LIBRARY_EXPORT bool operator==(const SectionDescription &a, const SectionDescription &b);
    /// Titled before untitled; titles in the order a file browser uses; then
    /// identifiers.
    friend ONDRIX_LIBRARY_EXPORT bool operator<(const SectionDescription &a, const SectionDescription &b);
    friend bool operator>(const SectionDescription &a, const SectionDescription &b) { return b < a; }
    friend bool operator<=(const SectionDescription &a, const SectionDescription &b) { return !(b < a); }
    friend bool operator>=(const SectionDescription &a, const SectionDescription &b) { return !(a < b); }

private:
    QString m_identifier;
    std::optional<QString> m_templateIdentifier;
    bool m_isUnique = false;
    SectionType m_sectionType = SectionType::onTheOndrix;
    SectionStatus m_status;
    std::optional<QString> m_title;
    std::optional<QString> m_color;
    std::optional<QString> m_content;
    std::optional<orvex::DayRange> m_dayRange;
    QStringList m_nextSectionDescriptionIdentifiers;
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT size_t qHash(const SectionDescription &description, size_t seed = 0);

} // namespace ondrix

#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "OrvexFoundation/Core/Color.h"

namespace ondrix {

/// The keys of a system calendar's property dictionary, in key order.
enum class SystemCalendarProperty {
    identifier,
    storeIdentifier,
    deviceIdentifier,
    localIdentifier,
    title,
    color,
    type,
    source,
    sourceIdentifier,
    isEnabled,
    isEditable,
    markedDeleted,
    isHidden,
};
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(SystemCalendarProperty key);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<SystemCalendarProperty> fromRawValue(std::type_identity<SystemCalendarProperty>,
                                                                 const QString &rawValue);

/// One calendar of a device's calendar store as that device saw it. Nothing
/// is checked: the colour text, the kind code and the source are kept as the
/// code that fills the record gives them. A plain value.
class ONDRIX_LIBRARY_EXPORT SystemCalendar {
public:
    /// A fresh identifier, store "System", the localised untitled-calendar
    /// title, enabled and editable.
    SystemCalendar();
    /// `init(withIdentifier:title:)`: the given identifier when there is one.
    SystemCalendar(const std::optional<QString> &identifier, const QString &title);

    [[nodiscard]] static SystemCalendar withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    [[nodiscard]] QString storeIdentifier() const { return m_storeIdentifier; }
    void setStoreIdentifier(const QString &storeIdentifier) { m_storeIdentifier = storeIdentifier; }
    [[nodiscard]] std::optional<QString> deviceIdentifier() const { return m_deviceIdentifier; }
    void setDeviceIdentifier(const std::optional<QString> &deviceIdentifier) { m_deviceIdentifier = deviceIdentifier; }
    [[nodiscard]] std::optional<QString> localIdentifier() const { return m_localIdentifier; }
    void setLocalIdentifier(const std::optional<QString> &localIdentifier) { m_localIdentifier = localIdentifier; }
    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    [[nodiscard]] std::optional<QString> color() const { return m_color; }
    void setColor(const std::optional<QString> &color) { m_color = color; }
    [[nodiscard]] std::optional<qint64> type() const { return m_type; }
    void setType(const std::optional<qint64> &type) { m_type = type; }
    [[nodiscard]] std::optional<QString> source() const { return m_source; }
    void setSource(const std::optional<QString> &source) { m_source = source; }
    [[nodiscard]] std::optional<QString> sourceIdentifier() const { return m_sourceIdentifier; }
    void setSourceIdentifier(const std::optional<QString> &sourceIdentifier) { m_sourceIdentifier = sourceIdentifier; }
    [[nodiscard]] bool isEnabled() const { return m_isEnabled; }
    void setIsEnabled(bool isEnabled) { m_isEnabled = isEnabled; }
    [[nodiscard]] bool isEditable() const { return m_isEditable; }
    void setIsEditable(bool isEditable) { m_isEditable = isEditable; }
    [[nodiscard]] bool markedDeleted() const { return m_markedDeleted; }
    void setMarkedDeleted(bool markedDeleted) { m_markedDeleted = markedDeleted; }
    [[nodiscard]] bool isHidden() const { return m_isHidden; }
    void setIsHidden(bool isHidden) { m_isHidden = isHidden; }

    /// The colour `color` spells; none without one or for a text that is not
    /// "#" and six hexadecimal digits.
    [[nodiscard]] std::optional<orvex::Color> colorValue() const;

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);

    /// "Calendar - <identifier>: '<title>'."
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString debugDescription() const;

    friend ONDRIX_LIBRARY_EXPORT bool operator==(const SystemCalendar &a, const SystemCalendar &b);
    /// Title (numbers by value), then identifier.
    friend ONDRIX_LIBRARY_EXPORT bool operator<(const SystemCalendar &a, const SystemCalendar &b);
    friend bool operator>(const SystemCalendar &a, const SystemCalendar &b) { return b < a; }
    friend bool operator<=(const SystemCalendar &a, const SystemCalendar &b) { return !(b < a); }
    friend bool operator>=(const SystemCalendar &a, const SystemCalendar &b) { return !(a < b); }

private:
    QString m_identifier;
    QString m_storeIdentifier;
    std::optional<QString> m_deviceIdentifier;
    std::optional<QString> m_localIdentifier;
    QString m_title;
    std::optional<QString> m_color;
    std::optional<qint64> m_type;
    std::optional<QString> m_source;
    std::optional<QString> m_sourceIdentifier;
    bool m_isEnabled = true;
    bool m_isEditable = true;
    bool m_markedDeleted = false;
    bool m_isHidden = false;
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT size_t qHash(const SystemCalendar &calendar, size_t seed = 0);

} // namespace ondrix

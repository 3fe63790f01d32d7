#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include <QVariantList>
#include <optional>

namespace platform {
class Bundle;
}

namespace orvex {

/// A string table of a bundle, by name ("Templates" for Templates.strings.json).
class ORVEX_FOUNDATION_EXPORT LocalizationTable {
public:
    explicit LocalizationTable(QString name) : m_name(std::move(name)) {}
    [[nodiscard]] const QString &name() const { return m_name; }
    friend bool operator==(const LocalizationTable &, const LocalizationTable &) = default;

private:
    QString m_name;
};

/// The text of a localisation key in the bundle's table (its default table
/// when none is given); the key itself when the table has no such entry.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString localized(const QString &key, const platform::Bundle &in,
                                const std::optional<LocalizationTable> &via = std::nullopt);
/// The same in the running program's main bundle.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString localized(const QString &key);

/// The key's text in the bundle's default table, read as a format ("%@",
/// "%1$@", "%d", …) with the arguments substituted in order.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString localized(const QString &key, const QVariantList &substituting, const platform::Bundle &in);
/// The same in the running program's main bundle.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString localized(const QString &key, const QVariantList &substituting);

/// `prependedWithBundleIdentifier(text, identifier)` with the main bundle's
/// identifier; the text alone when the main bundle has none.
[[nodiscard]] ORVEX_FOUNDATION_EXPORT QString prependedWithBundleIdentifier(const QString &text);

} // namespace orvex

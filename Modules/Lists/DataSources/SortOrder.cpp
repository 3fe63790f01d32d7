/*
 * Writes a sort order as its defaults text and reads one back, falling back to descending priority
 * when the prefix is unknown.
 */
#include "DataSources/SortOrder.h"

namespace ondrix {

namespace {

const QString sortOrderTypeName = QStringLiteral("OndrixFoundation.SortOrder");

} // namespace

QString SortOrder::defaultsValue() const {
    const QString flag = m_ascending ? QStringLiteral("true") : QStringLiteral("false");
    const QString caseName = m_kind == Kind::priority ? QStringLiteral("priority") : QStringLiteral("date");
    return sortOrderTypeName + QLatin1Char('.') + caseName + QStringLiteral("(ascending: ") + flag + QStringLiteral(")_") +
           (m_ascending ? QStringLiteral("ascending") : QStringLiteral("descending"));
}

SortOrder SortOrder::withDefaultsValue(const QString &defaultsValue) {
    // The last nine letters of "descending" are "escending", so it does not pass for "ascending".
    // The flag in the parentheses is not read: the direction comes from the suffix.
    const bool ascending = defaultsValue.endsWith(QStringLiteral("ascending"));
    if (defaultsValue.startsWith(sortOrderTypeName + QStringLiteral(".priority")))
        return priority(ascending);
    if (defaultsValue.startsWith(sortOrderTypeName + QStringLiteral(".date")))
        return date(ascending);
    return priority(false);
}

} // namespace ondrix

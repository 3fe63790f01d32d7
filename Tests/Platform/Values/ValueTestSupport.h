#pragma once
#include <QVariant>
#include <ostream>
#include "Platform/Values/AttributedString.h"
#include "Platform/Core/Range.h"
#include "Platform/Values/Value.h"

// Lets GoogleTest print values, ranges and attributed strings in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QVariant &value, std::ostream *os) {
    *os << QString::fromLatin1(value.typeName() ? value.typeName() : "<invalid>").toStdString() << ' '
        << platform::valueDescription(value).toStdString();
}
QT_END_NAMESPACE

namespace platform {
inline void PrintTo(const Range &range, std::ostream *os) {
    if (range.isNotFound())
        *os << "{NotFound, " << range.length << '}';
    else
        *os << '{' << range.location << ", " << range.length << '}';
}
inline void PrintTo(const AttributedString &string, std::ostream *os) {
    *os << string.description().toStdString();
}
inline void PrintTo(const MutableAttributedString &string, std::ostream *os) {
    *os << string.description().toStdString();
}
} // namespace platform

namespace testsupport {

/// An identity-compared object for tests: equal only to itself.
class Token : public platform::IdentityObject {
public:
    explicit Token(QString name) : m_name(std::move(name)) {}
    [[nodiscard]] QString description() const override { return QStringLiteral("<token %1>").arg(m_name); }
private:
    QString m_name;
};

inline QVariant token(const QString &name) {
    return platform::identityValue(std::make_shared<Token>(name));
}

} // namespace testsupport

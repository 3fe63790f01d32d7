#pragma once
#include "OndrixPlatformExport.h"
#include <QByteArray>
#include <QString>
#include <QVariant>
#include "Platform/Core/Error.h"

namespace platform {

/// Keyed archives: an object graph flattened into a binary property list
/// of the shape {"$archiver", "$version", "$top": {"root": uid},
/// "$objects": [...]}, objects referring to each other by index ("CF$UID").
///
/// Archives arrive from other processes (pasteboards, stored widget data),
/// so reading is closed: only the classes below are made, the object count
/// and nesting depth are bounded, and cycles or references outside
/// "$objects" make the whole archive unreadable.
///
/// Values: QString, bool, integers, float, double, QByteArray, QDateTime,
/// QVariantList, QVariantMap, AttributedString and the text-style values
/// TextParagraphStyle, Font and Color. Identity objects (attachments) have no
/// archived form and are left out of attribute dictionaries.
class ONDRIX_PLATFORM_EXPORT KeyedArchiveError : public Error {
public:
    enum class Case {
        malformed,        ///< not a keyed archive, or a reference outside it
        disallowedClass,  ///< an object of a class that is not read
        tooLarge,         ///< more objects or deeper nesting than allowed
        cycle,            ///< an object that contains itself
        unsupportedValue, ///< a value that has no archived form
    };
    KeyedArchiveError(Case errorCase, const QString &detail);
    ~KeyedArchiveError() override;
    [[nodiscard]] Case errorCase() const { return m_case; }

private:
    Case m_case;
};

namespace KeyedArchive {
/// The most objects an archive may list, and the most a value read from
/// it may hold, counting each shared object as often as it is referred to.
inline constexpr qsizetype maximumObjectCount = 200000;
/// The deepest nesting of objects inside objects.
inline constexpr int maximumNestingDepth = 64;

/// The archive of a value; the same value always gives the same bytes.
/// Throws KeyedArchiveError (unsupportedValue) for a value with no form.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QByteArray archivedData(const QVariant &rootObject);
/// The root object of an archive; throws KeyedArchiveError.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QVariant unarchivedObject(const QByteArray &data);
} // namespace KeyedArchive

} // namespace platform

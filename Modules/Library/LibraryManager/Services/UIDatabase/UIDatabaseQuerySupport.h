#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "OrvexFoundation/ObjectStore/SortDescriptor.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "Platform/Values/Value.h"

namespace ondrix {

// What the typed queries share: identifier-first fetches and the shape of
// their error logs.
namespace UIDatabaseQuerySupport {

/// The identifiers of the entity's objects that match, in fetch order; only
/// the "identifier" attribute is read. Call on the context's queue; throws.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QStringList identifiersMatching(UIDatabase &database, const QString &entityName,
                                              const std::optional<orvex::Predicate> &matching,
                                              const QList<orvex::SortDescriptor> &sortedBy, qsizetype limitedTo);

/// The printed form of an optional predicate.
[[nodiscard]] inline QString describe(const std::optional<orvex::Predicate> &predicate) {
    return predicate ? predicate->description() : QStringLiteral("nil");
}
[[nodiscard]] inline QString describe(const QStringList &identifiers) { return platform::valueDescription(identifiers); }

/// Runs `body` in a perform-and-wait on the database's context; an error is
/// logged as `message`, the subject (printed only when the log level is
/// on), " due to error: " and the error, and the result is then `empty`.
template <typename Result, typename Subject, typename Body>
Result readOrLog(UIDatabase &database, const QString &message, Subject subject, Body body, Result empty = {}) {
    Result result = empty;
    try {
        database.performAndWaitThrowingError([&] { result = body(); });
    } catch (const std::exception &error) {
        orvex::Log().error([&] {
            return message + subject() + QStringLiteral(" due to error: ") + QString::fromUtf8(error.what());
        });
        return empty;
    }
    return result;
}

} // namespace UIDatabaseQuerySupport

} // namespace ondrix

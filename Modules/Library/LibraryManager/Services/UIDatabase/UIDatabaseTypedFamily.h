/*
 * Two macros stamp out the same four free functions for a record type: the first expands to
 * declarations for a header, the second to the matching definitions for one source file. Both must
 * get the same type and function names, or callers link against functions nobody defined. The
 * three reads forward directly to `object<Type>` and `objects<Type>`, while the write runs as a
 * block handed to the database. Names such as UIDatabase are unqualified, so the macros have to be
 * expanded where these resolve.
 */
#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "OrvexFoundation/ObjectStore/SortDescriptor.h"

// The typed reads and the write of one record type over the generic ones
// (UIDatabaseCRUD.h): one value by identifier, values by identifiers, values
// by predicate, and `update` (insert, update, or delete what is marked
// deleted and soft-deletable). The definitions need UIDatabaseCRUD.h.

#define ONDRIX_UIDATABASE_DECLARE_TYPED_FAMILY(Type, one, many)                                                     \
    [[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<Type> one(UIDatabase &database, const QString &withIdentifier); \
    [[nodiscard]] ONDRIX_LIBRARY_EXPORT QHash<QString, Type> many(UIDatabase &database,                             \
                                                                 const QStringList &withIdentifiers);              \
    [[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Type> many(UIDatabase &database,                                      \
                                                         const std::optional<orvex::Predicate> &matching,           \
                                                         const QList<orvex::SortDescriptor> &sortedBy = {},         \
                                                         qsizetype limitedTo = 0);                                  \
    ONDRIX_LIBRARY_EXPORT void update(UIDatabase &database, const Type &value);

// The defaults (no sorting, a limit of 0) stand only in the declaring macro, because C++ rejects
// repeating a default argument in the same scope. The overloads of `many` are told apart by their
// second parameter: a string list gives a hash by identifier, an optional predicate gives a list.
// The block in `update` captures by reference, which relies on the call waiting for the block to
// finish. A line comment inside the body would swallow the lines joined to it by the backslashes.
#define ONDRIX_UIDATABASE_DEFINE_TYPED_FAMILY(Type, one, many)                                                      \
    std::optional<Type> one(UIDatabase &database, const QString &withIdentifier) {                                  \
        return object<Type>(database, withIdentifier);                                                              \
    }                                                                                                               \
    QHash<QString, Type> many(UIDatabase &database, const QStringList &withIdentifiers) {                           \
        return objects<Type>(database, withIdentifiers);                                                            \
    }                                                                                                               \
    QList<Type> many(UIDatabase &database, const std::optional<orvex::Predicate> &matching,                         \
                     const QList<orvex::SortDescriptor> &sortedBy, qsizetype limitedTo) {                           \
        return objects<Type>(database, matching, sortedBy, limitedTo);                                             \
    }                                                                                                               \
    void update(UIDatabase &database, const Type &value) {                                                          \
        database.performAndWaitThrowingError([&] { upsertOrDelete(database, value); });                             \
    }

/*
 * Describes an error by its case alone: equality and hash read nothing else, so two errors of one
 * case count as the same key in a QSet or QHash.
 */
#pragma once
#include "OndrixListsExport.h"
#include <QHashFunctions>
#include <QString>
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

/// The window's library lacks what an automation writes into.
class ONDRIX_LISTS_EXPORT DataSourceStackError : public orvex::Error {
public:
    enum class Case { noDatabaseAvailable, noStoreAvailable };
    explicit DataSourceStackError(Case errorCase) : m_case(errorCase) {}
    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] QString description() const override;

    friend bool operator==(const DataSourceStackError &a, const DataSourceStackError &b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};

// Must agree with `operator==`, because equal errors need equal hashes.
[[nodiscard]] inline size_t qHash(const DataSourceStackError &error, size_t seed = 0) {
    return ::qHash(static_cast<int>(error.errorCase()), seed);
}

} // namespace ondrix

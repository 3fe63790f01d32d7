/*
 * Turns manifest filters and sort descriptors into SQL by lending the manifest's key columns to
 * the shared predicate compiler. The adapter answers the compiler's questions about a key, and the
 * ordering text is built here from the same column lookup.
 */
#include "LibraryManager/Manifest/ManifestSQL.h"
#include <QStringList>
#include "LibraryManager/Manifest/ManifestColumns.h"
#include "LibraryManager/Manifest/ManifestPredicate.h"
#include "LibraryManager/Manifest/ManifestSortDescriptor.h"

namespace ondrix {

namespace {

/// The manifest's key columns as the shared compiler sees them.
class Columns final : public orvex::PredicateColumns {
public:
    explicit Columns(const ManifestColumns &columns) : m_columns(columns) {}
    QString sqlColumn(const QString &key) const override {
        // The quoted name is the one held by the column definition, reached through the lookup
        // that rejects unknown keys.
        return ManifestColumns::quoted(m_columns.keyProperty(key).name);
    }
    QVariant storedValue(const QString &key, const QVariant &value) const override {
        return m_columns.storedValue(m_columns.keyProperty(key).name, value);
    }
    bool isStringKey(const QString &key) const override {
        return m_columns.keyProperty(key).attributeType == ManifestAttributeType::string;
    }

private:
    // Held by reference, so the columns must outlive the adapter; sqlCondition() uses it only as a
    // temporary within one call.
    const ManifestColumns &m_columns;
};

} // namespace

ManifestSQLFragment sqlCondition(const ManifestPredicate &predicate, const ManifestColumns &columns) {
    return orvex::sqlCondition(predicate.predicate(), Columns(columns));
}

QString sqlOrdering(const QList<ManifestSortDescriptor> &sortDescriptors, const ManifestColumns &columns) {
    QStringList terms;
    // The first descriptor is the main sort key and later ones break its ties.
    for (const ManifestSortDescriptor &descriptor : sortDescriptors) {
        const ManifestKeyProperty &column = columns.keyProperty(descriptor.key);
        terms.append(ManifestColumns::quoted(column.name) +
                     (descriptor.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
    }
    return terms.join(QStringLiteral(", "));
}

} // namespace ondrix

#pragma once
#include "OndrixNoteTextExport.h"
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <memory>
#include "Models/SearchTerm.h"

namespace ondrix {

class FilterDatabase;
class Section;

/// Decides which notes a sidebar item, an overview, a saved search or the
/// search field shows. A filter says in a few words what it selects, which
/// terms a view highlights in the notes it selects, picks its notes out of a
/// given set with the help of the library's database, and is kept as a
/// property dictionary beside the name of its type, from which a compound
/// filter makes it again. Filters of any kinds compare equal when their
/// dictionaries are equal.
///
/// Filters are immutable values: every member may be used from any thread.
class ONDRIX_NOTE_TEXT_EXPORT Filter {
public:
    virtual ~Filter();

    /// The unqualified name of the filter's type ("CompoundFilter", "TagFilter", …).
    [[nodiscard]] virtual QString filterType() const = 0;
    [[nodiscard]] virtual QVariantMap propertyDictionary() const = 0;

    [[nodiscard]] virtual QString minimumDescription() const = 0;
    [[nodiscard]] virtual QSet<SearchTerm> matchingTerms() const = 0;
    /// The notes of `sections` the filter selects; never a note outside it.
    /// Blocks while the database answers.
    [[nodiscard]] virtual QSet<Section> apply(const QSet<Section> &sections, FilterDatabase &from) const = 0;

protected:
    Filter() = default;
    Filter(const Filter &) = default;
    Filter &operator=(const Filter &) = default;
};

/// Members of compound filters are shared and never changed in place.
using FilterPointer = std::shared_ptr<const Filter>;

/// Equal property dictionaries, whatever the filters' types.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT bool filtersEqual(const Filter &a, const Filter &b);

/// The identifiers of the notes.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QSet<QString> sectionIdentifiers(const QSet<Section> &sections);
/// The notes of `sections` whose identifier is (or, with `keep` false, is
/// not) in `identifiers`.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QSet<Section> sectionsWithIdentifiers(const QSet<Section> &sections, const QSet<QString> &identifiers,
                                                    bool keep = true);

} // namespace ondrix

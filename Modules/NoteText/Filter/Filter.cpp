/*
 * Supplies what the filter kinds share: equality through their dictionaries, and set operations
 * that match notes by identifier.
 */
#include "Filter/Filter.h"

#include "Models/Section.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"

namespace ondrix {

Filter::~Filter() = default;

bool filtersEqual(const Filter &a, const Filter &b) {
    return orvex::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

QSet<QString> sectionIdentifiers(const QSet<Section> &sections) {
    QSet<QString> identifiers;
    identifiers.reserve(sections.size());
    for (const Section &section : sections)
        identifiers.insert(section.identifier());
    return identifiers;
}

// Comparing membership with `keep` serves both directions: for notes {1, 2} and identifiers {2},
// true returns {2} and false returns {1}.
QSet<Section> sectionsWithIdentifiers(const QSet<Section> &sections, const QSet<QString> &identifiers, bool keep) {
    QSet<Section> selected;
    for (const Section &section : sections)
        if (identifiers.contains(section.identifier()) == keep)
            selected.insert(section);
    return selected;
}

} // namespace ondrix

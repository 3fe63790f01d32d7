/*
 * Lets filter tests store tags and people in the inherited UI database, run a filter against it
 * and get back the identifiers of the selected notes. Rows have to be written before selected() is
 * called, since the filter reads the database at that moment.
 */
#pragma once
#include "LibraryManager/Services/UIDatabase/UIDatabaseChildQueries.h"
#include "Models/Person.h"
#include "Models/Tag.h"
#include "Models/TagValue.h"
#include "Modules/Library/LibraryManager/Services/UIDatabase/UIDatabaseQueryTestSupport.h"
#include "FilterTestSupport.h"

namespace filtertests {

/// A real library in a scratch folder whose UI database filters read.
class FilterDatabaseFixture : public uidatabasetests::UIDatabaseQueryFixture {
protected:
    /// A tag of note `section` in project `store`.
    void writeTag(const char *identifier, const char *name, const std::optional<ondrix::TagValue> &value,
                  const char *section, const char *store = "D1") {
        // The fourth argument is derived from the note's identifier, so "n1" gives "n1-P". The
        // store is set before update, which writes the finished tag.
        ondrix::Tag tag(s(identifier), s(name), value, s(section) + QStringLiteral("-P"), s(section));
        tag.setStoreIdentifier(s(store));
        ondrix::update(*database, tag);
    }
    void writePerson(const char *identifier, const char *alias, const char *section, const char *store = "D1") {
        ondrix::Person person(s(identifier), s(alias), std::nullopt, s(section) + QStringLiteral("-P"), s(section));
        person.setStoreIdentifier(s(store));
        ondrix::update(*database, person);
    }
    QSet<QString> selected(const ondrix::Filter &filter, const QSet<ondrix::Section> &given) {
        return ondrix::sectionIdentifiers(filter.apply(given, *database));
    }
};

} // namespace filtertests

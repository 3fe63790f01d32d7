/*
 * Finds the project, smart overview, note or category that an automation target means, by queries
 * on the UI database. Each lookup switches on the target's kind, and a kind that makes no sense
 * for the wanted object gives none, just like a search without a match. Notes and categories can
 * depend on a project, so noteFor and categoryMatching call projectFor first and stop when it
 * finds nothing. No state is kept between calls.
 */
#include "DataSources/Automations/AutomationTargetLookup.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/SettingsParts/SmartOverview.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseAliases.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCRUD.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCategories.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "Models/Document.h"
#include "Models/Section.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"

namespace ondrix {

namespace {

using Kind = Automation::Target::Kind;
// Projects are requested with their sections, whether found by identifier or by title.
const DocumentParts projectParts{DocumentParts::document, DocumentParts::sections};

// Turns a query's list into an optional, so an empty list becomes none and the element is copied
// out of the temporary list.
template <typename T>
std::optional<T> first(const QList<T> &found) {
    return found.isEmpty() ? std::nullopt : std::optional<T>(found.first());
}

// Titles need not be unique: if several projects share one, the first that the query returns is
// taken.
std::optional<Document> projectTitled(UIDatabase &database, const QString &title) {
    const auto predicate = orvex::Predicate::withFormat(QStringLiteral("title = %@"), {title});
    return first(documents(database, predicate, {}, 1, projectParts));
}

// For types looked up by their "name" field, here SmartOverview and Category; projects and notes
// are matched by "title" instead.
template <typename T>
std::optional<T> namedObject(UIDatabase &database, const QString &name) {
    const auto predicate = orvex::Predicate::withFormat(QStringLiteral("name = %@"), {name});
    return first(objects<T>(database, predicate, {}, 1));
}

} // namespace

std::optional<Document> projectFor(UIDatabase &database, const Automation::Target &target) {
    switch (target.kind()) {
    case Kind::identifier: {
        const auto found = documents(database, QStringList{target.text()}, projectParts);
        // The query answers with a map keyed by identifier, so an unknown identifier shows up as a
        // missing key.
        const auto it = found.constFind(target.text());
        return it == found.constEnd() ? std::nullopt : std::optional<Document>(*it);
    }
    case Kind::title:
    case Kind::project:
        return projectTitled(database, target.text());
    // For a note target, text() is the note's title, so the project has to come from inProject().
    case Kind::note:
        return projectTitled(database, target.inProject());
    case Kind::category:
    case Kind::template_:
        return std::nullopt;
    }
    // The switch lists its kinds without a default, which lets a compiler warn when a new one is
    // added; this return covers a value outside them.
    return std::nullopt;
}

// A project target is accepted here too and matched by name, so the same target can find a project
// in projectFor and a smart overview here.
std::optional<SmartOverview> smartOverviewFor(UIDatabase &database, const Automation::Target &target) {
    switch (target.kind()) {
    case Kind::identifier:
        return object<SmartOverview>(database, target.text());
    case Kind::title:
    case Kind::project:
        return namedObject<SmartOverview>(database, target.text());
    case Kind::category:
    case Kind::note:
    case Kind::template_:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Section> noteFor(UIDatabase &database, const Automation::Target &target) {
    const DocumentParts parts = DocumentParts::forSections;
    switch (target.kind()) {
    case Kind::identifier:
        return resolvedSection(database, target.text(), parts);
    // A title alone searches all documents but the templates document, so a template of the same
    // title is not returned as a note.
    case Kind::title: {
        const auto predicate = orvex::Predicate::withFormat(QStringLiteral("title = %@ AND storeIdentifier != %@"),
                                                            {target.text(), templatesDocumentIdentifier});
        return first(sections(database, predicate, {}, 1, parts));
    }
    // The project is resolved first and its identifier limits the title search. For a note "Plan"
    // in project "Work", a "Plan" in another project is not found, and without a project "Work"
    // there is no search for the note.
    case Kind::note: {
        const std::optional<Document> project = projectFor(database, target);
        if (!project)
            return std::nullopt;
        const auto predicate = orvex::Predicate::withFormat(QStringLiteral("title = %@ && storeIdentifier = %@"),
                                                            {target.text(), project->identifier()});
        return first(sections(database, predicate, {}, 1, parts));
    }
    // The same text is tried as title and as template identifier, hence passed twice. The brackets
    // matter: without them AND would bind tighter than OR, and a title match outside the templates
    // document would count.
    case Kind::template_: {
        const auto predicate = orvex::Predicate::withFormat(
            QStringLiteral("(title = %@ OR templateIdentifier = %@) AND storeIdentifier == %@"),
            {target.text(), target.text(), templatesDocumentIdentifier});
        return first(sections(database, predicate, {}, 1, parts));
    }
    case Kind::category:
    case Kind::project:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Category> categoryMatching(UIDatabase &database, const Automation::Target &target) {
    switch (target.kind()) {
    case Kind::identifier:
        return object<Category>(database, target.text());
    case Kind::title:
    case Kind::category:
        return namedObject<Category>(database, target.text());
    // For a note target only its project is looked up, not the note itself, so the project's
    // category comes back even if no such note exists.
    case Kind::project:
    case Kind::note: {
        const std::optional<Document> project = projectFor(database, target);
        if (!project)
            return std::nullopt;
        return categoryOf(database, *project);
    }
    case Kind::template_:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace ondrix

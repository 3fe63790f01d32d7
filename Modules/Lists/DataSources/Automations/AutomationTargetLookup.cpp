/*
 * Turns an automation target into a stored record by switching on the target's kind and reading
 * the UI database, either by identifier or through a predicate limited to one result. Kinds that
 * cannot name the wanted record give none without a query. The note and category lookups build on
 * `projectFor` where the target names a project, so a missing project ends them before their own
 * query runs. Nothing is kept between calls.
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

using TargetKind = Automation::Target::Kind;
const DocumentParts projectParts{DocumentParts::document, DocumentParts::sections};

template <typename T>
std::optional<T> firstFound(const QList<T> &found) {
    // The empty list is tested first because `first()` on an empty QList is undefined.
    return found.isEmpty() ? std::nullopt : std::optional<T>(found.first());
}

std::optional<Document> projectWithTitle(UIDatabase &database, const QString &title, DocumentParts parts) {
    const auto predicate = orvex::Predicate::withFormat(QStringLiteral("title = %@"), {title});
    return firstFound(documents(database, predicate, {}, 1, parts));
}

// T must be a stored type with a `name` attribute, since the predicate is built from that key;
// records found by `title` need `projectWithTitle` or a section query instead.
template <typename T>
std::optional<T> objectNamed(UIDatabase &database, const QString &name) {
    const auto predicate = orvex::Predicate::withFormat(QStringLiteral("name = %@"), {name});
    return firstFound(objects<T>(database, predicate, {}, 1));
}

} // namespace

std::optional<Document> projectFor(UIDatabase &database, const Automation::Target &target, bool withNotes) {
    const DocumentParts parts = withNotes ? projectParts : DocumentParts::document;
    switch (target.kind()) {
    case TargetKind::identifier: {
        const auto found = documents(database, QStringList{target.text()}, parts);
        // The answer is keyed by identifier, so an unknown identifier shows up as a missing key
        // and becomes none.
        const auto it = found.constFind(target.text());
        return it == found.constEnd() ? std::nullopt : std::optional<Document>(*it);
    }
    case TargetKind::title:
    case TargetKind::project:
        return projectWithTitle(database, target.text(), parts);
    // A note target carries two texts: `text()` is the note's title and `inProject()` the
    // project's. Using `text()` here would look for a project titled like the note.
    case TargetKind::note:
        return projectWithTitle(database, target.inProject(), parts);
    case TargetKind::category:
    case TargetKind::template_:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<SmartOverview> smartOverviewFor(UIDatabase &database, const Automation::Target &target) {
    switch (target.kind()) {
    case TargetKind::identifier:
        return object<SmartOverview>(database, target.text());
    case TargetKind::title:
    case TargetKind::project:
        return objectNamed<SmartOverview>(database, target.text());
    case TargetKind::category:
    case TargetKind::note:
    case TargetKind::template_:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Section> noteFor(UIDatabase &database, const Automation::Target &target) {
    const DocumentParts parts = DocumentParts::forSections;
    switch (target.kind()) {
    case TargetKind::identifier:
        return resolvedSection(database, target.text(), parts);
    case TargetKind::title: {
        // Template notes are stored under `templatesDocumentIdentifier`. With a template and a
        // project note both titled "Standup", the second condition leaves only the project note.
        const auto predicate = orvex::Predicate::withFormat(QStringLiteral("title = %@ AND storeIdentifier != %@"),
                                                            {target.text(), templatesDocumentIdentifier});
        return firstFound(sections(database, predicate, {}, 1, parts));
    }
    case TargetKind::note: {
        // The search covers the one project that `projectFor` returns. If two projects share the
        // title, a note that exists only in the other one is not found.
        const std::optional<Document> project = projectFor(database, target);
        if (!project)
            return std::nullopt;
        const auto predicate = orvex::Predicate::withFormat(QStringLiteral("title = %@ && storeIdentifier = %@"),
                                                            {target.text(), project->identifier()});
        return firstFound(sections(database, predicate, {}, 1, parts));
    }
    case TargetKind::template_: {
        // The text may be a template's title or its template identifier, so it is bound twice,
        // once for each placeholder. The parentheses matter: AND binds tighter than OR, and
        // without them a title match in any document would pass.
        const auto predicate = orvex::Predicate::withFormat(
            QStringLiteral("(title = %@ OR templateIdentifier = %@) AND storeIdentifier == %@"),
            {target.text(), target.text(), templatesDocumentIdentifier});
        return firstFound(sections(database, predicate, {}, 1, parts));
    }
    case TargetKind::category:
    case TargetKind::project:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Category> categoryMatching(UIDatabase &database, const Automation::Target &target) {
    switch (target.kind()) {
    case TargetKind::identifier:
        return object<Category>(database, target.text());
    case TargetKind::title:
    case TargetKind::category:
        return objectNamed<Category>(database, target.text());
    case TargetKind::project:
    case TargetKind::note: {
        // `projectFor` picks the right title for both kinds. The note itself is not looked up, so
        // a note target gives its project's category even when the project has no note of that
        // title.
        const std::optional<Document> project = projectFor(database, target);
        if (!project)
            return std::nullopt;
        return categoryOf(database, *project);
    }
    case TargetKind::template_:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace ondrix

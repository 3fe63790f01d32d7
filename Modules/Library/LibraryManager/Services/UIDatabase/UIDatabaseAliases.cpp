/*
 * Finds notes whose identifier may have been replaced and follows notes to their templates. Each
 * lookup is a query on the database passed in, with nothing kept between calls. resolvedSection
 * alternates between fetching a note and fetching the aliases of its identifier, and
 * nextTemplateSections builds on templateOf.
 */
#include "LibraryManager/Services/UIDatabase/UIDatabaseAliases.h"
#include <QSet>
#include "LibraryManager/Models/SettingsParts/Alias.h"
#include "LibraryManager/Models/SettingsParts/Template.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseAssembly.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCRUD.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseFetch.h"
#include "Models/Section.h"

namespace ondrix {

QList<Alias> aliases(UIDatabase &database, const QString &forIdentifier) {
    return objects<Alias>(database, orvex::Predicate::withFormat(QStringLiteral("%K == %@"),
                                                                 {QStringLiteral("originalIdentifier"), forIdentifier}));
}

std::optional<QString> resolveAlias(UIDatabase &database, const QString &withIdentifier) {
    const QList<Alias> found = aliases(database, withIdentifier);
    return found.isEmpty() ? std::nullopt : std::optional<QString>(found.front().targetIdentifier());
}

std::optional<Section> resolvedSection(UIDatabase &database, const QString &withIdentifier, DocumentParts including) {
    QString current = withIdentifier;
    QSet<QString> visited;
    // With aliases from A to B and from B to A and no note for either, two passes run, then A is
    // found visited and the loop ends.
    while (!visited.contains(current)) {
        visited.insert(current);
        // The note is looked for before the aliases, so an existing note wins over an alias of the
        // same identifier.
        const QHash<QString, Section> found = sections(database, QStringList{current}, including);
        if (const auto it = found.constFind(current); it != found.cend())
            return *it;
        const QList<Alias> next = aliases(database, current);
        if (next.isEmpty())
            return std::nullopt;
        current = next.front().targetIdentifier();
    }
    return std::nullopt;
}

std::optional<Template> templateOf(UIDatabase &database, const Section &section) {
    const std::optional<QString> reference = section.templateIdentifier();
    if (!reference || reference->isEmpty())
        return std::nullopt;
    // Only the part before the first colon is looked up: "abc:def" fetches template "abc", and a
    // reference without a colon is used whole.
    return object<Template>(database, reference->section(u':', 0, 0));
}

QList<Section> nextTemplateSections(UIDatabase &database, const Section &section, DocumentParts including) {
    const std::optional<Template> found = templateOf(database, section);
    return found ? found->nextSections(section, including) : QList<Section>();
}

} // namespace ondrix

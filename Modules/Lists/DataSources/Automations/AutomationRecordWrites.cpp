#include "DataSources/Automations/AutomationRecordWrites.h"
#include <QHash>
#include "Core/ChangeContext.h"
#include "Core/FoundationBundle.h"
#include "DataSources/Automations/AutomationNavigation.h"
#include "DataSources/Automations/AutomationNoteChanges.h"
#include "DataSources/Automations/AutomationTargetLookup.h"
#include "DataSources/Automations/AutomatorError.h"
#include "DataSources/Automations/DataSourceStackError.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/SettingsParts/CategoryRelationship.h"
#include "LibraryManager/Services/UIDatabase/DataSourceStack.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseAliases.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCRUD.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCategories.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentWriting.h"
#include "Models/Document.h"
#include "Models/Section.h"
#include "Platform/Resources/Bundle.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/Actions/TemplateTransformer.h"
#include "TextTransformation/Actions/TextAction.h"

namespace ondrix {

namespace {

using TargetKind = Automation::Target::Kind;

std::shared_ptr<UIDatabase> requiredDatabase(DataSourceStack &stack) {
    std::shared_ptr<UIDatabase> database = uiDatabaseOf(stack);
    if (!database)
        throw DataSourceStackError(DataSourceStackError::Case::noDatabaseAvailable);
    return database;
}

SaveContext saveContextFrom(const std::shared_ptr<DataSourceStack> &stack) {
    return SaveContext(std::shared_ptr<const void>(stack), {}, {});
}

ChangeContext changeContextFrom(const std::shared_ptr<DataSourceStack> &stack) {
    return ChangeContext(std::shared_ptr<const void>(stack), {});
}

void writeProjectBack(UIDatabase &database, const Document &project) {
    const QVariantMap dictionary = project.propertyDictionaryExcludingChildren();
    database.performAndWaitThrowingError([&] { insertDocument(database, project, dictionary, project.sections()); });
}

QHash<QString, float> prioritiesOf(const QList<Section> &notes) {
    QHash<QString, float> result;
    result.reserve(notes.size());
    for (const Section &note : notes)
        result.insert(note.identifier(), note.priority());
    return result;
}

/// Writes the project with the note `changedNote` and the notes whose
/// priority differs from `storedPriorities` (those placing moved); the
/// other notes stay as stored, so their paragraphs need not be read.
void writeChangedNotesBack(UIDatabase &database, const Document &project, const QHash<QString, float> &storedPriorities,
                           const QString &changedNote) {
    QList<Section> changed;
    for (const Section &section : project.sections()) {
        const auto stored = storedPriorities.constFind(section.identifier());
        if (section.identifier() == changedNote || stored == storedPriorities.constEnd() ||
            !(*stored == section.priority()))
            changed.append(section);
    }
    const QVariantMap dictionary = project.propertyDictionaryExcludingChildren();
    database.performAndWaitThrowingError([&] { insertSections(database, project, dictionary, changed); });
}

/// Adds the note to the project as `Document::add` places it and writes what
/// that changed: the note, and the notes whose place moved (a dated note
/// placed between others renumbers those after it). The notes left as they
/// were stay as stored. An undated note in a project numbered 0, 1, 2, …
/// (as adding leaves it) just takes the next number, found from the notes'
/// priorities alone, so a link costs the same in a project of ten notes as
/// in one of thousands; otherwise the project's notes are read to place it.
void writeNewNoteBack(UIDatabase &database, const Document &project, const Section &note) {
    const QVariantMap dictionary = project.propertyDictionaryExcludingChildren();
    if (!note.startDate()) {
        if (const std::optional<qsizetype> count = consecutivelyNumberedSectionCount(database, project.identifier())) {
            Section placed = note;
            if (placed.storeIdentifier() != project.identifier())
                placed.setStoreIdentifier(project.identifier());
            placed.setPriority(float(*count));
            database.performAndWaitThrowingError([&] { insertSections(database, project, dictionary, {placed}); });
            return;
        }
    }
    Document placing = document(database, project.identifier(), {DocumentParts::document, DocumentParts::sections})
                           .value_or(project);
    const QHash<QString, float> storedPriorities = prioritiesOf(placing.sections());
    placing.add(note);
    writeChangedNotesBack(database, placing, storedPriorities, note.identifier());
}

void saveDatabase(UIDatabase &database, const std::shared_ptr<DataSourceStack> &stack) {
    const SaveContext context = saveContextFrom(stack);
    database.performAndWaitThrowingError([&] { database.performSave(context); });
}

void showSavedNote(const std::shared_ptr<DataSourceStack> &stack, const QString &sectionIdentifier) {
    const std::shared_ptr<UIDatabase> database = uiDatabaseOf(*stack);
    if (!database)
        return;
    if (const auto saved = resolvedSection(*database, sectionIdentifier, DocumentParts::sections))
        showNote(*stack, *saved, changeContextFrom(stack));
}

Section changeNote(const std::shared_ptr<DataSourceStack> &stack, const Automation::Target &target,
                   const Automation::SectionUpdate &content, bool select, bool replaceText,
                   AutomationEventCalendar *eventCalendar) {
    const std::shared_ptr<UIDatabase> database = requiredDatabase(*stack);
    // Read, changed and written back under the write lock: another program's
    // note added meanwhile is neither dropped from the project nor given the
    // same place in it.
    const UIDatabase::WriteLock writing(*database);
    std::optional<Section> note = noteFor(*database, target);
    if (!note)
        throw AutomatorError(AutomatorError::Case::targetNotFound, QStringLiteral("Note not found"));
    if (!note->storeIdentifier())
        throw DataSourceStackError(DataSourceStackError::Case::noStoreAvailable);
    // The other notes without their paragraphs: they are only placed, and
    // only the note and those whose place moved are written.
    std::optional<Document> project =
        document(*database, *note->storeIdentifier(), {DocumentParts::document, DocumentParts::sections});
    if (!project)
        throw DataSourceStackError(DataSourceStackError::Case::noStoreAvailable);

    apply(*stack, content.contentChanges(), *note, replaceText, eventCalendar);

    const QHash<QString, float> storedPriorities = prioritiesOf(project->sections());
    QList<Section> sections;
    for (const Section &section : project->sections())
        sections.append(section.identifier() == note->identifier() ? *note : section);
    project->setSections(sections);
    if (!Section::areConsistentlySortedByDate(project->sections())) {
        QList<Section> others = project->sections();
        for (qsizetype index = 0; index < others.size(); ++index) {
            if (others[index].identifier() == note->identifier()) {
                others.removeAt(index);
                break;
            }
        }
        project->setSections(others);
        project->add(*note);
    }
    writeChangedNotesBack(*database, *project, storedPriorities, note->identifier());
    saveDatabase(*database, stack);
    if (select)
        showSavedNote(stack, note->identifier());
    return *note;
}

} // namespace

Category createCategory(const std::shared_ptr<DataSourceStack> &stack, const std::optional<Automation::Target> &target) {
    const std::shared_ptr<UIDatabase> database = requiredDatabase(*stack);
    // Under the write lock, as every read-change-write here (see changeNote).
    const UIDatabase::WriteLock writing(*database);
    Category category;
    category.setName(foundationBundle().localizedString(QStringLiteral("sidebar.untitledCategory")));
    if (target && (target->kind() == TargetKind::title || target->kind() == TargetKind::category))
        category.setName(target->text());
    category.setColor(rawValue(nextAvailableCategoryColor(*database)));
    ondrix::update(*database, category);
    saveDatabase(*database, stack);
    return category;
}

Document createProject(const std::shared_ptr<DataSourceStack> &stack, const std::optional<Automation::Target> &target,
                       const Automation::DocumentUpdate &content, bool select) {
    const std::shared_ptr<UIDatabase> database = requiredDatabase(*stack);
    // Under the write lock, as every read-change-write here (see changeNote).
    const UIDatabase::WriteLock writing(*database);
    Document project;
    for (const Automation::DocumentUpdate::Change &change : content.contentChanges()) {
        const QString &title = std::get<Automation::DocumentUpdate::Title>(change).title;
        if (!title.isEmpty())
            project.setTitle(title);
    }
    if (target) {
        if (const std::optional<Category> category = categoryMatching(*database, *target)) {
            database->performAndWaitThrowingError([&] { removeCategory(*database, project); });
            ondrix::update(*database, CategoryRelationship(*category, project, 0));
        }
    }
    writeProjectBack(*database, project);
    saveDatabase(*database, stack);
    if (select)
        showProject(*stack, project.identifier(), changeContextFrom(stack));
    return project;
}

Section createNote(const std::shared_ptr<DataSourceStack> &stack, const Automation::Target &in,
                   const Automation::SectionUpdate &content, const std::optional<Automation::Target> &templateTarget,
                   bool select, AutomationEventCalendar *eventCalendar) {
    // A missing database is reported here as a missing project.
    const std::shared_ptr<UIDatabase> database = uiDatabaseOf(*stack);
    // Under the write lock, as every read-change-write here (see changeNote).
    std::optional<UIDatabase::WriteLock> writing;
    if (database)
        writing.emplace(*database);
    // The project's notes are not read: placing the new one needs at most
    // their priorities (see writeNewNoteBack).
    const std::optional<Document> project = database ? projectFor(*database, in, false) : std::nullopt;
    if (!project)
        throw DataSourceStackError(DataSourceStackError::Case::noStoreAvailable);

    Section note;
    if (!templateTarget) {
        note.setType(SectionType::regular);
        note.setStoreIdentifier(project->identifier());
    } else {
        const std::optional<Section> templateNote = noteFor(*database, *templateTarget);
        if (!templateNote)
            throw AutomatorError(AutomatorError::Case::templateNotFound, QStringLiteral("Template note was not found"));
        TemplateTransformer transformer(nullptr);
        if (templateTarget->kind() == TargetKind::template_) {
            const std::optional<QString> input = templateTarget->input();
            transformer.setSharedContentProvider([input](const TextAction &) -> std::optional<platform::AttributedString> {
                return input ? std::optional(platform::AttributedString(*input)) : std::nullopt;
            });
        }
        note = transformer.transform(*templateNote, true, false, false);
        // The new note belongs to the project from the start: its content
        // (attachments among it) goes into the project's store.
        note.setStoreIdentifier(project->identifier());
    }
    apply(*stack, content.contentChanges(), note, false, eventCalendar);
    writeNewNoteBack(*database, *project, note);
    saveDatabase(*database, stack);
    if (select)
        showSavedNote(stack, note.identifier());
    return note;
}

Section appendToNote(const std::shared_ptr<DataSourceStack> &stack, const Automation::Target &target,
                     const Automation::SectionUpdate &content, bool select, AutomationEventCalendar *eventCalendar) {
    return changeNote(stack, target, content, select, false, eventCalendar);
}

Section replaceNote(const std::shared_ptr<DataSourceStack> &stack, const Automation::Target &target,
                    const Automation::SectionUpdate &content, bool select, AutomationEventCalendar *eventCalendar) {
    return changeNote(stack, target, content, select, true, eventCalendar);
}

} // namespace ondrix

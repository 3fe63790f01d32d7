/*
 * Drives a section controller through editing and saving without a window or a real database.
 * Typed text lands in a headless view, a refresh lets the controller read it back into its note,
 * and a commit merges that note into an in-memory database that counts fetches and saves and logs
 * accepted updates. The fake database announces its saves on the default notification centre, so a
 * controller can also be told of a save made elsewhere. Typing alone does not bring the
 * controller's note up to date, so tests usually type, refresh and then commit.
 */
#pragma once
// A scripted editing session: a fake UI database, a note-list item, a
// recording editor delegate, and an editor on a headless text view bound to
// a database-backed section controller.
#include <QHash>
#include <QList>
#include <memory>
#include "Controllers/SectionList/SectionController.h"
#include "Controllers/SectionList/SectionControllerDatabase.h"
#include "Controllers/SectionList/SectionListItemProtocol.h"
#include "Models/DocumentParts.h"
#include "Modules/Library/Controllers/SectionList/HeadlessEditing.h"
#include "Modules/Library/LibraryManager/Components/BucketManager/StoreManagerTestSupport.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "OrvexFoundation/Merging/MergeContext.h"
#include "Platform/Notifications/NotificationCenter.h"
#include "Platform/Values/AttributedString.h"
#include "Support/Foundation/HeadlessSectionTextView.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewEditorDelegate.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"
#include "TextTransformation/Transformers/TransformContext.h"

namespace sectioncontrollertest {

using namespace ondrix;

inline Paragraph paragraph(const QString &identifier, const QString &text, float priority) {
    Paragraph made = Paragraph::withText(platform::AttributedString(text), ParagraphStyle());
    made.setIdentifier(identifier);
    made.setPriority(priority);
    return made;
}

/// A note "N1" in store "S1" with one paragraph per text, identified p0, p1, …
inline Section note(const QStringList &texts, const QString &identifier = "N1") {
    QList<Paragraph> paragraphs;
    // The index serves as both identifier and priority: {"one", "two"} gives p0 at 0.0 and p1 at
    // 1.0, so sorting by priority restores the order of the texts. An empty list gives a note
    // without paragraphs.
    for (qsizetype index = 0; index < texts.size(); ++index)
        paragraphs.append(paragraph("p" + QString::number(index), texts.at(index), float(index)));
    Section section;
    section.setIdentifier(identifier);
    section.setTitle("Title");
    // Must agree with the store identifier that Session hands to its controller.
    section.setStoreIdentifier(QStringLiteral("S1"));
    section.setParagraphs(paragraphs);
    return section;
}

inline Paragraph styled(const QString &identifier, const QString &text, const ParagraphStyle &style,
                        float priority) {
    Paragraph made = Paragraph::withText(platform::AttributedString(text), style);
    made.setIdentifier(identifier);
    made.setPriority(priority);
    return made;
}

/// Note "N1" with the given paragraphs.
inline Section noteWith(const QList<Paragraph> &paragraphs) {
    // The empty note supplies identifier, title and store. The given paragraphs keep their own
    // identifiers and priorities, so the caller has to keep those distinct.
    Section section = note({});
    section.setParagraphs(paragraphs);
    return section;
}

// Follows the order of the note's paragraph list, not the priorities, and drops the styles, so
// notes that differ only in formatting give equal lists.
inline QStringList texts(const Section &section) {
    QStringList result;
    for (const Paragraph &paragraph : section.paragraphs())
        result.append(paragraph.contentText().string());
    return result;
}

/// Notes by identifier; an update that changes a note leaves changes to
/// save; a save announces itself like the UI database does.
class FakeSectionDatabase : public SectionControllerDatabase {
public:
    QHash<QString, Section> stored;
    bool changes = false;
    int saves = 0;
    int fetches = 0;
    // One entry for each accepted update, in call order; an entry is nullopt when the caller
    // passed no set of changed paragraphs.
    QList<std::optional<QSet<QString>>> updates;
    bool failUpdates = false;
    orvex::MergeContext context;

    // Null until assigned; Session fills it in after opening its library.
    std::shared_ptr<StoreManager> stores;
    [[nodiscard]] std::shared_ptr<StoreManager> storeManager() const override { return stores; }
    QHash<QString, Section> sections(const QSet<QString> &withIdentifiers, const DocumentParts &) override {
        // Counts calls, not notes. Identifiers that are not stored are left out of the result, and
        // the requested document parts are ignored, so a found note comes back whole.
        ++fetches;
        QHash<QString, Section> found;
        for (const QString &identifier : withIdentifiers)
            if (stored.contains(identifier))
                found.insert(identifier, stored.value(identifier));
        return found;
    }
    void update(const Section &section, const std::optional<QSet<QString>> &changedParagraphIdentifiers) override {
        // Throws before anything is recorded, so a refused update leaves the stored notes, the log
        // and the change flag as they were.
        if (failUpdates)
            throw std::runtime_error("update refused");
        updates.append(changedParagraphIdentifiers);
        // The comparison has to come before the insert below, which overwrites the old note. An
        // unknown identifier yields a default Section here, so a new note normally counts as a
        // change, while writing an identical note is logged but leaves the flag alone.
        if (!(stored.value(section.identifier()) == section))
            changes = true;
        stored.insert(section.identifier(), section);
    }
    [[nodiscard]] bool hasChanges() const override { return changes; }
    // Runs the body at once on the caller's stack, so an exception thrown by update passes
    // straight through to the caller.
    void performAndWaitThrowingError(const std::function<void()> &body) override { body(); }
    void performSave(const SaveContext &with) override {
        // Posted while hasChanges is still true and before the save is counted, in keeping with a
        // notification that says a save is about to happen. Both identifier collections are empty,
        // so only the context tells observers whose save it is.
        announce(SaveInfo{with, {}, {}});
        changes = false;
        ++saves;
    }
    orvex::MergeContext *mergeContext() override { return &context; }

    /// Another saver changed a note's paragraphs.
    void saveFromElsewhere(const Section &section, const QSet<QString> &paragraphs) {
        // Stored before the announcement, so an observer that fetches in response finds the new
        // note. The change flag and the save count stay untouched, because this save is not the
        // session's own.
        stored.insert(section.identifier(), section);
        announce(SaveInfo{{}, {section.identifier()}, {{section.identifier(), paragraphs}}});
    }
    static void announce(const SaveInfo &info) {
        // Posted without a sender on the shared centre, so it is not tied to one database
        // instance; a test can call this without having a database at hand.
        platform::NotificationCenter::defaultCenter().post(willSaveNotificationName(), nullptr,
                                                           {{saveInfoKey(), QVariant::fromValue(info)}});
    }
};

class RecordingDelegate : public SectionTextViewEditorDelegate {
public:
    struct Edit {
        bool shouldScrollToSelection;
        bool layoutHasChanged;
        // Lets a test compare the whole list of recorded edits with an expected one.
        friend bool operator==(const Edit &, const Edit &) = default;
    };
    QList<Edit> edits;
    void sectionTextViewEditorDidBecomeFirstResponder(SectionTextViewEditor &) override {}
    void sectionTextViewEditorDidBeginEditing(SectionTextViewEditor &) override {}
    void textWasEdited(SectionTextViewEditor &, bool shouldScrollToSelection, bool layoutHasChanged) override {
        edits.append({shouldScrollToSelection, layoutHasChanged});
    }
    void sectionTextViewEditorDidChangeSelection(SectionTextViewEditor &) override { ++selectionChanges; }
    void sectionTextViewEditorDidEndEditing(SectionTextViewEditor &) override {}
    void sectionTextViewEditorDidResignFirstResponder(SectionTextViewEditor &) override {}
    void sectionTextViewEditorDidModifyText(SectionTextViewEditor &) override {}
    int willRefresh = 0;
    int selectionChanges = 0;
    void sectionTextViewEditorWillRefreshText(SectionTextViewEditor &) override { ++willRefresh; }
    std::shared_ptr<BlobSink> sectionTextViewEditorStoreForBlobImport() override { return nullptr; }
    void sectionTextViewEditor(SectionTextViewEditor &, const CalendarManagerReminder &, const QString &) override {}
};

class ListItem : public SectionListItemProtocol {
public:
    std::shared_ptr<SectionController> controller;
    std::shared_ptr<SectionTextViewEditor> editor;
    QString title = "Title";
    bool merging = false;
    bool savingSuspended = false;
    bool undoing = false;
    int reloads = 0;

    std::shared_ptr<SectionController> sectionController() const override { return controller; }
    // The item's own answer, kept apart from the focus flag of the headless view. A test that
    // changes one has to set the other as well if both matter.
    bool firstResponder = true;
    bool textViewIsFirstResponder() const override { return firstResponder; }
    std::shared_ptr<SectionTextViewEditor> sectionTextViewEditor() const override { return editor; }
    QString titleText() const override { return title; }
    bool isSavingSuspended() const override { return savingSuspended; }
    bool isSavingDeferred() const override { return false; }
    bool isMerging() const override { return merging; }
    void setIsMerging(bool isMerging) override { merging = isMerging; }
    bool isUndoingOrRedoing() const override { return undoing; }
    void reloadText(bool, bool) override {
        // Both flags are ignored: each reload is counted and rebuilds the text from the
        // controller's note. The controller must be set before this is called.
        ++reloads;
        controller->populateTextViewWithViewSection();
    }
};

/// An editor on a headless view, bound through a list item to a controller
/// of note N1 in a fake database.
struct Session {
    librarytests::ScratchDefaults defaults;
    // Declared after defaults because its path lies in that folder; the library is therefore also
    // destroyed before the folder's owner.
    storemanagertests::TestLibrary library{defaults.folder().filePath(QStringLiteral("Library")), false};
    std::shared_ptr<FakeSectionDatabase> database = std::make_shared<FakeSectionDatabase>();
    headlessediting::HeadlessEditor editing;
    std::shared_ptr<HeadlessSectionTextView> view = editing.view;
    std::shared_ptr<SectionTextViewEditor> editor = editing.editor;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<ListItem> item = std::make_shared<ListItem>();
    std::shared_ptr<SectionController> controller;

    explicit Session(const Section &stored) {
        // The order matters. The library is opened before its stores are handed over, the note is
        // stored before a controller is created for its identifier, and the item has its
        // controller and editor before it is bound. Populating comes last, since it needs the
        // bound editor.
        library.open();
        database->stores = library.stores();
        database->stored.insert(stored.identifier(), stored);
        editor->setDelegate(delegate);
        controller = SectionController::withSectionIdentifier(stored.identifier(), "S1", database);
        item->controller = controller;
        item->editor = editor;
        controller->setSectionListItem(item);
        controller->populateTextViewWithViewSection();
    }

    [[nodiscard]] QString text() const { return view->getTextStorage()->string(); }
    void typeAt(qsizetype location, const QString &typed) {
        // A zero-length range is a caret, so the text is inserted and nothing is replaced. The
        // controller's note does not hold the new words until a refresh or an extraction reads
        // them back.
        view->setSelectedRange(platform::Range(location, 0));
        view->insertText(typed);
        controller->updateEditedDate();
    }
    void refresh() { controller->refreshTextView(std::make_shared<TransformContext>()); }
    void commit(bool save = true, bool assumingStoreSectionHasChanged = false, bool reload = true) {
        // With the defaults this saves and reloads the text; commit(false, false, false) stops
        // after the merge, leaving the note in the database but unsaved.
        ondrix::merge(*item, save, assumingStoreSectionHasChanged, SectionControllerDatabase::SaveContext{}, reload);
    }
    [[nodiscard]] std::optional<SectionCirculation::Mutation> mark(SectionCirculation::Stage from,
                                                                  SectionCirculation::Stage to) const {
        // Empty when no change is waiting to travel from the first stage to the second.
        return controller->sectionCirculation().mutation(from, to);
    }
};

} // namespace sectioncontrollertest

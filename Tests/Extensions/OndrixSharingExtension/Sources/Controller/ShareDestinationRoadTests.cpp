// The share road with the destination chosen or made through the chooser's
// menus, driven with the keys and buttons a user would use: open the
// chooser, type to filter, arrows and Return to pick, the new-note button
// (clicked or held for the templates) and the new-project button.
#include <QTest>
#include "DataSources/Sidebar/SidebarItem.h"
#include "DataSources/Sidebar/SidebarItemCache.h"
#include "LibraryManager/Extension.h"
#include "Models/Attachment.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineMetadataText.h"
#include "Models/Person.h"
#include "Models/Tag.h"
#include "OndrixMacEditor/Popovers/MenuItem.h"
#include "OndrixMacEditor/SpringButton.h"
#include "Platform/Defaults/UserDefaults.h"
#include "ShareHarness.h"
#include "TextTransformation/Transformers/ParagraphTransformer.h"

using namespace ondrix;
using namespace sharetests;

namespace {

QStringList shareDestinationRoadAlteredStores() {
    return platform::UserDefaults(Preferences::sharedSuiteName())
        .object(Extension::alteredStoresKey(QStringLiteral("OndrixShareExtension")).key())
        .toStringList();
}

QString shareDestinationRoadRecentHead() {
    const QVariantList recent = platform::UserDefaults(Preferences::sharedSuiteName())
                                    .object(ShareViewController::recentlyEditedSectionsKey())
                                    .toList();
    return recent.isEmpty() ? QString() : recent.first().toMap().value(QStringLiteral("identifier")).toString();
}

/// The rows' shown titles, "|" between them, "-" for a separator.
QString shareDestinationRoadTitles(const QList<MenuItemPtr> &items) {
    QStringList titles;
    for (const MenuItemPtr &item : items)
        titles.append(item->isSeparator       ? QStringLiteral("-")
                      : item->attributedTitle() ? item->attributedTitle()->string
                                                : item->title);
    return titles.join(u'|');
}

platform::AttributedString shareDestinationRoadTagged(const QString &text, const InlineMetadata &metadata) {
    platform::MutableAttributedString string(text);
    addInlineMetadata(string, metadata, string.wholeRange());
    return string;
}

constexpr char16_t shareDestinationRoadDown = 0xF701;

/// A second project "Trips" with the note "Packing list", a template
/// "Meeting" whose paragraph holds a tag, a person and an attachment, and
/// the sidebar the main application cached: the category "Home" holding
/// "Project" and "Trips".
class ShareDestinationRoadTests : public ::testing::Test {
protected:
    void SetUp() override {
        harness.withApplicationLibrary([](StoreManager &stores, LibraryManager &manager) {
            const auto trips = stores.make(QStringLiteral("P2"));
            Document project = Document::withIdentifier(QStringLiteral("P2"));
            project.setTitle(QStringLiteral("Trips"));
            trips->save(project);
            Section note;
            note.setIdentifier(QStringLiteral("N2"));
            note.setTitle(QStringLiteral("Packing list"));
            note.setType(SectionType::onTheOndrix);
            note.setStoreIdentifier(QStringLiteral("P2"));
            trips->save(note);
            Paragraph line = paragraph(QStringLiteral("t1"), QStringLiteral("Passport"), 0);
            line.setStoreIdentifier(QStringLiteral("P2"));
            line.setSectionIdentifier(QStringLiteral("N2"));
            trips->save(line);
            trips->tearDownNow();

            const auto templates = stores.make(StoreManager::templatesStoreIdentifier());
            Section meeting;
            meeting.setIdentifier(QStringLiteral("T1"));
            meeting.setTitle(QStringLiteral("Meeting notes"));
            meeting.setTemplateName(QStringLiteral("Meeting"));
            meeting.setStoreIdentifier(StoreManager::templatesStoreIdentifier());
            platform::MutableAttributedString text(QStringLiteral("Agenda "));
            text.append(shareDestinationRoadTagged(QStringLiteral("#topic"), InlineMetadata::tag(QStringLiteral("topic"), std::nullopt,
                                                                                                  QStringLiteral("TAG1"))));
            text.append(platform::AttributedString(QStringLiteral(" with ")));
            text.append(shareDestinationRoadTagged(QStringLiteral("@Anna"),
                                                   InlineMetadata::person(QStringLiteral("Anna"), QStringLiteral("PER1"), std::nullopt)));
            text.append(platform::AttributedString(QStringLiteral(" ")));
            const InlineMetadata::AttachmentInfo file(QStringLiteral("ATT1"), QStringLiteral("BLOB1"), QStringLiteral("minutes.pdf"),
                                                      QStringLiteral("application/pdf"), Attachment::DisplayStyle::inline_,
                                                      Attachment::DisplaySize::medium, false, std::nullopt, 10);
            text.append(shareDestinationRoadTagged(QStringLiteral("minutes.pdf"), InlineMetadata::attachment(file)));
            Paragraph agenda = Paragraph::withText(text, ParagraphStyle::body(0));
            agenda.setIdentifier(QStringLiteral("TP1"));
            agenda.setStoreIdentifier(StoreManager::templatesStoreIdentifier());
            agenda.setSectionIdentifier(QStringLiteral("T1"));
            agenda.setTags(ParagraphTransformer::extractTags(text));
            agenda.setPeople(ParagraphTransformer::extractPeople(text));
            agenda.setAttachments(ParagraphTransformer::extractAttachments(text));
            templates->save(meeting);
            templates->save(agenda);
            templates->tearDownNow();

            Document first = Document::withIdentifier(QStringLiteral("P1"));
            first.setTitle(QStringLiteral("Project"));
            auto home = SidebarItem::withTitle(QStringLiteral("Home"), QStringLiteral("C1"), std::nullopt, nullptr);
            home->setType(SidebarItemType::plain(SidebarItemType::Kind::category));
            home->setColor(QStringLiteral("blue"));
            home->setChildren({SidebarItem::forDocument(first), SidebarItem::forDocument(project)});
            SidebarItemCache::storeCachedSidebarItemInfo(manager, {home});
        });
        harness.start({textItem(QStringLiteral("Shared words"))});
        harness.attachChooser();
        ASSERT_TRUE(harness.chooser->sources().sidebarItems().has_value());
    }

    /// The header's click (or Option-Space) through the controller.
    std::shared_ptr<PopoverMenuController> openChooser() {
        harness.controller->showDestinationMenu();
        return harness.destinationHost->presented;
    }
    /// The deepest open level, where the popup's keys go.
    [[nodiscard]] std::shared_ptr<PopoverMenuController> shown() const {
        return harness.destinationHost->presented ? harness.destinationHost->presented->deepestController() : nullptr;
    }
    /// Typing into the list: the first key starts the search, the others go
    /// into the search field; then the user pauses.
    void type(const QString &text) {
        shown()->handleKeyDown(PopoverMenuKey{text.left(1)});
        for (qsizetype end = 2; end <= text.size(); ++end)
            shown()->setSearchText(text.left(end));
        harness.destinationHost->searchTimer->fire();
    }
    void press(char16_t key) { shown()->handleKeyDown(PopoverMenuKey{QString(QChar(key))}); }
    /// The open project level's new-note button.
    [[nodiscard]] SpringButton *newNoteButton() const {
        const auto rows = shown()->displayedItems();
        return rows.isEmpty() ? nullptr : qobject_cast<SpringButton *>(rows.first()->accessoryView.data());
    }

    /// Inserts the shared words at the end of the chosen note, types after
    /// them and ends the request with Done.
    void insertTypeAndFinish() {
        harness.port->moveInsertionPointToEndOfBody();
        harness.controller->insertSharedItems();
        harness.body->insertText(QStringLiteral(" typed"));
        harness.body->runMainQueue();
        harness.done();
        EXPECT_EQ(harness.context->completions(), 1);
        EXPECT_TRUE(harness.alerts->shown.isEmpty());
        harness.finish();
    }

    /// A note as its store holds it, with paragraphs, tags, people and attachments.
    struct StoredNote {
        Section note;
        QStringList texts;
        qsizetype tags = 0, people = 0, attachments = 0;
    };
    std::optional<StoredNote> stored(const QString &project, const QString &identifier) {
        std::optional<StoredNote> found;
        harness.withApplicationLibrary([&](StoreManager &stores) {
            const auto store = stores.store(project, false);
            ASSERT_TRUE(store);
            if (const auto note = store->fetchSection(identifier)) {
                StoredNote result{*note, {}, 0, 0, 0};
                for (const Paragraph &each : store->fetchParagraphs(*note))
                    result.texts.append(each.contentText().string());
                const auto ofNote = [&](const QVariantMap &record) {
                    return record.value(QStringLiteral("sectionIdentifier")).toString() == identifier;
                };
                result.tags = store->fetchTags(ofNote).size();
                result.people = store->fetchPeople(ofNote).size();
                result.attachments = store->fetchAttachments(ofNote).size();
                found = result;
            }
            store->tearDownNow();
        });
        return found;
    }

    ShareHarness harness;
};

} // namespace

TEST_F(ShareDestinationRoadTests, ANoteFoundByTypingIsChosenWithArrowAndReturnAndReceivesTheShare) {
    const auto menu = openChooser();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(harness.destinationHost->headerOpen);
    EXPECT_EQ(shareDestinationRoadTitles(menu->displayedItems()), QStringLiteral("Home|Project|Trips"));

    type(QStringLiteral("tri"));
    EXPECT_EQ(menu->searchText(), QStringLiteral("tri"));
    EXPECT_EQ(shareDestinationRoadTitles(menu->displayedItems()), QStringLiteral("Home|Trips"))
        << "the category comes before its matching project";
    shown()->doCommandBy(QStringLiteral("insertNewline:"));  // Return in the search field: the only hit opens
    ASSERT_NE(shown(), menu);
    EXPECT_EQ(shareDestinationRoadTitles(shown()->displayedItems()), QStringLiteral("Trips|Packing list"));
    press(shareDestinationRoadDown);
    press(u'\r');
    EXPECT_FALSE(harness.destinationHost->presented) << "a choice closes the chooser";
    EXPECT_FALSE(harness.destinationHost->headerOpen);
    harness.drainChooser();

    // What the window shows for the chosen destination, on the controller's state.
    ASSERT_TRUE(harness.controller->currentDestination());
    EXPECT_EQ(harness.controller->currentDestination()->document().identifier(), QStringLiteral("P2"));
    EXPECT_EQ(harness.controller->currentDestination()->section().identifier(), QStringLiteral("N2"));
    EXPECT_EQ(harness.port->headerText, QStringLiteral("Trips"));
    EXPECT_EQ(harness.title->text, QStringLiteral("Packing list"));
    EXPECT_TRUE(harness.port->dot) << "a note on the list shows the dot on";
    EXPECT_FALSE(harness.port->overlayShown);
    EXPECT_EQ(harness.controller->state(), ShareViewController::State::unedited);
    EXPECT_TRUE(harness.bodyText().contains(QStringLiteral("Passport"))) << "the note's text as its store holds it";
    ASSERT_FALSE(harness.controller->previousDestinations().isEmpty());
    EXPECT_EQ(harness.controller->previousDestinations().first().section().identifier(), QStringLiteral("N2"));
    EXPECT_EQ(harness.destinationHost->events, (QStringList{QStringLiteral("scroll"), QStringLiteral("body end")}))
        << "typing goes on at the end of a note with a title of its own";

    // Opened again, the chooser stands on the chosen project's notes with
    // the note highlighted; Left goes back to the projects.
    const auto again = openChooser();
    ASSERT_TRUE(again && again->submenuController());
    const auto notes = again->submenuController()->displayedItems();
    ASSERT_EQ(notes.size(), 2);
    EXPECT_TRUE(notes.at(1)->state.testFlag(MenuItem::StateFlag::highlighted));
    press(0xF702);
    EXPECT_EQ(shown(), again);
    EXPECT_TRUE(again->displayedItems().at(2)->state.testFlag(MenuItem::StateFlag::highlighted));
    harness.controller->showDestinationMenu();  // a second click closes
    EXPECT_FALSE(harness.destinationHost->presented);

    insertTypeAndFinish();
    EXPECT_EQ(shareDestinationRoadAlteredStores(), QStringList{QStringLiteral("P2")});
    EXPECT_EQ(shareDestinationRoadRecentHead(), QStringLiteral("N2"));
    const auto note = stored(QStringLiteral("P2"), QStringLiteral("N2"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->texts.join(u'|'), QStringLiteral("Passport|Shared words typed"));
    EXPECT_FALSE(stored(QStringLiteral("P1"), QStringLiteral("N1"))->texts.join(u'|').contains(QStringLiteral("Shared")));
}

TEST_F(ShareDestinationRoadTests, TheNewNoteButtonMakesAStoredNoteThatReceivesTheShare) {
    const auto menu = openChooser();
    ASSERT_TRUE(menu);
    press(shareDestinationRoadDown);  // "Project"; the category row is skipped
    EXPECT_EQ(menu->highlightedRowIndex(), 1);
    press(u'\r');
    ASSERT_NE(shown(), menu);
    SpringButton *button = newNoteButton();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(harness.destinationHost->presented);
    harness.drainChooser();

    ASSERT_TRUE(harness.controller->currentDestination());
    const Destination made = *harness.controller->currentDestination();
    EXPECT_EQ(made.document().identifier(), QStringLiteral("P1"));
    EXPECT_NE(made.section().identifier(), QStringLiteral("N1"));
    EXPECT_EQ(harness.port->headerText, QStringLiteral("Project"));
    EXPECT_EQ(harness.port->dot, made.section().type() == SectionType::onTheOndrix);
    EXPECT_EQ(harness.destinationHost->events.last(), QStringLiteral("title")) << "typing replaces the default title";
    EXPECT_EQ(shareDestinationRoadAlteredStores(), QStringList{QStringLiteral("P1")}) << "handed over at once";
    EXPECT_TRUE(stored(QStringLiteral("P1"), made.section().identifier())) << "stored before any edit";

    harness.editTitle(QStringLiteral("Shared today"));
    insertTypeAndFinish();
    EXPECT_EQ(shareDestinationRoadAlteredStores(), QStringList{QStringLiteral("P1")});
    EXPECT_EQ(shareDestinationRoadRecentHead(), made.section().identifier());
    const auto note = stored(QStringLiteral("P1"), made.section().identifier());
    ASSERT_TRUE(note);
    EXPECT_EQ(note->note.title(), QStringLiteral("Shared today"));
    EXPECT_TRUE(note->texts.join(u'|').contains(QStringLiteral("Shared words typed")));
    EXPECT_EQ(stored(QStringLiteral("P1"), QStringLiteral("N1"))->texts.join(u'|'), QStringLiteral("First line|Second line"));
}

TEST_F(ShareDestinationRoadTests, HoldingTheNewNoteButtonOffersTheTemplatesAndTheNoteKeepsTagsPeopleAndAttachments) {
    openChooser();
    type(QStringLiteral("proj"));
    shown()->doCommandBy(QStringLiteral("insertNewline:"));
    SpringButton *button = newNoteButton();
    ASSERT_NE(button, nullptr);
    QTest::mousePress(button, Qt::LeftButton);
    // Held until the delay has run out and the button has let go of the press.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !button->isWaitingForMenu(); }, 10000));
    QTest::mouseRelease(button, Qt::LeftButton);
    const auto templates = shown();
    ASSERT_TRUE(templates);
    ASSERT_EQ(templates->displayedItems().size(), 2);  // the instruction, then the template
    EXPECT_EQ(templates->displayedItems().at(1)->title, QStringLiteral("Meeting"));
    press(shareDestinationRoadDown);
    press(u'\r');
    harness.drainChooser();

    ASSERT_TRUE(harness.controller->currentDestination());
    const Destination made = *harness.controller->currentDestination();
    EXPECT_EQ(made.document().identifier(), QStringLiteral("P1"));
    EXPECT_EQ(made.section().templateIdentifier(), QStringLiteral("T1"));
    EXPECT_EQ(harness.title->text, QStringLiteral("Meeting notes"));
    EXPECT_TRUE(harness.bodyText().contains(QStringLiteral("Agenda")));
    const auto fresh = stored(QStringLiteral("P1"), made.section().identifier());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->tags, 1);
    EXPECT_EQ(fresh->people, 1);
    EXPECT_EQ(fresh->attachments, 1);
    EXPECT_EQ(shareDestinationRoadAlteredStores(), QStringList{QStringLiteral("P1")});

    insertTypeAndFinish();
    const auto note = stored(QStringLiteral("P1"), made.section().identifier());
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->texts.join(u'|').startsWith(QStringLiteral("Agenda")));
    EXPECT_TRUE(note->texts.join(u'|').endsWith(QStringLiteral("Shared words typed")));
    EXPECT_EQ(note->tags, 1) << "saving the edited note keeps the template's records";
    EXPECT_EQ(note->people, 1);
    EXPECT_EQ(note->attachments, 1);
    EXPECT_EQ(shareDestinationRoadRecentHead(), made.section().identifier());
}

TEST_F(ShareDestinationRoadTests, TheNewProjectButtonMakesAProjectWhoseFirstNoteReceivesTheShare) {
    const auto menu = openChooser();
    ASSERT_TRUE(menu && menu->backButtonReplacement);
    harness.destinationHost->newProjectTitle = QStringLiteral("Reading");
    menu->backButtonReplacement->action();
    EXPECT_FALSE(harness.destinationHost->presented);
    harness.drainChooser();

    ASSERT_TRUE(harness.controller->currentDestination());
    const Destination made = *harness.controller->currentDestination();
    const QString project = made.document().identifier();
    EXPECT_FALSE(QStringList({QStringLiteral("P1"), QStringLiteral("P2")}).contains(project));
    EXPECT_EQ(made.document().title(), QStringLiteral("Reading"));
    EXPECT_EQ(harness.port->headerText, QStringLiteral("Reading"));
    EXPECT_EQ(harness.destinationHost->events.last(), QStringLiteral("title"));
    EXPECT_EQ(shareDestinationRoadAlteredStores(), QStringList{project});
    harness.withApplicationLibrary([&](StoreManager &stores) {
        const auto store = stores.store(project, false);
        ASSERT_TRUE(store);
        const auto document = store->fetchDocument();
        ASSERT_TRUE(document);
        EXPECT_EQ(document->title(), QStringLiteral("Reading"));
        EXPECT_EQ(store->fetchSections().size(), 1);
        store->tearDownNow();
    });

    insertTypeAndFinish();
    EXPECT_EQ(shareDestinationRoadAlteredStores(), QStringList{project});
    const auto note = stored(project, made.section().identifier());
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->texts.join(u'|').contains(QStringLiteral("Shared words typed")));
}

// Unsaved edits in the current note: a note chosen in the menu asks first.
// Save writes the edits into the old note before the new one is shown;
// Cancel keeps the old note, its edits and the destination.
TEST_F(ShareDestinationRoadTests, ChoosingAnotherNoteWithUnsavedEditsAsksFirst) {
    const struct {
        const char *name;
        int answer;
        const char *shownNote;
        const char *storedTitle;
    } cases[] = {{"cancel", 1, "N1", "Groceries"}, {"save", 0, "N2", "Groceries and more"}};
    for (const auto &c : cases) {
        ShareHarness &road = harness;
        road.chooseSeededNote();
        road.editTitle(QStringLiteral("Groceries and more"));
        ASSERT_EQ(road.controller->state(), ShareViewController::State::dirty) << c.name;
        road.alerts->answers = {c.answer};
        openChooser();
        press(0xF702);  // from the current project's notes back to the projects
        type(QStringLiteral("trips"));
        shown()->doCommandBy(QStringLiteral("insertNewline:"));
        press(shareDestinationRoadDown);
        press(u'\r');
        road.drainChooser();
        // Save writes in the background; the other note opens once it is written.
        road.waitForSave();
        EXPECT_EQ(road.alerts->shown.size(), 1) << c.name;
        road.alerts->shown.clear();
        ASSERT_TRUE(road.controller->currentDestination()) << c.name;
        EXPECT_EQ(road.controller->currentDestination()->section().identifier(), QString::fromUtf8(c.shownNote)) << c.name;
        const auto old = stored(QStringLiteral("P1"), QStringLiteral("N1"));
        ASSERT_TRUE(old) << c.name;
        EXPECT_EQ(old->note.title(), QString::fromUtf8(c.storedTitle)) << c.name;
        if (c.answer == 1) {
            EXPECT_EQ(road.controller->state(), ShareViewController::State::dirty) << c.name;
            EXPECT_EQ(road.title->text, QStringLiteral("Groceries and more")) << c.name;
        } else {
            EXPECT_EQ(road.controller->state(), ShareViewController::State::unedited) << c.name;
            EXPECT_EQ(road.title->text, QStringLiteral("Packing list")) << c.name;
        }
    }
}

// The recent notes behind the chooser's button, searched and picked with
// Return: the entry resolves to the note as its store holds it now.
TEST_F(ShareDestinationRoadTests, ARecentNoteIsFoundBehindTheRecentButton) {
    Section recorded;
    recorded.setIdentifier(QStringLiteral("N2"));
    recorded.setTitle(QStringLiteral("Packing list"));
    recorded.setStoreIdentifier(QStringLiteral("P2"));
    ShareViewController::addToRecentlyEditedSections(recorded);
    ShareViewController::addToRecentlyEditedSections(ShareHarness::seededNote());
    const auto menu = openChooser();
    ASSERT_TRUE(menu && menu->accessoryButton);
    menu->accessoryButton->action();
    ASSERT_NE(shown(), menu);
    EXPECT_EQ(shareDestinationRoadTitles(shown()->displayedItems()), QStringLiteral("Groceries|Packing list")) << "the newest first";
    type(QStringLiteral("pack"));
    EXPECT_EQ(shareDestinationRoadTitles(shown()->displayedItems()), QStringLiteral("Packing list"));
    shown()->doCommandBy(QStringLiteral("insertNewline:"));
    EXPECT_FALSE(harness.destinationHost->presented);
    harness.drainChooser();
    ASSERT_TRUE(harness.controller->currentDestination());
    EXPECT_EQ(harness.controller->currentDestination()->section().identifier(), QStringLiteral("N2"));
    EXPECT_EQ(harness.port->headerText, QStringLiteral("Trips"));
    EXPECT_TRUE(harness.bodyText().contains(QStringLiteral("Passport")));
    EXPECT_TRUE(harness.alerts->shown.isEmpty());
}

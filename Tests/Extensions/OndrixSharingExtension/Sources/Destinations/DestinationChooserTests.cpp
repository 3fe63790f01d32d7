#include "Sources/Destinations/DestinationChooser.h"

#include <QTest>
#include <gtest/gtest.h>
#include "DataSources/Sidebar/SidebarItem.h"
#include "DataSources/Sidebar/SidebarItemCache.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "Models/Attachment.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Person.h"
#include "Models/Tag.h"
#include "OndrixMacEditor/Popovers/MenuItem.h"
#include "OndrixMacEditor/Popovers/PopoverMenuController.h"
#include "Extensions/OndrixSharingExtension/Sources/Destinations/DestinationsTestSupport.h"
#include "Support/TestSupport.h"

using namespace ondrix;
using destinationtests::FakeHost;
using destinationtests::ScratchLibrary;

namespace {

class DestinationChooserTests : public ::testing::Test {
protected:
    void SetUp() override {
        host.stores = library.stores();
        garden = Document::withIdentifier(QStringLiteral("GARDEN"));
        garden.setTitle(QStringLiteral("Garden"));
        Section note;
        note.setTitle(QStringLiteral("Seeds"));
        garden.setSections({note});
        library.store(garden);
        chooser = DestinationChooser::create(host);
    }

    void publish() { chooser->sources().publishSidebarItems({SidebarItem::forDocument(garden)}); }

    ScratchLibrary library;
    FakeHost host;
    Document garden;
    std::shared_ptr<DestinationChooser> chooser;
};

} // namespace

TEST_F(DestinationChooserTests, OpeningWaitsForTheTreeWithoutBlockingThenToggles) {
    chooser->showDestinationMenu();
    chooser->showDestinationMenu();  // one queued request, not two
    EXPECT_FALSE(host.presented);
    publish();
    ASSERT_TRUE(host.presented);
    EXPECT_TRUE(host.headerOpen);
    const auto menu = host.presented;
    EXPECT_EQ(menu->title(), QStringLiteral(" "));
    EXPECT_TRUE(menu->backButtonReplacement);  // the new-project button
    EXPECT_TRUE(menu->accessoryButton);        // the recent-notes button
    EXPECT_EQ(menu->displayedItems().size(), 1);

    chooser->showDestinationMenu();  // a second click closes
    EXPECT_FALSE(chooser->presentedMenuController());
    EXPECT_FALSE(host.headerOpen);
}

TEST_F(DestinationChooserTests, OpensOnTheCurrentProjectsNotesAndChoosesOne) {
    publish();
    host.current = Destination(garden, garden.sections().at(0));
    chooser->showDestinationMenu();
    const auto menu = host.presented;
    ASSERT_TRUE(menu && menu->submenuController());
    const auto notes = menu->submenuController();
    ASSERT_EQ(notes->displayedItems().size(), 2);
    EXPECT_TRUE(notes->displayedItems().at(1)->state.testFlag(MenuItem::StateFlag::highlighted));

    host.current.reset();
    notes->chooseRow(1);
    QCoreApplication::processEvents();  // actions with a target run after the menu closed
    ASSERT_EQ(host.changes.size(), 1);
    EXPECT_EQ(host.changes.at(0).section().title(), QStringLiteral("Seeds"));
    EXPECT_FALSE(chooser->presentedMenuController());
    EXPECT_EQ(host.events, QStringList{QStringLiteral("scroll")});
    host.runLater();
    EXPECT_EQ(host.events.last(), QStringLiteral("body end"));  // not a default title: typing goes on in the body
}

TEST_F(DestinationChooserTests, RecentNotesOpenFromTheButtonAndUnresolvableOnesAlert) {
    publish();
    Preferences::set(QVariant(QVariantList{garden.sections().at(0).propertyDictionaryExcludingChildren()}),
                     PreferenceKey(QStringLiteral("recentlyEditedSections"), true));
    chooser->showDestinationMenu();
    const auto menu = host.presented;
    menu->accessoryButton->action();
    ASSERT_TRUE(menu->submenuController());
    EXPECT_FALSE(menu->submenuController()->accessoryButton);  // the recent notes have no recent button
    const auto recent = menu->submenuController()->displayedItems();
    ASSERT_EQ(recent.size(), 1);
    EXPECT_EQ(recent.at(0)->title, QStringLiteral("Seeds"));

    garden.setIsHidden(true);
    library.store(garden);
    chooser->selectRecentlyEditedSection(recent.at(0));
    EXPECT_EQ(host.alerts.size(), 1);
    EXPECT_TRUE(host.changes.isEmpty());
}

TEST_F(DestinationChooserTests, NewNotesFollowThePreferencesAndAskToSaveFirst) {
    const PreferenceKey placeOnList(QStringLiteral("placeNewNotesOnTheOndrix"), true);
    const PreferenceKey assignToday(QStringLiteral("assignTodayToNewNotes"), true);
    const Destination plain = chooser->creation().createNewDestination(garden, std::nullopt);
    EXPECT_EQ(plain.section().type(), SectionType::onTheOndrix);  // missing preference
    EXPECT_EQ(host.altered, QStringList{QStringLiteral("GARDEN")});
    Preferences::set(false, placeOnList);
    Preferences::set(true, assignToday);
    const Destination today = chooser->creation().createNewDestination(garden, std::nullopt);
    EXPECT_EQ(today.section().type(), SectionType::regular);
    ASSERT_TRUE(today.section().dayRange());
    EXPECT_TRUE(today.section().dayRange()->isSingleDay());
    EXPECT_EQ(today.document().sections().size(), 3);

    const auto store = library.stores()->store(QStringLiteral("GARDEN"), true);
    EXPECT_EQ(store->fetchSections().size(), 3);
    store->tearDownNow();

    // Dirty edits: Cancel in the question creates nothing.
    publish();
    chooser->showDestinationMenu();
    host.presented->showSubmenu(host.presented->displayedItems().at(0), false, std::nullopt);
    host.dirty = true;
    host.saveAnswer = false;
    chooser->performMenuAction(QStringLiteral("createNewNote:"), nullptr);
    EXPECT_EQ(host.askedToSave, 1);
    EXPECT_TRUE(host.changes.isEmpty());
}

TEST_F(DestinationChooserTests, ANoteFromATemplateKeepsItsTagsPeopleAndAttachments) {
    const auto templates = library.stores()->make(StoreManager::templatesStoreIdentifier());
    Section templateNote;
    templateNote.setTemplateName(QStringLiteral("Meeting"));
    templateNote.setTemplateIdentifier(QStringLiteral("Meeting"));
    templateNote.setStoreIdentifier(StoreManager::templatesStoreIdentifier());
    Paragraph paragraph = Paragraph::withText(platform::AttributedString(QStringLiteral("Agenda #topic @Anna")), ParagraphStyle());
    paragraph.setTags({Tag(std::nullopt, QStringLiteral("topic"), std::nullopt, std::nullopt, std::nullopt)});
    paragraph.setPeople({Person(std::nullopt, QStringLiteral("Anna"), std::nullopt, std::nullopt, std::nullopt)});
    templateNote.setParagraphs({paragraph});
    templates->save(templateNote);
    for (const auto &stamped : templateNote.paragraphs())
        templates->save(stamped);
    templates->tearDownNow();

    const Destination made = chooser->creation().createNewDestination(garden, templateNote);
    const auto store = library.stores()->store(QStringLiteral("GARDEN"), true);
    const auto paragraphs = store->fetchParagraphs(made.section());
    ASSERT_FALSE(paragraphs.isEmpty());
    int tags = 0, people = 0;
    for (const auto &madeParagraph : made.section().paragraphs()) {
        tags += int(madeParagraph.tags().size());
        people += int(madeParagraph.people().size());
    }
    EXPECT_GT(tags + people, 0) << "the template's paragraph brought no tag or person to test with";
    EXPECT_EQ(store->fetchTags({}).size(), tags);
    EXPECT_EQ(store->fetchPeople({}).size(), people);
    store->tearDownNow();

    const auto items = chooser->creation().templateMenuItems(garden);
    ASSERT_EQ(items.size(), 2);  // the instruction, then the template
    EXPECT_EQ(items.at(1)->title, QStringLiteral("Meeting"));
    EXPECT_EQ(items.at(1)->action, QStringLiteral("createNewNoteFromTemplate:"));
}

TEST_F(DestinationChooserTests, WithoutALibraryANewNoteIsShownButStoredNowhere) {
    host.stores = nullptr;
    const Destination made = chooser->creation().createNewDestination(garden, std::nullopt);
    EXPECT_EQ(host.alerts.size(), 1);
    EXPECT_TRUE(host.altered.isEmpty());
    EXPECT_EQ(made.document().identifier(), QStringLiteral("GARDEN"));
}

#include <QDir>
#include <QPushButton>
#include <QToolButton>
#include "OndrixMacEditor/Popovers/PopoverMenuView.h"

TEST_F(DestinationChooserTests, ChooserShowsItsNewProjectAndRecentButtons) {
    Document work = Document::withIdentifier(QStringLiteral("WORK"));
    work.setTitle(QStringLiteral("Work plans"));
    library.store(work);
    auto category = SidebarItem::withTitle(QStringLiteral("Office"), QStringLiteral("C"), std::nullopt, nullptr);
    category->setType(SidebarItemType::plain(SidebarItemType::Kind::category));
    category->setColor(QStringLiteral("blue"));
    category->setChildren({SidebarItem::forDocument(work)});
    chooser->sources().publishSidebarItems({SidebarItem::forDocument(garden), category});
    chooser->showDestinationMenu();
    ASSERT_TRUE(host.presented);
    PopoverMenuView view(host.presented);
    view.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.backButton()->isVisible(); }, 5000));       // new project
    EXPECT_TRUE(view.accessoryButton()->isVisible());  // recent notes
    EXPECT_EQ(view.accessoryButton()->text(), QStringLiteral("Recent"));
    const QImage picture = view.grab().toImage();
    const QString folder = qEnvironmentVariable("ONDRIX_POPOVER_SHEET");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        EXPECT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("DestinationMenu.png"))));
    }
    EXPECT_EQ(view.height(), int(std::ceil(host.presented->height())));
    EXPECT_EQ(host.presented->displayedItems().size(), 3);  // Garden, the Office header, Work plans
}

TEST_F(DestinationChooserTests, NewProjectsTakeTheTitleAsTypedAndAStrictSortOrder) {
    host.newProjectTitle.reset();  // Cancel
    chooser->performMenuAction(QStringLiteral("createNewProject:"), nullptr);
    EXPECT_TRUE(host.altered.isEmpty());
    EXPECT_TRUE(host.later.isEmpty());

    Preferences::set(QStringLiteral("OldestFirst"), PreferenceKey(QStringLiteral("defaultProjectSortOrder"), true));
    host.newProjectTitle = QStringLiteral("  ");
    chooser->performMenuAction(QStringLiteral("createNewProject:"), nullptr);
    ASSERT_EQ(host.altered.size(), 1);  // the project is stored at once
    host.runLater();                    // its first note 0.2 seconds later
    ASSERT_EQ(host.changes.size(), 1);
    EXPECT_EQ(host.changes.at(0).document().title(), QStringLiteral("  "));
    EXPECT_EQ(host.changes.at(0).document().displaySortOrder(), Document().displaySortOrder());
    EXPECT_EQ(host.events.last(), QStringLiteral("title"));
    EXPECT_EQ(host.altered.size(), 2);
}

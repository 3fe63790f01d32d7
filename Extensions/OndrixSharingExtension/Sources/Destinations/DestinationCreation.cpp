/*
 * Creates notes and projects in library stores and hands them on as destinations. A request first
 * reads what it needs from the open popover or the clicked item, then closes the popover, goes
 * through the save question when edits are unsaved, and only then builds and stores the note. Menu
 * choices end in the chooser's select, while a new project's first note goes straight to the host.
 * Work that may run later holds the chooser weakly and reaches this object through it, because the
 * chooser owns it. A store that was written to is torn down before the host is told that it was
 * altered.
 */
#include "Sources/Destinations/DestinationCreation.h"

#include <algorithm>
#include "LibraryManager/Components/BucketManager/NoteWriter.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "NSItemProvider/Destination.h"
#include "OndrixMacEditor/EditorTexts.h"
#include "OndrixMacEditor/Popovers/MenuItem.h"
#include "OndrixMacEditor/Popovers/MenuItemProvider.h"
#include "OndrixMacEditor/Popovers/PopoverMenuController.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Dates/Date.h"
#include "Platform/Dates/TimeZone.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Text/StringComparison.h"
#include "Sources/Destinations/DestinationChooser.h"
#include "Sources/Destinations/DestinationHost.h"
#include "Sources/Destinations/DestinationSources.h"
#include "TextTransformation/Actions/TemplateTransformer.h"

namespace ondrix {

namespace {

// An unset value counts as true in makeNote, so plain notes then get the type onTheOndrix.
const PreferenceKey destinationCreationPlaceOnList(QStringLiteral("placeNewNotesOnTheOndrix"), true);
// An unset value counts as false, the opposite of the key above: a note gets today's date and
// title only when the preference is present and true.
const PreferenceKey destinationCreationAssignToday(QStringLiteral("assignTodayToNewNotes"), true);
// Compared with two exact strings; another value, or none, leaves the order a new Document starts
// with.
const PreferenceKey destinationCreationSortOrder(QStringLiteral("defaultProjectSortOrder"), true);

} // namespace

DestinationCreation::DestinationCreation(DestinationHost &host, DestinationChooser &chooser) : m_host(host), m_chooser(chooser) {}

// Returns a note that is not stored yet; createNewDestination writes it. A template is used only
// if it names its store, a library is open and that store opens. In the other cases the plain note
// at the end is returned, so an unreachable template still leads to a note.
Section DestinationCreation::makeNote(const std::optional<Section> &fromTemplate, const std::shared_ptr<Store> &projectStore) {
    const auto storeManager = m_host.storeManager();
    if (fromTemplate && fromTemplate->storeIdentifier() && storeManager) {
        std::shared_ptr<Store> templateStore;
        try {
            templateStore = storeManager->store(*fromTemplate->storeIdentifier(), false);
        } catch (const std::exception &) {
            templateStore.reset();
        }
        if (templateStore) {
            // The paragraphs go into a copy because the template passed in is const. If the fetch
            // throws, the copy keeps the paragraphs it came with and the transformation still
            // runs.
            Section templateSection = *fromTemplate;
            try {
                templateSection.setParagraphs(templateStore->fetchParagraphs(templateSection));
            } catch (const std::exception &) {
            }
            templateStore->tearDownNow();
            TemplateTransformer transformer(nullptr);
            DestinationHost *host = &m_host;
            // The shared content is asked for with the store the new note goes into, not with the
            // template's store, which is already torn down here.
            transformer.setSharedContentProvider([host, projectStore](const auto &) { return host->sharedContentForTemplate(*projectStore); });
            return transformer.transform(templateSection, true, false, false);
        }
    }
    Section note;
    const auto placeOnList = Preferences::boolValue(destinationCreationPlaceOnList);
    note.setType(placeOnList.value_or(true) ? SectionType::onTheOndrix : SectionType::regular);
    return note;
}

// The order matters: the store comes first because a template may need it for shared content, the
// date and title are set before the write so that they are stored, and the host hears of the note
// last.
Destination DestinationCreation::createNewDestination(Document project, const std::optional<Section> &fromTemplate) {
    const auto storeManager = m_host.storeManager();
    std::shared_ptr<Store> store;
    try {
        if (storeManager)
            store = storeManager->make(project.identifier());
    } catch (const std::exception &) {
        store.reset();
    }
    // The pointer is null when no library is open and when making the store failed, so both end in
    // the same alert.
    if (!store) {
        m_host.showAlert(localizedText(QStringLiteral("sharingextension.errorLoadingProjectTitle"), QStringLiteral("The project cannot be opened")),
                         localizedText(QStringLiteral("sharingextension.errorLoadingProjectMessage"),
                                       QStringLiteral("The new note could not be stored in it.")));
        ORVEX_LOG_ERROR(QStringLiteral("Failed to load store for document ") + project.identifier() + QStringLiteral(" '") +
                        project.title() + QLatin1Char('\''));
        // Neither markStoreAsAltered nor destinationWasMade is called for this empty note, so the
        // host does not treat it as one that was stored.
        return Destination(project, Section());
    }
    Section note = makeNote(fromTemplate, store);
    // Applies to template notes as well, so the date replaces whatever title the template
    // produced.
    if (Preferences::boolValue(destinationCreationAssignToday).value_or(false)) {
        // The same zone decides which day it is and formats it, so the day range and the title
        // name the same day.
        const auto zone = platform::TimeZone::current();
        const orvex::Day today = orvex::Day::today(zone);
        note.setDayRange(orvex::DayRange::withDay(today));
        note.setTitle(today.stringValue(orvex::Day::Style::mediumStyle, zone));
    }
    note.setEditedDate(platform::Date::now());

    try {
        // One transaction: a failure leaves the project's store as it was.
        NoteWriter::addNote(*store, project, note);
    } catch (const std::exception &error) {
        ORVEX_LOG_ERROR(QStringLiteral("Failed to store the new note: ") + QString::fromUtf8(error.what()));
    }
    store->tearDownNow();
    m_host.markStoreAsAltered(*store);
    std::optional<Destination> made;
    // The project's own entry for the note is preferred, found by identifier. If the project does
    // not list it, the local note is used, so a destination is returned either way.
    for (const Section &section : project.sections())
        if (section.identifier() == note.identifier())
            made = Destination(project, section);
    if (!made)
        made = Destination(project, note);
    // Called before the caller receives the destination, so the host knows the note was made here
    // by the time it becomes current.
    m_host.destinationWasMade(*made);
    return *made;
}

// With unsaved edits this runs in two passes: the first ends at the save question, and the answer
// starts the second, which asks for the title. Cancelling either question leaves the library
// untouched.
void DestinationCreation::createNewProject() {
    if (const auto menu = m_chooser.presentedMenuController())
        menu->closeMenu();
    if (m_host.hasUnsavedEdits()) {
        // The edits may be saved in the background: the chooser may be gone
        // by the time they are written.
        const std::weak_ptr<DestinationChooser> weakChooser = m_chooser.weak_from_this();
        m_host.askToSaveEdits([weakChooser] {
            if (const auto chooser = weakChooser.lock())
                chooser->creation().createNewProject();
        });
        return;
    }
    const auto title = m_host.askForNewProjectTitle();
    if (!title)
        return;
    Document project;
    if (const auto order = Preferences::string(destinationCreationSortOrder)) {
        if (*order == QLatin1String("oldestFirst"))
            project.setDisplaySortOrder(DisplaySortOrder::oldestFirst);
        else if (*order == QLatin1String("newestFirst"))
            project.setDisplaySortOrder(DisplaySortOrder::newestFirst);
    }
    // An empty title differs from a cancelled prompt: the project is still made and keeps the
    // title a new Document has.
    if (!title->isEmpty())
        project.setTitle(*title);
    const auto storeManager = m_host.storeManager();
    std::shared_ptr<Store> store;
    // No open library, a store that cannot be made and a failed write all end with a null store,
    // which the check below turns into one alert.
    try {
        if (storeManager)
            store = storeManager->make(project.identifier());
        if (store) {
            // The store is closed afterwards, also when the write failed.
            try {
                NoteWriter::addProject(*store, project);
            } catch (...) {
                store->tearDownNow();
                // Passed on to the outer handler, which clears the store; otherwise a failed write
                // would look like success.
                throw;
            }
            store->tearDownNow();
        }
    } catch (const std::exception &) {
        store.reset();
    }
    if (!store) {
        m_host.showAlert(localizedText(QStringLiteral("sharingextension.errorCreatingProjectTitle"), QStringLiteral("The project cannot be created")),
                         localizedText(QStringLiteral("sharingextension.errorCreatingProjectMessage"),
                                       QStringLiteral("Its store could not be made in the library.")));
        ORVEX_LOG_ERROR(QStringLiteral("Failed to create store for newly created document ") + project.identifier());
        return;
    }
    m_host.markStoreAsAltered(*store);
    m_chooser.sources().addMadeProject(project);
    const std::weak_ptr<DestinationChooser> weakChooser = m_chooser.weak_from_this();
    // The first note follows 200 ms later, when this call has returned, so the project is captured
    // by value and the chooser is locked again. If the chooser is gone by then, the project stays
    // without that note.
    m_host.runAfter(200, [weakChooser, project] {
        const auto chooser = weakChooser.lock();
        if (!chooser)
            return;
        DestinationCreation &creation = chooser->creation();
        creation.m_host.changeDestination(creation.createNewDestination(project, std::nullopt));
        creation.m_host.focusTitleSelectingAll();
    });
}

// Relies on the submenu built by DestinationMenus::noteMenuItems, whose first item carries the
// project's store identifier as a QString. A first item carrying another type, such as a note with
// its Destination, gives none, as do a closed submenu and a store that cannot be read.
std::optional<Document> DestinationCreation::projectForNewNote() const {
    const auto menu = m_chooser.presentedMenuController();
    if (!menu || !menu->submenuController())
        return std::nullopt;
    const auto items = menu->submenuController()->displayedItems();
    if (items.isEmpty())
        return std::nullopt;
    const auto *identifier = std::any_cast<QString>(&items.first()->representedObject);
    const auto storeManager = m_host.storeManager();
    if (!identifier || !storeManager)
        return std::nullopt;
    std::optional<Document> project;
    try {
        if (const auto store = storeManager->store(*identifier, false)) {
            project = store->fetchDocument();
            store->tearDownNow();
        }
    } catch (const std::exception &) {
        project.reset();
    }
    return project;
}

// `make` may run long after this call, once edits are written. It must therefore hold its data by
// value and use the DestinationCreation it is given.
void DestinationCreation::createAskingToSaveFirst(std::function<Destination(DestinationCreation &)> make) {
    if (const auto menu = m_chooser.presentedMenuController())
        menu->closeMenu();
    const std::weak_ptr<DestinationChooser> weakChooser = m_chooser.weak_from_this();
    // The lock keeps the chooser, and with it this object, alive until the note is made and
    // selected.
    const auto create = [weakChooser, make = std::move(make)] {
        if (const auto chooser = weakChooser.lock())
            chooser->select(make(chooser->creation()));
    };
    if (m_host.hasUnsavedEdits())
        m_host.askToSaveEdits(create);
    else
        create();
}

void DestinationCreation::createNewNote(const std::shared_ptr<MenuItem> &) {
    // Read before the menu closes: the open submenu names the project.
    const auto project = projectForNewNote();
    if (!project)
        return;
    createAskingToSaveFirst([project](DestinationCreation &creation) { return creation.createNewDestination(*project, std::nullopt); });
}

// The item carries both template and project, so no submenu has to be open here. A choice without
// a project, built when projectForNewNote found none, does nothing.
void DestinationCreation::createNewNoteFromTemplate(const std::shared_ptr<MenuItem> &sender) {
    if (!sender)
        return;
    const auto *choice = std::any_cast<TemplateChoice>(&sender->representedObject);
    if (!choice || !choice->project)
        return;
    // The choice is copied because the pointer leads into the sender's represented object, which
    // need not outlive the closing menu.
    createAskingToSaveFirst([chosen = *choice](DestinationCreation &creation) {
        return creation.createNewDestination(*chosen.project, chosen.templateSection);
    });
}

void DestinationCreation::showTemplates(QWidget *) {
    const auto menu = m_chooser.presentedMenuController();
    if (!menu)
        return;
    auto templates = MenuItem::create(localizedText(QStringLiteral("templates.templatesTitle"), QStringLiteral("Templates")));
    // The project has to be read before showSubmenu, since projectForNewNote looks at whichever
    // submenu is open.
    templates->setChildItems(templateMenuItems(projectForNewNote()));
    menu->showSubmenu(templates, true, std::nullopt);
}

// The list is never empty: a placeholder stands in when the templates cannot be read or there are
// none, and otherwise an instruction item comes before the templates.
QList<std::shared_ptr<MenuItem>> DestinationCreation::templateMenuItems(const std::optional<Document> &project) {
    const auto placeholder = [](const QString &key, const QString &english) {
        return QList<std::shared_ptr<MenuItem>>{MenuItemProvider::placeholderMenuItem(localizedText(key, english), 13)};
    };
    const auto storeManager = m_host.storeManager();
    QList<Section> templates;
    try {
        const auto store = storeManager ? storeManager->store(StoreManager::templatesStoreIdentifier(), false) : nullptr;
        if (!store)
            return placeholder(QStringLiteral("templates.noTemplatesPlaceholder"), QStringLiteral("No templates"));
        templates = store->fetchSections(&DestinationSources::isShownRecord).values();
        store->tearDownNow();
    } catch (const std::exception &) {
        return placeholder(QStringLiteral("templates.noTemplatesPlaceholder"), QStringLiteral("No templates"));
    }
    // Names that differ only in case, such as "Plan" and "plan", compare as equal here and fall
    // back to the order of the sections themselves.
    std::sort(templates.begin(), templates.end(), [](const Section &a, const Section &b) {
        const int byName = QString::localeAwareCompare(a.templateName().toCaseFolded(), b.templateName().toCaseFolded());
        if (byName != 0)
            return byName < 0;
        return a < b;
    });
    if (templates.isEmpty())
        return placeholder(QStringLiteral("documentHeader.templateMenuPlaceholderTitle"), QStringLiteral("No templates yet"));
    auto instruction = MenuItem::create(localizedText(QStringLiteral("documentHeader.templateMenuInstructionTitle"),
                                                      QStringLiteral("New note from a template")));
    instruction->toolTip = localizedText(QStringLiteral("documentHeader.templateMenuInstructionTooltip"),
                                         QStringLiteral("Choose a template for the new note"));
    QList<std::shared_ptr<MenuItem>> items{instruction};
    MenuItemProvider::refreshIconsIfNeeded();
    // The chooser must be owned by a shared pointer at this point, or shared_from_this throws.
    const auto target = m_chooser.shared_from_this();
    for (const Section &templateSection : templates) {
        auto item = MenuItemProvider::menuItem(templateSection, std::nullopt, target, QStringLiteral("createNewNoteFromTemplate:"));
        item->representedObject = TemplateChoice{templateSection, project};
        items.append(item);
    }
    return items;
}

} // namespace ondrix

/*
 * Creates one component per format family, drives them all through the library's life cycle and
 * answers which importer or exporter handles a type or a file. Loading the code registers a
 * factory, through which the manager is made as a shared pointer. setup() then fills m_components,
 * and the later life-cycle calls and the lookups walk that list in order. Before setup() the list
 * is empty unless setComponent() was called, so lookups find nothing. Importers and exporters are
 * returned as borrowed pointers that belong to their components.
 */
#include "ImportExport/IOManager.h"

#include <QFileInfo>
#include "ImportExport/IOComponent.h"
#include "ImportExport/IOComponentOndrix.h"
#include "ImportExport/AppleNotes/IOComponentAppleNotes.h"
#include "ImportExport/Evernote/IOComponentEvernote.h"
#include "ImportExport/Simplenote/IOComponentSimplenote.h"
#include "ImportExport/Importer.h"
#include "ImportExport/Markdown/IOComponentMarkdown.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Services/UIDatabase/ImportSource.h"

namespace ondrix {

namespace {

// The constant exists so that its initializer runs during static initialization and registers the
// factory. The manager has to be made with make_shared, because setup() hands out
// weak_from_this(), which would be empty for an object no shared pointer owns.
const bool ioManagerRegisteredAsStandardComponent = [] {
    LibraryComponentRegistry::registerStandardComponent(LibraryComponentType::ioManager, [](LibraryManager &manager) {
        return std::make_shared<IOManager>(manager);
    });
    return true;
}();

// The first match in set-up order wins, so when two families claim an extension the one set up
// earlier takes the file. QFileInfo::suffix gives the part after the last dot: "Plan.v2.MD" is
// looked up as "md".
Importer *importerForFile(const IOManager &manager, const QUrl &url, ImportDestination::Category destination) {
    const QString extension = QFileInfo(url.path()).suffix().toLower();
    for (Importer *importer : manager.importers())
        for (const PathExtension &candidate : importer->pathExtensions(ImportSource::Category::file, destination))
            if (candidate.caseSensitive() ? candidate.rawValue() == extension : candidate.rawValue().toLower() == extension)
                return importer;
    return nullptr;
}

} // namespace

IOManager::IOManager(LibraryManager &libraryManager) : m_libraryManager(libraryManager) {}

IOManager::~IOManager() = default;

// The library manager's accessor is defined here, beside the component it
// returns, so the library manager needs no more than its forward declaration.
std::shared_ptr<IOManager> LibraryManager::ioManager() const { return component<IOManager>(); }

// The position in this list is the priority in file lookups as well as the order of set-up, so
// moving an entry can change which importer takes a file.
QList<std::pair<IOComponentType, IOManager::ComponentFactory>> IOManager::setupOrder() {
    return {{IOComponentType::ondrix, [](LibraryManager &manager) { return std::make_shared<IOComponentOndrix>(manager); }},
            {IOComponentType::markdown,
             [](LibraryManager &manager) { return std::make_shared<IOComponentMarkdown>(manager); }},
            {IOComponentType::appleNotes, [](LibraryManager &manager) { return std::make_shared<IOComponentAppleNotes>(manager); }},
            {IOComponentType::simplenote, [](LibraryManager &manager) { return std::make_shared<IOComponentSimplenote>(manager); }},
            {IOComponentType::evernote, [](LibraryManager &manager) { return std::make_shared<IOComponentEvernote>(manager); }}};
}

std::shared_ptr<IOComponent> IOManager::component(IOComponentType type) const {
    for (const auto &[registered, component] : m_components)
        if (registered == type)
            return component;
    return nullptr;
}

// Replacing in place keeps the family's priority in lookups, while a type not yet stored goes to
// the end and is asked last. Importer and exporter pointers taken from a replaced component may
// dangle once its last owner lets go.
void IOManager::setComponent(IOComponentType type, const std::shared_ptr<IOComponent> &component) {
    for (auto &entry : m_components) {
        if (entry.first == type) {
            entry.second = component;
            return;
        }
    }
    m_components.append({type, component});
}

// Entries holding a null component and components without an importer are left out, so callers
// need not check the pointers in the list.
QList<Importer *> IOManager::importers() const {
    QList<Importer *> list;
    for (const auto &entry : m_components)
        if (Importer *importer = entry.second ? entry.second->importer() : nullptr)
            list.append(importer);
    return list;
}

QList<Exporter *> IOManager::exporters() const {
    QList<Exporter *> list;
    for (const auto &entry : m_components)
        if (Exporter *exporter = entry.second ? entry.second->exporter() : nullptr)
            list.append(exporter);
    return list;
}

// Null both when no component is stored for the type and when its component has no importer.
Importer *IOManager::importer(IOComponentType ofType) const {
    const std::shared_ptr<IOComponent> found = component(ofType);
    return found ? found->importer() : nullptr;
}

Exporter *IOManager::exporter(IOComponentType ofType) const {
    const std::shared_ptr<IOComponent> found = component(ofType);
    return found ? found->exporter() : nullptr;
}

Importer *IOManager::documentImporter(const QUrl &forFileAt) const {
    return importerForFile(*this, forFileAt, ImportDestination::Category::documents);
}

Importer *IOManager::sectionImporter(const QUrl &forFileAt) const {
    return importerForFile(*this, forFileAt, ImportDestination::Category::sections);
}

// Each state change passes through transition() together with the current state. The load and the
// store are two separate steps, so life-cycle calls must not overlap; the atomic lets state() be
// read meanwhile.
void IOManager::enter(LibraryComponentState state) { m_state.store(transition(m_state.load(), state)); }

// The list is walked in place, so a step must not call setComponent().
template <typename Step>
void IOManager::eachComponent(Step step) {
    for (const auto &entry : m_components)
        if (entry.second)
            step(*entry.second);
}

// Each component gets its manager and its place in the registry before its own setup() runs, so it
// can already reach the manager and the families set up before it. If a factory or a setup()
// throws, the state stays at settingUp and the later families are not created.
void IOManager::setup() {
    enter(LibraryComponentState::settingUp);
    for (const auto &[type, factory] : setupOrder()) {
        const std::shared_ptr<IOComponent> created = factory(m_libraryManager);
        created->setIOManager(weak_from_this());
        setComponent(type, created);
        created->setup();
    }
    enter(LibraryComponentState::setUp);
}

void IOManager::awake() {
    enter(LibraryComponentState::awaking);
    eachComponent([](IOComponent &component) { component.awake(); });
    enter(LibraryComponentState::awake);
}

void IOManager::start(bool inSuspendedState) {
    enter(LibraryComponentState::starting);
    eachComponent([inSuspendedState](IOComponent &component) { component.start(inSuspendedState); });
    // Starting suspended ends in the suspended state, from which unsuspend() leads on to started.
    enter(inSuspendedState ? LibraryComponentState::suspended : LibraryComponentState::started);
}

// The state changes before the components are told, whereas unsuspend() changes it after them, so
// started is not reported while components are still resuming.
void IOManager::suspend() {
    enter(LibraryComponentState::suspended);
    eachComponent([](IOComponent &component) { component.suspend(); });
}

void IOManager::unsuspend() {
    eachComponent([](IOComponent &component) { component.unsuspend(); });
    enter(LibraryComponentState::started);
}

// The components stay in the registry, so borrowed importer and exporter pointers remain valid
// until the manager goes or a component is replaced.
void IOManager::tearDown() {
    enter(LibraryComponentState::tearingDown);
    eachComponent([](IOComponent &component) { component.tearDown(); });
    enter(LibraryComponentState::tornDown);
}

} // namespace ondrix

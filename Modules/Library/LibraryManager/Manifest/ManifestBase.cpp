/*
 * Keeps the lifecycle state of a manifest and owns its database, which the constructor opens. The
 * lifecycle steps all go through `moveTo`, which checks a move and makes it in one atomic
 * exchange.
 */
#include "LibraryManager/Manifest/ManifestBase.h"
#include "LibraryManager/LibraryComponentState.h"
#include "LibraryManager/Manifest/ManifestDatabase.h"

namespace ondrix {

ManifestBase::ManifestBase(const QUrl &url, const QList<ManifestKeyProperty> &keyProperties,
                           LibraryManager &libraryManager)
    : m_url(url), m_libraryManager(libraryManager), m_database(std::make_unique<ManifestDatabase>(url, keyProperties)) {}

ManifestBase::~ManifestBase() = default;

QUrl ManifestBase::root() const {
    return m_url.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
}

QString ManifestBase::filename() const {
    return m_url.fileName();
}

void ManifestBase::moveTo(LibraryComponentState to) {
    // A failed exchange loads the state another thread has set into `current`, so the next round
    // checks the move against that state and not the outdated one.
    LibraryComponentState current = m_state.load();
    // `transition` throws, leaving the state alone, when the move is refused.
    while (!m_state.compare_exchange_weak(current, transition(current, to))) {
    }
}

void ManifestBase::setup() {
    moveTo(LibraryComponentState::setUp);
}

void ManifestBase::awake() {
    moveTo(LibraryComponentState::awake);
}

void ManifestBase::start(bool inSuspendedState) {
    moveTo(inSuspendedState ? LibraryComponentState::suspended : LibraryComponentState::started);
}

void ManifestBase::suspend() {
    moveTo(LibraryComponentState::suspended);
}

void ManifestBase::unsuspend() {
    moveTo(LibraryComponentState::started);
}

void ManifestBase::waitUntilFinished() {
    // In other states this returns at once, without waiting for the database's lock.
    if (isActive(m_state.load()))
        m_database->waitUntilIdle();
}

void ManifestBase::tearDown() {
    moveTo(LibraryComponentState::tornDown);
}

} // namespace ondrix

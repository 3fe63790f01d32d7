#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QString>
#include <QUrl>
#include <atomic>
#include <memory>
#include "LibraryManager/LibraryComponent.h"
#include "LibraryManager/Manifest/ManifestKeyProperty.h"

namespace ondrix {

class ManifestDatabase;

/// What every manifest is, whatever its entry type: a library component of
/// the kind `manifest` over one manifest file. Its owner creates it at a URL
/// of its choice and drives its lifecycle from its own steps.
///
/// The lifecycle only checks and moves the state, straight to each step's
/// end state; it opens and closes nothing. The file is open from
/// construction to destruction, and reading and writing work in every
/// state, before `setup()` and after `tearDown()` alike.
class ONDRIX_LIBRARY_EXPORT ManifestBase : public LibraryComponent {
public:
    static constexpr LibraryComponentType componentType = LibraryComponentType::manifest;

    ~ManifestBase() override;

    [[nodiscard]] LibraryComponentType libraryComponentType() const override { return componentType; }
    [[nodiscard]] LibraryManager &libraryManager() const override { return m_libraryManager; }
    [[nodiscard]] LibraryComponentState state() const override { return m_state.load(); }

    void setup() override;
    void awake() override;
    void start(bool inSuspendedState) override;
    void suspend() override;
    void unsuspend() override;
    /// Every write is committed before it returns, so there is never
    /// anything left to save: when the manifest is started or suspended this
    /// only waits for an operation running on another thread to end.
    void waitUntilFinished() override;
    void tearDown() override;

    [[nodiscard]] QUrl url() const { return m_url; }
    /// The folder that holds the manifest file.
    [[nodiscard]] QUrl root() const;
    [[nodiscard]] QString filename() const;

protected:
    /// Opens the file (ManifestDatabase says what it creates, migrates and throws).
    ManifestBase(const QUrl &url, const QList<ManifestKeyProperty> &keyProperties, LibraryManager &libraryManager);
    [[nodiscard]] ManifestDatabase &database() const { return *m_database; }

private:
    void moveTo(LibraryComponentState to);

    QUrl m_url;
    LibraryManager &m_libraryManager;
    std::atomic<LibraryComponentState> m_state{LibraryComponentState::uninitialized};
    std::unique_ptr<ManifestDatabase> m_database;
};

} // namespace ondrix

#pragma once
#include "OndrixExchangeExport.h"
#include <QList>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include "ImportExport/IOComponentType.h"
#include "LibraryManager/LibraryComponent.h"

namespace ondrix {

class Exporter;
class IOComponent;
class Importer;

/// The component through which a library's importers and exporters are
/// reached: set-up creates one IO component per format family and keeps them
/// in set-up order, which is also the order every lookup goes through them.
class ONDRIX_EXCHANGE_EXPORT IOManager : public LibraryComponent, public std::enable_shared_from_this<IOManager> {
public:
    static constexpr LibraryComponentType componentType = LibraryComponentType::ioManager;
    using ComponentFactory = std::function<std::shared_ptr<IOComponent>(LibraryManager &)>;

    explicit IOManager(LibraryManager &libraryManager);
    ~IOManager() override;

    /// The families set up, in this order, with their factories. Families
    /// whose importers are not built yet join this list when they are.
    [[nodiscard]] static QList<std::pair<IOComponentType, ComponentFactory>> setupOrder();

    [[nodiscard]] LibraryComponentType libraryComponentType() const override { return componentType; }
    [[nodiscard]] LibraryManager &libraryManager() const override { return m_libraryManager; }
    [[nodiscard]] LibraryComponentState state() const override { return m_state.load(); }

    /// The registry, in set-up order.
    [[nodiscard]] const QList<std::pair<IOComponentType, std::shared_ptr<IOComponent>>> &components() const {
        return m_components;
    }
    [[nodiscard]] std::shared_ptr<IOComponent> component(IOComponentType type) const;
    /// Stores a component under its type, replacing one stored there in place.
    void setComponent(IOComponentType type, const std::shared_ptr<IOComponent> &component);

    [[nodiscard]] QList<Importer *> importers() const;
    [[nodiscard]] QList<Exporter *> exporters() const;
    [[nodiscard]] Importer *importer(IOComponentType ofType) const;
    [[nodiscard]] Exporter *exporter(IOComponentType ofType) const;
    /// The first importer that takes the file, by its extension in any
    /// case, for an import of one file as projects.
    [[nodiscard]] Importer *documentImporter(const QUrl &forFileAt) const;
    /// The same for an import of one file as notes.
    [[nodiscard]] Importer *sectionImporter(const QUrl &forFileAt) const;

    void setup() override;
    void awake() override;
    void start(bool inSuspendedState) override;
    void suspend() override;
    void unsuspend() override;
    void waitUntilFinished() override {}
    void tearDown() override;

private:
    void enter(LibraryComponentState state);
    template <typename Step>
    void eachComponent(Step step);

    LibraryManager &m_libraryManager;
    std::atomic<LibraryComponentState> m_state{LibraryComponentState::uninitialized};
    QList<std::pair<IOComponentType, std::shared_ptr<IOComponent>>> m_components;
};

} // namespace ondrix

#pragma once
#include <memory>
#include "LibraryManager/LibraryComponentState.h"
#include "LibraryManager/LibraryService.h"
#include "OrvexFoundation/Core/FatalError.h"

namespace revisiontests {

/// A started service of one kind whose lifecycle steps do nothing and which
/// answers every update and deletion with success; tests override what they
/// look at. Without a library manager, asking for it stops the test.
template <class Base = ondrix::LibraryService>
class PassiveService : public Base {
public:
    explicit PassiveService(ondrix::LibraryServiceType type, ondrix::LibraryManager *manager = nullptr)
        : m_type(type), m_manager(manager) {}

    [[nodiscard]] ondrix::LibraryServiceType libraryServiceType() const override { return m_type; }
    [[nodiscard]] ondrix::LibraryManager &libraryManager() const override {
        if (!m_manager)
            orvex::fatalError(QStringLiteral("This test service has no library manager"));
        return *m_manager;
    }
    [[nodiscard]] ondrix::LibraryComponentState state() const override { return ondrix::LibraryComponentState::started; }
    void setup() override {}
    void awake() override {}
    void start(bool) override {}
    void suspend() override {}
    void unsuspend() override {}
    void waitUntilFinished() override {}
    void tearDown() override {}
    void processUpdate(const std::shared_ptr<ondrix::Store> &, const ondrix::StoreUpdateInfo &,
                       typename Base::CompletionHandler completionHandler) override {
        completionHandler(nullptr);
    }
    void processDeletion(const QString &, typename Base::CompletionHandler completionHandler) override {
        completionHandler(nullptr);
    }

private:
    ondrix::LibraryServiceType m_type;
    ondrix::LibraryManager *m_manager;
};

} // namespace revisiontests

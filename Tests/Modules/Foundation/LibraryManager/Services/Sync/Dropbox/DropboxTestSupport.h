#pragma once
// What the Dropbox service's tests share: an in-memory Dropbox installed as
// the shared clients manager, linked or not, and helpers that run an
// operation to its end.
#include <gtest/gtest.h>
#include <memory>
#include "OrvexFoundation/Concurrency/AsynchronousOperation.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Operations/OperationQueue.h"
#include "Support/FakeDropboxClient.h"

namespace dropboxtests {

/// A fake Dropbox tree with one linked client, installed for the test.
class FakeDropbox {
public:
    explicit FakeDropbox(bool linked = true)
        : tree(std::make_shared<testdoubles::FakeDropboxTree>()),
          manager(std::make_shared<testdoubles::FakeDropboxClientsManager>(tree)), m_scope(manager) {
        manager->setupWithAppKey(QStringLiteral("testkey"));
        if (linked)
            manager->link();
    }
    [[nodiscard]] testdoubles::FakeDropboxClient &client() const { return *manager->client(); }

    std::shared_ptr<testdoubles::FakeDropboxTree> tree;
    std::shared_ptr<testdoubles::FakeDropboxClientsManager> manager;

private:
    testdoubles::ScopedDropboxClientsManager m_scope;
};

/// Runs an operation on a queue of its own and waits for its end, running
/// the main queue meanwhile (operations post there); returns its error.
inline platform::ErrorPointer run(const orvex::AsynchronousOperationPtr &operation) {
    const auto queue = platform::OperationQueue::create();
    queue->addOperation(operation);
    EXPECT_TRUE(platform::DispatchQueue::main()->runUntil([&operation] { return operation->isFinished(); },
                                                          std::chrono::seconds(20)));
    return operation->error();
}

/// Runs the main queue a moment, for what should not happen to have its chance.
inline void pumpBriefly() {
    platform::DispatchQueue::main()->runUntil([] { return false; }, std::chrono::milliseconds(50));
}

/// Waits until `done` holds, a few seconds at most, running the main queue.
inline bool eventually(const std::function<bool()> &done) {
    return platform::DispatchQueue::main()->runUntil(done, std::chrono::seconds(10));
}

} // namespace dropboxtests

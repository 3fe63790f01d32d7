#pragma once
// What the Dropbox service's tests share: an in-memory Dropbox installed as
// the shared clients manager, linked or not, and helpers that run an
// operation to its end.
#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include "OrvexFoundation/Concurrency/AsynchronousOperation.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Operations/OperationQueue.h"
#include "Support/FakeDropboxClient.h"

namespace dropboxtests {

/// How long a test waits for what should happen. Generous, as a machine
/// running several sanitizer builds at once is many times slower than an
/// idle one; only a failing test waits it out.
inline constexpr std::chrono::seconds patience{60};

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
    EXPECT_TRUE(platform::DispatchQueue::main()->runUntil([&operation] { return operation->isFinished(); }, patience));
    return operation->error();
}

/// Runs the main queue a moment, for what should not happen to have its chance.
inline void pumpBriefly() {
    platform::DispatchQueue::main()->runUntil([] { return false; }, std::chrono::milliseconds(50));
}

/// Waits until `done` holds, running the main queue; false when the
/// patience runs out first.
inline bool eventually(const std::function<bool()> &done) {
    return platform::DispatchQueue::main()->runUntil(done, patience);
}

/// Waits on this thread until `done` holds, leaving the main queue alone;
/// false when the patience runs out first.
inline bool becomesTrue(const std::function<bool()> &done) {
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace dropboxtests

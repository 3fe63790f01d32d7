#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include "Modules/Library/LibraryManager/Components/RevisionManager/PassiveService.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"
#include "LibraryManager/LibraryService.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "Platform/Operations/OperationQueue.h"

namespace revisionoperationtests {

/// A service that records what it is handed and answers with `answer`: at
/// once, or from a thread of its own when `answersOnAnotherThread` is set.
class FakeService : public revisiontests::PassiveService<> {
public:
    explicit FakeService(ondrix::LibraryServiceType type) : PassiveService(type) {}
    ~FakeService() override {
        // The answering thread may hold the last reference to the operation,
        // and the operation the last one to this service: then the service
        // ends on that very thread, which cannot join itself.
        if (!m_answerThread.joinable())
            return;
        if (m_answerThread.get_id() == std::this_thread::get_id())
            m_answerThread.detach();
        else
            m_answerThread.join();
    }

    void processUpdate(const std::shared_ptr<ondrix::Store> &of, const ondrix::StoreUpdateInfo &info,
                       CompletionHandler completionHandler) override {
        {
            const std::lock_guard lock(mutex);
            ++updateCount;
            receivedStore = of;
            receivedInfo = info;
        }
        answerOrHold(std::move(completionHandler));
    }
    void processDeletion(const QString &ofStoreWithIdentifier, CompletionHandler completionHandler) override {
        {
            const std::lock_guard lock(mutex);
            ++deletionCount;
            deletedStoreIdentifier = ofStoreWithIdentifier;
        }
        answerOrHold(std::move(completionHandler));
    }

    std::mutex mutex;
    platform::ErrorPointer answer;
    bool answersOnAnotherThread = false;
    int updateCount = 0;
    int deletionCount = 0;
    std::shared_ptr<ondrix::Store> receivedStore;
    std::optional<ondrix::StoreUpdateInfo> receivedInfo;
    QString deletedStoreIdentifier;

private:
    void answerOrHold(CompletionHandler handler) {
        if (answersOnAnotherThread) {
            if (m_answerThread.joinable())
                m_answerThread.join();
            m_answerThread = std::thread([handler = std::move(handler), error = answer] { handler(error); });
            return;
        }
        handler(answer);
    }

    std::thread m_answerThread;
};

/// Runs the operation on a queue of its own and waits until it finished.
inline void run(const std::shared_ptr<platform::Operation> &operation) {
    const auto queue = platform::OperationQueue::create();
    queue->addOperation(operation);
    queue->waitUntilAllOperationsAreFinished();
}

} // namespace revisionoperationtests

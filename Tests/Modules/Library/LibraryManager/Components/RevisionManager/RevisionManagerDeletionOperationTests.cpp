/*
 * Runs the deletion operation against a fake service and checks that the service's answer, null or
 * an error, becomes the operation's result. The operation gets a store identifier and a service;
 * run() puts it on a queue and waits, after which the operation and the fake's records are read. A
 * second test pins the description text.
 */
#include "LibraryManager/Components/RevisionManager/RevisionManagerDeletionOperation.h"

#include <gtest/gtest.h>
#include "RevisionManagerOperationTestSupport.h"

using namespace ondrix;
using revisionoperationtests::FakeService;

TEST(RevisionManagerDeletionOperationTests, TheServiceHearsOfTheDeletionAndItsAnswerEndsTheOperation) {
    const auto failure = std::make_shared<platform::Error>(QStringLiteral("Fake"), 3, QStringLiteral("failed"));
    const struct {
        platform::ErrorPointer answer;
        bool onAnotherThread;
    } cases[] = {{nullptr, false}, {failure, false}, {nullptr, true}, {failure, true}};
    // Success and failure are each answered at once and from another thread, so the operation has
    // to wait for the handler and not just for processDeletion to return.
    for (const auto &c : cases) {
        const auto service = std::make_shared<FakeService>(LibraryServiceType::fullTextSearchService);
        service->answer = c.answer;
        service->answersOnAnotherThread = c.onAnotherThread;
        const auto operation = std::make_shared<RevisionManagerDeletionOperation>(QStringLiteral("S1"), service);
        revisionoperationtests::run(operation);

        // The fake records a call before it answers, so once the operation has finished these
        // fields can be read without its mutex.
        EXPECT_TRUE(operation->isFinished());
        EXPECT_EQ(operation->error(), c.answer) << "the service's error passes on unchanged";
        EXPECT_EQ(service->deletionCount, 1);
        EXPECT_EQ(service->updateCount, 0);
        EXPECT_EQ(service->deletedStoreIdentifier, QStringLiteral("S1"));
    }
}

TEST(RevisionManagerDeletionOperationTests, DescriptionNamesClassServiceAndStore) {
    const struct {
        LibraryServiceType type;
        const char *expected;
    } cases[] = {
        {LibraryServiceType::uiDatabase, "RevisionManagerDeletionOperation { Service = uiDatabase, Store = S1 }"},
        {LibraryServiceType::dropboxService,
         "RevisionManagerDeletionOperation { Service = dropboxService, Store = S1 }"},
    };
    for (const auto &c : cases) {
        const RevisionManagerDeletionOperation operation(QStringLiteral("S1"), std::make_shared<FakeService>(c.type));
        EXPECT_EQ(operation.description(), QString::fromUtf8(c.expected));
        EXPECT_EQ(operation.storeIdentifier(), QStringLiteral("S1"));
    }
}

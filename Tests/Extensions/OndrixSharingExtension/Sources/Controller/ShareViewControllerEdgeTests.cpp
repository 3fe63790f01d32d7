#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include "Platform/Notifications/DistributedNotificationCenter.h"
#include "ShareHarness.h"

using namespace ondrix;
using namespace sharetests;

namespace {

bool storeIsOpen(const ShareViewController &controller) {
    return controller.storeManager()->store(QStringLiteral("P1"), false)->isLoaded();
}

} // namespace

// Every way through insertion and saving leaves the project's store closed.
TEST(ShareViewControllerEdgeTests, TheStoreIsClosedOnEveryPath) {
    ShareHarness harness;
    harness.start({textItem(QStringLiteral("x"))});
    harness.chooseSeededNote();
    EXPECT_FALSE(storeIsOpen(*harness.controller));
    EXPECT_EQ(harness.controller->save(harness.controller->currentDestination()->document()),
              ShareViewController::SaveOutcome::unchanged);
    EXPECT_FALSE(storeIsOpen(*harness.controller)) << "after a save with nothing to write";
    harness.controller->insertSharedItems();
    EXPECT_FALSE(storeIsOpen(*harness.controller)) << "after an insertion";
    EXPECT_EQ(harness.controller->save(harness.controller->currentDestination()->document()),
              ShareViewController::SaveOutcome::saved);
    EXPECT_FALSE(storeIsOpen(*harness.controller)) << "after a save";
}

TEST(ShareViewControllerEdgeTests, LargeFilesAndManyFilesAreConfirmed) {
    ShareHarness harness;
    harness.start({});
    const struct {
        qint64 size;
        bool asks;
    } cases[] = {{0, false}, {20'000'000, false}, {20'000'001, true}};
    for (const auto &c : cases) {
        const QString path = harness.m_folder.filePath(QStringLiteral("file-%1").arg(c.size));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(c.size));   // sparse: no 20 MB written
        file.close();
        harness.alerts->answers = {1};
        harness.alerts->shown.clear();
        EXPECT_EQ(harness.controller->runLargeAttachmentWarning(path), !c.asks) << c.size;
        EXPECT_EQ(harness.alerts->shown.size(), c.asks ? 1 : 0) << c.size;
    }
    harness.alerts->shown.clear();
    EXPECT_TRUE(harness.controller->runLargeAttachmentWarning(harness.m_folder.filePath(QStringLiteral("missing"))));
    EXPECT_TRUE(harness.alerts->shown.isEmpty()) << "a size that cannot be read asks nothing";

    harness.alerts->answers = {0, 1};
    EXPECT_TRUE(warnUserAboutTooManyAttachments(12));   // as the body editor asks
    EXPECT_FALSE(warnUserAboutTooManyAttachments(std::nullopt));
    ASSERT_EQ(harness.alerts->shown.size(), 2);
    EXPECT_TRUE(harness.alerts->shown.at(0).message.contains(QStringLiteral("12")));
    EXPECT_FALSE(harness.alerts->shown.at(1).message.contains(QStringLiteral("%")));
    EXPECT_EQ(harness.alerts->shown.at(0).buttons.size(), 2);
}

TEST(ShareViewControllerEdgeTests, ContentAfterACheckedItemStartsUnchecked) {
    ShareHarness harness;
    harness.withApplicationLibrary([](StoreManager &stores) {
        const auto store = stores.store(QStringLiteral("P1"), false);
        Paragraph item = paragraph(QStringLiteral("p2"), QStringLiteral("Bought milk"), 1, ParagraphStyle::checklist(0, true));
        item.setStoreIdentifier(QStringLiteral("P1"));
        item.setSectionIdentifier(QStringLiteral("N1"));
        store->save(item);
        store->tearDownNow();
    });
    harness.start({textItem(QStringLiteral("Eggs"))});
    Section note = ShareHarness::seededNote();
    note.setParagraphs({note.paragraphs().first(),
                        paragraph(QStringLiteral("p2"), QStringLiteral("Bought milk"), 1, ParagraphStyle::checklist(0, true))});
    Document project = Document::withIdentifier(QStringLiteral("P1"));
    harness.controller->showDestination(project, note);
    harness.port->moveInsertionPointToEndOfBody();
    harness.controller->insertSharedItems();
    harness.controller->save(project);
    harness.finish();
    const std::optional<Section> stored = harness.storedNote();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->paragraphs().size(), 3);
    const Paragraph &inserted = stored->paragraphs().last();
    EXPECT_EQ(inserted.contentText().string(), QStringLiteral("Eggs"));
    // Whatever style the shared text brings, it never arrives as a done item,
    // and the item before it stays done.
    const auto checklist = inserted.paragraphStyle().checklistProperties();
    EXPECT_FALSE(checklist && checklist->isChecked);
    const auto before = stored->paragraphs().at(1).paragraphStyle().checklistProperties();
    ASSERT_TRUE(before.has_value());
    EXPECT_TRUE(before->isChecked);
}

TEST(ShareViewControllerEdgeTests, ADeletedParagraphIsMarkedDeleted) {
    ShareHarness harness;
    harness.start({});
    harness.chooseSeededNote();
    harness.body->setIsFirstResponder(true);
    harness.body->changeSelection(platform::Range(10, 12));   // "\nSecond line"
    harness.body->deleteBackward();
    harness.body->runMainQueue();
    ASSERT_EQ(harness.bodyText(), QStringLiteral("First line"));
    EXPECT_EQ(harness.controller->save(harness.controller->currentDestination()->document()),
              ShareViewController::SaveOutcome::saved);
    harness.finish();
    const std::optional<Section> stored = harness.storedNote();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->paragraphs().size(), 1);
    EXPECT_EQ(stored->paragraphs().first().identifier(), QStringLiteral("p1"));
}

TEST(ShareViewControllerEdgeTests, TheRestoreWalkSkipsNotesThatAreGoneOrHidden) {
    ShareHarness harness;
    harness.withApplicationLibrary([](StoreManager &stores) {
        const auto store = stores.store(QStringLiteral("P1"), false);
        Section hidden = ShareHarness::seededNote();
        hidden.setIdentifier(QStringLiteral("N2"));
        hidden.setParagraphs({});
        hidden.setIsHidden(true);
        store->save(hidden);
        store->tearDownNow();
    });
    Document project = Document::withIdentifier(QStringLiteral("P1"));
    const auto destination = [&](const char *note) {
        Section section;
        section.setIdentifier(QString::fromLatin1(note));
        return QVariant(QVariantMap{{QStringLiteral("document"), project.propertyDictionaryExcludingChildren()},
                                    {QStringLiteral("section"), section.propertyDictionaryExcludingChildren()}});
    };
    Preferences::set(QVariant(QVariantList{destination("N2"), destination("N9"), destination("N1")}),
                     PreferenceKey(ShareViewController::previousDestinationsKey()));
    Preferences::set(true, PreferenceKey(ShareViewController::exitedNormallyLastRunKey()));
    harness.start({});
    ASSERT_TRUE(harness.controller->currentDestination().has_value());
    EXPECT_EQ(harness.controller->currentDestination()->section().identifier(), QStringLiteral("N1"));
    EXPECT_FALSE(storeIsOpen(*harness.controller)) << "each store opened by the walk is closed again";
    EXPECT_EQ(harness.controller->previousDestinations().first().section().identifier(), QStringLiteral("N1"));
    EXPECT_LE(harness.controller->previousDestinations().size(), 4);
}

TEST(ShareViewControllerEdgeTests, ChangingDestinationWhileDirtyAsksFirst) {
    ShareHarness harness;
    harness.start({});
    harness.chooseSeededNote();
    harness.editTitle(QStringLiteral("Edited"));
    Section other;
    other.setIdentifier(QStringLiteral("N5"));
    other.setTitle(QStringLiteral("Fresh"));
    const Destination fresh(Document::withIdentifier(QStringLiteral("P1")), other);

    harness.alerts->answers = {1};   // stay
    harness.controller->changeDestination(fresh);
    EXPECT_EQ(harness.controller->currentDestination()->section().identifier(), QStringLiteral("N1"));
    harness.alerts->answers = {2};   // discard
    harness.controller->changeDestination(fresh);
    EXPECT_EQ(harness.controller->currentDestination()->section().identifier(), QStringLiteral("N5"));
    EXPECT_EQ(harness.controller->state(), ShareViewController::State::unedited);
    EXPECT_EQ(harness.title->text, QStringLiteral("Fresh"));

    // A note the store does not hold yet is written whole by the first save.
    EXPECT_EQ(harness.controller->save(fresh.document()), ShareViewController::SaveOutcome::saved);
    harness.finish();
    EXPECT_EQ(harness.storedNote(QStringLiteral("N5"))->title(), QStringLiteral("Fresh"));
    EXPECT_EQ(harness.storedNote()->title(), QStringLiteral("Groceries"));
}

TEST(ShareViewControllerEdgeTests, TheMainApplicationIsToldWhichStoreChanged) {
    ShareHarness harness;
    QStringList received;
    auto &center = platform::DistributedNotificationCenter::defaultCenter();
    if (!center.isConnected())
        GTEST_SKIP() << "no session bus";
    const auto token = center.addObserver(ShareViewController::madeLocalChangeNotificationName(), std::nullopt,
                                          [&](const platform::Notification &notification) {
                                              received.append(notification.objectValue().toString());
                                          });
    harness.start({});
    harness.chooseSeededNote();
    harness.editTitle(QStringLiteral("Told"));
    harness.done();
    QElapsedTimer timer;
    timer.start();
    while (!received.contains(QStringLiteral("P1")) && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    center.removeObserver(token);
    // The bus is shared with the other test processes, whose harnesses save
    // their own stores, so announcements of other stores may arrive too; the
    // one this save made must name the project it wrote.
    EXPECT_TRUE(received.contains(QStringLiteral("P1"))) << received.join(u',').toStdString();
}

TEST(ShareViewControllerEdgeTests, DoneBeforeADestinationWasChosenCompletesWithoutSaving) {
    ShareHarness harness;
    harness.start({textItem(QStringLiteral("x"))});
    ASSERT_TRUE(harness.port->overlayShown);
    harness.done();
    EXPECT_EQ(harness.context->completions(), 1);
    EXPECT_TRUE(harness.alerts->shown.isEmpty());
    EXPECT_EQ(Preferences::boolValue(PreferenceKey(ShareViewController::exitedNormallyLastRunKey())), true);
}

// The program may end (the window closed) before the background start-up
// work has run: that work must not reach the controller's gone window.
TEST(ShareViewControllerEdgeTests, WorkQueuedAtStartDoesNothingAfterTheEnd) {
    ShareHarness harness;
    harness.settleAfterStart = false;
    harness.start({textItem(QStringLiteral("x"))});
    const std::weak_ptr<RecordingPort> port = harness.port;
    const qsizetype statusesBefore = harness.port->statuses.size();
    harness.controller->cancel();
    harness.finish();
    platform::DispatchQueue::main()->runUntil([] { return false; }, std::chrono::milliseconds(200));
    ASSERT_FALSE(port.expired());
    EXPECT_EQ(port.lock()->statuses.size(), statusesBefore) << "nothing decoded after the end";
}

/*
 * Gives the mirror tests a real library in a temporary folder, with the two parts that they must
 * control replaced: a database whose saves can be made to fail, and an event centre owned by the
 * fixture. The fixture's open builds and sets up the library, start sets it running, and close
 * takes it down so that open can be called again on the same data. Work in the service runs on
 * queues, so the helpers wait for completion handlers or for idle queues before they return. Log
 * capture and file helpers let tests look at the results from outside.
 */
#pragma once
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreUpdateInfo.h"
#include "LibraryManager/FileSystemObserver/FDFileSystemEventCenter.h"
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/Services/MirrorService/LibraryMirror.h"
#include "LibraryManager/Services/MirrorService/MirrorService.h"
#include "LibraryManager/Services/UIDatabase/SaveContext.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentQueries.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentWriting.h"
#include "Models/Document.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Values/AttributedString.h"
#include "Support/TestSupport.h"

namespace mirrortests {

using testsupport::s;

/// Collects what is logged (from `level` up) while it lives.
class CapturedLog {
public:
    // The former level is read before it is changed, so that the destructor can put it back.
    explicit CapturedLog(orvex::Logger::Level level = orvex::Logger::Level::info)
        : m_path(m_folder.filePath(QStringLiteral("log.txt"))), m_level(orvex::Log().level()) {
        orvex::Log().setLevel(level);
        orvex::Log().setLogFilePath(m_path);
    }
    // The log file is detached before the members, and with them the folder, are destroyed. The
    // path is cleared, not restored, so an inner capture would end an outer one: keep one alive at
    // a time.
    ~CapturedLog() {
        orvex::Log().setLogFilePath(std::nullopt);
        orvex::Log().setLevel(m_level);
    }
    // The file is read anew on each call, so later calls see later messages. A file that cannot be
    // opened counts as an empty log.
    [[nodiscard]] QString text() const {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Overlapping matches count separately: "aa" is found twice in "aaa".
    [[nodiscard]] int count(const QString &needle) const { return int(text().count(needle)); }

private:
    // Must stay the first member, since m_path is initialised from it.
    testsupport::ScratchFolder m_folder;
    QString m_path;
    orvex::Logger::Level m_level;
};

/// The library's UI database, whose saves fail while told to.
class FailingSaveDatabase : public ondrix::UIDatabase {
public:
    // The flag is shared with the fixture, which can switch failures on and off although the
    // library creates the database itself.
    FailingSaveDatabase(ondrix::LibraryManager &manager, std::shared_ptr<std::atomic<bool>> failing)
        : UIDatabase(manager), m_failing(std::move(failing)) {}
    // The flag is checked at each save, before the base class is called, so a failing save passes
    // nothing on. It is atomic because saves may run on another thread than the test.
    void save(const ondrix::SaveContext &with) override {
        if (m_failing->load())
            throw platform::Error(QStringLiteral("MirrorTests"), 1, QStringLiteral("The disk is full"));
        UIDatabase::save(with);
    }

private:
    std::shared_ptr<std::atomic<bool>> m_failing;
};

/// A library with a store manager, the IO manager, the UI database and the
/// mirror service (watching folders through its own event centre), set up.
class MirrorServiceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        open();
    }

    void TearDown() override { close(); }

    // The root lies in the scratch folder and stays the same, so opening again after close finds
    // what was saved before. The library is set up but not started; that is left to start.
    void open() {
        const QUrl root = QUrl::fromLocalFile(QDir(scratch.path()).filePath(QStringLiteral("Library")));
        QDir().mkpath(root.toLocalFile());
        ondrix::LibraryComponentRegistry registry = ondrix::LibraryComponentRegistry::standard();
        // Both factories capture the fixture and must be in place before the manager is created
        // from the registry.
        registry.setServiceFactory(ondrix::LibraryServiceType::mirrorService, [this](ondrix::LibraryManager &manager) {
            return std::make_shared<ondrix::MirrorService>(manager, eventCenter);
        });
        registry.setServiceFactory(ondrix::LibraryServiceType::uiDatabase, [this](ondrix::LibraryManager &manager) {
            return std::make_shared<FailingSaveDatabase>(manager, savesFail);
        });
        manager = ondrix::LibraryManager::create(
            ondrix::RootsConfiguration::custom(root, root),
            QList<ondrix::LibraryComponentType>{ondrix::LibraryComponentType::storeManager,
                                                ondrix::LibraryComponentType::ioManager},
            QList<ondrix::LibraryServiceType>{ondrix::LibraryServiceType::uiDatabase,
                                              ondrix::LibraryServiceType::mirrorService},
            registry);
        manager->setup();
        database = manager->uiDatabase();
        service = manager->mirrorService();
        ASSERT_TRUE(database && service);
    }

    void start(bool suspended = false) {
        manager->awake();
        manager->start(suspended);
    }

    // Can be called twice: without a manager it returns at once, so TearDown works after a test
    // that has closed the library itself.
    void close() {
        if (!manager)
            return;
        if (ondrix::isActive(manager->state()))
            manager->waitUntilFinished();
        // An exception from tearDown is swallowed so that the pointers below are still released.
        // The service and the database are let go before the manager that they were built with.
        try {
            manager->tearDown();
        } catch (const std::exception &) {
        }
        service.reset();
        database.reset();
        manager.reset();
    }

    /// Waits (serving the main queue) until the service's queues are idle.
    void drain() { service->waitUntilFinished(); }

    // Gives a path directly in the scratch folder, beside the library's root. Nothing is created,
    // and the name may equally be that of a file.
    [[nodiscard]] QString folder(const char *name) const { return QDir(scratch.path()).filePath(s(name)); }

    // Only builds the value; the service does not know the mirror until it is added.
    [[nodiscard]] std::shared_ptr<ondrix::LibraryMirror> mirror(const char *identifier, const char *folderName,
                                                                ondrix::IOComponentType type) const {
        return std::make_shared<ondrix::LibraryMirror>(s(identifier), s(folderName), QUrl::fromLocalFile(folder(folderName)),
                                                       type, std::nullopt);
    }

    // Makes one paragraph for each string, in the given order and with the default style. The
    // section belongs to no project until writeProject sets its store identifier.
    static ondrix::Section note(const QString &title, const QStringList &paragraphs) {
        ondrix::Section section;
        section.setTitle(title);
        QList<ondrix::Paragraph> list;
        for (const QString &text : paragraphs)
            list.append(ondrix::Paragraph::withText(platform::AttributedString(text), ondrix::ParagraphStyle()));
        section.setParagraphs(list);
        return section;
    }

    /// Writes the project with its notes (priorities in list order) and saves it.
    ondrix::Document writeProject(const QString &identifier, const QString &title, QList<ondrix::Section> notes) {
        ondrix::Document document = ondrix::Document::withIdentifier(identifier);
        document.setTitle(title);
        // Three notes get the priorities 0, 1 and 2. The list was taken by value, so the caller's
        // notes are not changed.
        for (qsizetype index = 0; index < notes.size(); ++index) {
            notes[index].setStoreIdentifier(identifier);
            notes[index].setPriority(float(index));
            notes[index].setParagraphs(notes[index].paragraphs());
        }
        document.setSections(notes);
        ondrix::update(*database, document);
        // While savesFail is set, this throws and the exception reaches the test.
        database->save(ondrix::SaveContext());
        return document;
    }

    // Reads the project with all its parts from the database, so edits to the result do not count
    // until they are written back. Empty when there is no such project.
    [[nodiscard]] std::optional<ondrix::Document> project(const QString &identifier) const {
        return ondrix::document(*database, identifier, ondrix::DocumentParts::all);
    }

    /// Hands the project's store change to the service and waits for its bookkeeping.
    platform::ErrorPointer processUpdate(const QString &identifier) {
        const ondrix::StoreUpdateInfo info(identifier, ondrix::StoreType::document, {}, {}, {}, ondrix::SourceTypes::all,
                                           std::nullopt);
        return awaitCompletion([&](ondrix::LibraryService::CompletionHandler handler) {
            service->processUpdate(std::make_shared<ondrix::Store>(identifier, ondrix::StoreType::document), info,
                                   std::move(handler));
        });
    }
    // Reports the deletion to the service alone; the database is left as it is.
    platform::ErrorPointer processDeletion(const QString &identifier) {
        return awaitCompletion([&](ondrix::LibraryService::CompletionHandler handler) {
            service->processDeletion(identifier, std::move(handler));
        });
    }
    // Turns a call with a completion handler into one that blocks. The main queue is served
    // meanwhile, so a handler or step dispatched there can run. If the handler does not come in
    // time, the expectation fails and null is returned, so a null result means success only when
    // that expectation held.
    static platform::ErrorPointer awaitCompletion(const std::function<void(ondrix::LibraryService::CompletionHandler)> &call) {
        // The outer optional tells "not completed yet" from "completed without an error", which is
        // a null pointer inside it.
        struct Outcome {
            std::mutex mutex;
            std::optional<platform::ErrorPointer> error;
        };
        // Shared with the handler, so one that runs after the wait was given up still writes to
        // live memory.
        auto outcome = std::make_shared<Outcome>();
        call([outcome](platform::ErrorPointer error) {
            const std::lock_guard lock(outcome->mutex);
            outcome->error = std::move(error);
        });
        EXPECT_TRUE(platform::DispatchQueue::main()->runUntil([&] {
            const std::lock_guard lock(outcome->mutex);
            return outcome->error.has_value();
        }));
        const std::lock_guard lock(outcome->mutex);
        return outcome->error.value_or(nullptr);
    }

    /// Scans the mirror now and waits for its re-imports.
    void scan(const std::shared_ptr<ondrix::LibraryMirror> &mirror) {
        // The scan runs on the service's own update queue. The first drain waits for it, and the
        // second gives work that the scan has queued a pass of its own.
        service->updateQueue()->async([this, mirror] { service->collectChanges(mirror); });
        drain();
        drain();
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // service, the database and the manager go before the event centre and the flag that they use.
    QTemporaryDir scratch;
    std::shared_ptr<std::atomic<bool>> savesFail = std::make_shared<std::atomic<bool>>(false);
    ondrix::FDFileSystemEventCenter eventCenter{std::chrono::milliseconds(50)};
    std::shared_ptr<ondrix::LibraryManager> manager;
    std::shared_ptr<ondrix::UIDatabase> database;
    std::shared_ptr<ondrix::MirrorService> service;
};

/// The whole content of a file, or none.
inline std::optional<QByteArray> fileContents(const QString &path) {
    // A missing or unreadable file gives no value, while an empty one gives an empty array;
    // callers can tell them apart.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

/// Rewrites a file the way editors save: a temporary file beside it, then a
/// rename over it.
inline bool saveLikeAnEditor(const QString &path, const QByteArray &content) {
    // For Plans.md this is .Plans.md.swp in the same folder. Staying in one folder keeps the
    // rename within one file system.
    const QString temporary = QFileInfo(path).dir().filePath(QStringLiteral(".") + QFileInfo(path).fileName() + QStringLiteral(".swp"));
    if (testsupport::writtenFile(temporary, content).isEmpty())
        return false;
    // The POSIX call replaces an existing file in one step, whereas QFile::rename refuses to
    // overwrite. The path then leads to a new file, not to the old one with new content.
    return ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0;
}

} // namespace mirrortests

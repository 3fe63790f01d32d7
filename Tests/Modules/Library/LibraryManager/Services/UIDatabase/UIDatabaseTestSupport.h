#pragma once
#include <QTemporaryDir>
#include <memory>
#include "LibraryManager/LibraryComponentRegistry.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/RootsConfiguration.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "Models/Tag.h"
#include "Support/TestSupport.h"

namespace uidatabasetests {

/// A library with only the UI database, in a scratch folder, set up
/// (the database is then `setUp`; tests move it further themselves).
class UIDatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        const QUrl root = QUrl::fromLocalFile(scratch.path());
        manager = ondrix::LibraryManager::create(ondrix::RootsConfiguration::custom(root, root),
                                                 QList<ondrix::LibraryComponentType>{ondrix::LibraryComponentType::storeManager},
                                                 QList<ondrix::LibraryServiceType>{ondrix::LibraryServiceType::uiDatabase},
                                                 ondrix::LibraryComponentRegistry::standard());
        manager->setup();   // makes and sets up the database
        database = manager->uiDatabase();
        ASSERT_TRUE(database);
    }

    // A library is torn down before it goes: store work still queued
    // would otherwise reach for the manager after it is gone. Some tests
    // leave an edit that cannot be stored on purpose; its failed last save
    // is not what they check.
    void TearDown() override {
        if (!manager)
            return;
        manager->waitUntilFinished();
        try {
            manager->tearDown();
        } catch (const std::exception &) {
        }
    }

    static QString s(const char *text) { return QString::fromUtf8(text); }

    static ondrix::Section note(const QString &identifier, const QString &store, const QString &title = {}) {
        ondrix::Section section;
        section.setIdentifier(identifier);
        section.setStoreIdentifier(store);
        section.setTitle(title);
        return section;
    }

    static ondrix::Paragraph paragraph(const QString &identifier, const ondrix::Section &section, float priority) {
        ondrix::Paragraph result = ondrix::Paragraph::withIdentifier(identifier, section, priority);
        return result;
    }

    static ondrix::Tag tag(const QString &identifier, const ondrix::Paragraph &paragraph, const QString &name) {
        ondrix::Tag result;
        result.setIdentifier(identifier);
        result.setName(name);
        result.setStoreIdentifier(paragraph.storeIdentifier());
        result.setSectionIdentifier(paragraph.sectionIdentifier());
        result.setParentIdentifier(paragraph.identifier());
        return result;
    }

    QTemporaryDir scratch;
    std::shared_ptr<ondrix::LibraryManager> manager;
    std::shared_ptr<ondrix::UIDatabase> database;
};

} // namespace uidatabasetests

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include "LibraryManager/LibraryDirectory.h"
#include "LibraryManager/LibraryManager.h"
#include "OndrixMacEditor/TextEditor/MacFileAttachment.h"
#include "OndrixMacEditor/TextEditor/MacSectionStyleSheet.h"
#include "OrvexFoundation/Caching/Cache.h"
#include "Platform/Images/Image.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/TextStyles/TextAttachment.h"
#include "TextTransformation/Attachments/PlatformImageCache.h"
#include "Models/Attachment.h"
#include "Sources/Host/ShareCommandLine.h"
#include "LibraryManager/Extension.h"
#include "NSItemProvider/DecodedImage.h"
#include "NSItemProvider/DecodedURL.h"
#include "NSItemProvider/SharedItemRules.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineStyle.h"
#include "Models/ParagraphStyle.h"
#include "Platform/Defaults/UserDefaults.h"
#include "ShareHarness.h"

using namespace ondrix;
using namespace sharetests;
using Kind = SharedItemsStatus::Kind;

namespace {

QStringList alteredStores() {
    const QVariant value = platform::UserDefaults(Preferences::sharedSuiteName())
                               .object(Extension::alteredStoresKey(QStringLiteral("OndrixShareExtension")).key());
    return value.toStringList();
}

QStringList recentIdentifiers() {
    QStringList identifiers;
    const QVariant value = platform::UserDefaults(Preferences::sharedSuiteName())
                               .object(ShareViewController::recentlyEditedSectionsKey());
    for (const QVariant &entry : value.toList())
        identifiers.append(entry.toMap().value(QStringLiteral("identifier")).toString());
    return identifiers;
}

std::optional<bool> exitedNormally() {
    return Preferences::boolValue(PreferenceKey(ShareViewController::exitedNormallyLastRunKey()));
}

} // namespace

TEST(ShareViewControllerTests, FirstRunShowsTheOverlayAndBindsNoNote) {
    ShareHarness harness;
    harness.start({textItem(QStringLiteral("Hello"))});
    EXPECT_TRUE(harness.port->overlayShown);
    EXPECT_FALSE(harness.controller->currentDestination().has_value());
    EXPECT_EQ(harness.controller->state(), ShareViewController::State::unedited);
    EXPECT_FALSE(harness.port->doneEnabled);
    EXPECT_FALSE(exitedNormally().has_value()) << "the crash guard is removed at every start";
}

TEST(ShareViewControllerTests, FooterTellsWhatWasShared) {
    const struct {
        const char *name;
        QList<platform::ExtensionItem> items;
        Kind kind;
        qsizetype decoded;
    } cases[] = {
        {"plain text", {textItem(QStringLiteral("Hello"))}, Kind::text, 1},
        {"nothing at all", {}, Kind::noItems, 0},
        {"an item without text or attachments", {platform::ExtensionItem()}, Kind::noItems, 0},
        {"a link", {itemWith({linkProvider(QStringLiteral("https://example.org/page"))})}, Kind::link, 1},
        {"text and a link", {textItem(QStringLiteral("a")), itemWith({linkProvider(QStringLiteral("https://example.org"))})},
         Kind::file, 2},
    };
    for (const auto &c : cases) {
        ShareHarness harness;
        harness.start(c.items);
        EXPECT_EQ(harness.port->lastStatus().kind, c.kind) << c.name;
        EXPECT_EQ(harness.controller->decodedItems().size(), c.decoded) << c.name;
        EXPECT_EQ(harness.controller->activeDecodingSessions(), 0) << c.name;
    }
}

TEST(ShareViewControllerTests, ALinkWithItsPreviewPictureKeepsOnlyTheLink) {
    const DecodedNSItemPtr picture = std::make_shared<DecodedImage>(std::nullopt, platform::Image::filled(4, 4, 0x336699));
    const DecodedNSItemPtr web = std::make_shared<DecodedURL>(QUrl(QStringLiteral("https://example.org")), std::nullopt);
    const DecodedNSItemPtr file = std::make_shared<DecodedURL>(QUrl(QStringLiteral("file:///tmp/a.txt")), std::nullopt);
    EXPECT_EQ(SharedItemRules::filteredAttachments({picture, web}), QList<DecodedNSItemPtr>({web}));
    EXPECT_EQ(SharedItemRules::filteredAttachments({web, picture}), QList<DecodedNSItemPtr>({web}));
    EXPECT_EQ(SharedItemRules::filteredAttachments({picture, file}), QList<DecodedNSItemPtr>({picture, file}));
    EXPECT_EQ(SharedItemRules::filteredAttachments({picture, web, web}), QList<DecodedNSItemPtr>({picture, web, web}));
    EXPECT_EQ(SharedItemRules::filteredAttachments({web}), QList<DecodedNSItemPtr>({web}));
}

TEST(ShareViewControllerTests, ASingleLinkGetsItsPageTitle) {
    ShareHarness harness;
    harness.start({itemWith({linkProvider(QStringLiteral("https://example.org/story"))})});
    ASSERT_EQ(harness.links->requested, QList<QUrl>({QUrl(QStringLiteral("https://example.org/story"))}));
    ASSERT_TRUE(harness.links->pending);
    harness.links->pending(QStringLiteral("A Story"), QString());
    ASSERT_EQ(harness.controller->decodedItems().size(), 1);
    EXPECT_EQ(harness.controller->decodedItems().first().contentText()->string(), QStringLiteral("A Story"));
    EXPECT_EQ(harness.port->lastStatus().kind, Kind::link);

    harness.controller->cancel();
    EXPECT_GE(harness.links->cancels, 1) << "finishing the request stops a running fetch";
}

TEST(ShareViewControllerTests, AMapLocationKeepsItsTextAndTheMapLinkOnly) {
    ShareHarness harness;
    platform::ExtensionItem item = textItem(QStringLiteral("Cafe Central"));
    auto note = platform::ItemProvider::create();
    note->registerString(QStringLiteral("public.plain-text"), QStringLiteral("Opening hours 8-18"));
    item.setAttachments({linkProvider(QStringLiteral("https://maps.apple.com/?q=cafe")), note});
    harness.start({item});
    ASSERT_EQ(harness.controller->decodedItems().size(), 1);
    const DecodedItem &decoded = harness.controller->decodedItems().first();
    ASSERT_EQ(decoded.attachments().size(), 1);
    EXPECT_EQ(itemAs<DecodedURL>(decoded.attachments().first())->url().host(), QStringLiteral("maps.apple.com"));
    EXPECT_TRUE(harness.links->requested.isEmpty()) << "an item with text fetches no title";
}

// A decoder still running must hold Insert back: the second Insert acts as
// Done, so anything decoded afterwards would never reach the note.
TEST(ShareViewControllerTests, InsertWaitsForEveryDecoder) {
    ShareHarness harness;
    std::mutex mutex;
    platform::ItemProvider::ItemCompletion parked;
    auto slow = platform::ItemProvider::create();
    slow->registerItem(QStringLiteral("public.plain-text"), [&](platform::ItemProvider::ItemCompletion completion) {
        const std::lock_guard lock(mutex);
        parked = std::move(completion);
    });
    harness.start({itemWith({slow}), textItem(QStringLiteral("quick"))});
    platform::DispatchQueue::main()->runUntil([&] {
        const std::lock_guard lock(mutex);
        return bool(parked);
    });
    harness.chooseSeededNote();
    EXPECT_EQ(harness.controller->activeDecodingSessions(), 1);
    EXPECT_FALSE(harness.controller->canInsertSharedItems());
    EXPECT_FALSE(harness.port->insertEnabled);
    harness.controller->insertSharedItems();
    EXPECT_FALSE(harness.controller->hasInsertedContent());
    EXPECT_FALSE(harness.bodyText().contains(QStringLiteral("quick")));

    {
        const std::lock_guard lock(mutex);
        parked(QStringLiteral("slow"), nullptr);
    }
    harness.settle();
    ASSERT_TRUE(harness.controller->canInsertSharedItems());
    EXPECT_TRUE(harness.port->insertEnabled);
    harness.controller->insertSharedItems();
    EXPECT_TRUE(harness.controller->hasInsertedContent());
    EXPECT_TRUE(harness.bodyText().endsWith(QStringLiteral("slow\nquick"))) << harness.bodyText().toStdString();
}

TEST(ShareViewControllerTests, InsertSeparatesTheContentFromTheTextBeforeIt) {
    const struct {
        const char *name;
        qsizetype location;
        qsizetype length;
        bool focused;
        const char *expected;
    } cases[] = {
        {"mid-word starts a new paragraph", 5, 0, true, "First\nSHARED line\nSecond line"},
        {"after a space nothing is added", 6, 0, true, "First SHAREDline\nSecond line"},
        {"after a newline nothing is added", 11, 0, true, "First line\nSHAREDSecond line"},
        {"at the very start nothing is added", 0, 0, true, "SHAREDFirst line\nSecond line"},
        {"a selection is replaced", 0, 5, true, "SHARED line\nSecond line"},
        {"unfocused goes to the end", 3, 0, false, "First line\nSecond line\nSHARED"},
    };
    for (const auto &c : cases) {
        ShareHarness harness;
        harness.start({textItem(QStringLiteral("SHARED"))});
        harness.chooseSeededNote();
        harness.body->setIsFirstResponder(c.focused);
        harness.body->setSelectedRange(platform::Range(c.location, c.length));
        harness.controller->insertSharedItems();
        platform::DispatchQueue::main()->runUntilIdle();
        EXPECT_EQ(harness.bodyText(), QString::fromUtf8(c.expected)) << c.name;
        EXPECT_EQ(harness.port->lastStatus().kind, Kind::hidden) << c.name;
    }
}

TEST(ShareViewControllerTests, InsertAtTheEndLeavesTheCaretAtTheNewEnd) {
    ShareHarness harness;
    harness.start({textItem(QStringLiteral("one")), textItem(QStringLiteral("two")), textItem(QStringLiteral("three"))});
    harness.chooseSeededNote();
    harness.port->moveInsertionPointToEndOfBody();
    harness.controller->insertSharedItems();
    EXPECT_EQ(harness.bodyText(), QStringLiteral("First line\nSecond line\none\ntwo\nthree"));
    EXPECT_EQ(harness.body->selectedRange(), platform::Range(harness.bodyText().size(), 0));

    // The second Insert finishes the request like Done.
    harness.controller->insertSharedItems();
    harness.waitForSave();
    EXPECT_EQ(harness.context->completions(), 1);
}

TEST(ShareViewControllerTests, DoneWithoutChangesWritesNothingAndCompletes) {
    ShareHarness harness;
    harness.start({textItem(QStringLiteral("x"))});
    harness.chooseSeededNote();
    EXPECT_EQ(harness.controller->save(harness.controller->currentDestination()->document()),
              ShareViewController::SaveOutcome::unchanged);
    harness.done();
    EXPECT_EQ(harness.context->completions(), 1);
    EXPECT_EQ(harness.context->returnedItemCount(), 0);
    EXPECT_TRUE(alteredStores().isEmpty());
    EXPECT_TRUE(recentIdentifiers().isEmpty());
    EXPECT_EQ(exitedNormally(), true);
}

TEST(ShareViewControllerTests, TitleOnlyChangeWritesTheNoteButNoParagraph) {
    ShareHarness harness;
    harness.start({textItem(QStringLiteral("x"))});
    harness.chooseSeededNote();
    harness.editTitle(QStringLiteral("Shopping"));
    EXPECT_EQ(harness.controller->state(), ShareViewController::State::dirty);
    EXPECT_EQ(harness.controller->save(harness.controller->currentDestination()->document()),
              ShareViewController::SaveOutcome::saved);
    EXPECT_EQ(harness.controller->state(), ShareViewController::State::saved);
    EXPECT_EQ(harness.port->doneButton, ShareViewPort::DoneButton::done);
    harness.finish();
    const std::optional<Section> stored = harness.storedNote();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title(), QStringLiteral("Shopping"));
    EXPECT_TRUE(stored->editedDate().has_value());
    EXPECT_EQ(stored->paragraphs().size(), 2);
}

// The whole road: insert, type, format, Done; the store, the hand-over list,
// the recent notes and the crash guard show it; the main application takes
// the change over; the next start reopens the note.
TEST(ShareViewControllerTests, WholeRoadFromShareToHandOver) {
    ShareHarness harness;
    harness.start({textItem(QStringLiteral("Shared words"))});
    harness.chooseSeededNote();
    EXPECT_FALSE(harness.port->overlayShown);
    harness.port->moveInsertionPointToEndOfBody();
    harness.controller->insertSharedItems();
    harness.body->insertText(QStringLiteral(" typed"));
    harness.body->runMainQueue();
    harness.body->setSelectedRange(platform::Range(0, 5));
    ASSERT_TRUE(harness.controller->performKeyEquivalent(Qt::NoModifier, QString()) == false);
    harness.done();
    EXPECT_EQ(harness.context->completions(), 1);
    EXPECT_TRUE(harness.alerts->shown.isEmpty());
    EXPECT_EQ(alteredStores(), QStringList({QStringLiteral("P1")}));
    EXPECT_EQ(recentIdentifiers(), QStringList({QStringLiteral("N1")}));
    EXPECT_EQ(exitedNormally(), true);
    harness.finish();

    const std::optional<Section> stored = harness.storedNote();
    ASSERT_TRUE(stored);
    QStringList texts;
    for (const Paragraph &each : stored->paragraphs())
        texts.append(each.contentText().string());
    EXPECT_EQ(texts.join(u'|'), QStringLiteral("First line|Second line|Shared words typed"));

    // The main application's side takes the hand-over and empties the list.
    harness.withApplicationLibrary([](StoreManager &, LibraryManager &manager) { manager.checkForLocalChanges(); });
    EXPECT_TRUE(alteredStores().isEmpty());

    // The next share reopens the note without the overlay.
    harness.start({textItem(QStringLiteral("again"))});
    ASSERT_TRUE(harness.controller->currentDestination().has_value());
    EXPECT_EQ(harness.controller->currentDestination()->section().identifier(), QStringLiteral("N1"));
    EXPECT_FALSE(harness.port->overlayShown);
    EXPECT_EQ(harness.title->text, QStringLiteral("Groceries"));
}

TEST(ShareViewControllerTests, ARunThatDidNotEndProperlyReopensNothing) {
    ShareHarness harness;
    harness.start({textItem(QStringLiteral("x"))});
    harness.chooseSeededNote();
    harness.finish();   // no Done, no Cancel: as if the process had died
    harness.start({textItem(QStringLiteral("y"))});
    EXPECT_FALSE(harness.controller->currentDestination().has_value());
    EXPECT_TRUE(harness.port->overlayShown);
}

TEST(ShareViewControllerTests, CancelWhileDirtyAsksNothingAndStillReopensNextTime) {
    ShareHarness harness;
    harness.start({textItem(QStringLiteral("x"))});
    harness.chooseSeededNote();
    harness.body->setIsFirstResponder(true);
    harness.body->setSelectedRange(platform::Range(0, 0));
    harness.body->insertText(QStringLiteral("Z"));
    EXPECT_EQ(harness.controller->state(), ShareViewController::State::dirty);
    harness.controller->cancel();
    EXPECT_EQ(harness.context->completions(), 1);
    harness.finish();
    EXPECT_EQ(harness.storedNote()->paragraphs().first().contentText().string(), QStringLiteral("First line"));
    harness.start({});
    EXPECT_TRUE(harness.controller->currentDestination().has_value());
}

// A save that cannot write is not a success: the user is told, the edits
// stay, and the request stays open.
TEST(ShareViewControllerTests, AFailedSaveKeepsTheRequestOpen) {
    ShareHarness harness;
    harness.start({textItem(QStringLiteral("x"))});
    harness.chooseSeededNote();
    harness.editTitle(QStringLiteral("Renamed"));
    const std::shared_ptr<LibraryManager> library = sharedLibraryManager();
    setSharedLibraryManager(nullptr);   // the store can no longer be opened
    harness.alerts->answers = {0};
    harness.done();
    EXPECT_EQ(harness.alerts->shown.size(), 1);
    EXPECT_EQ(harness.context->completions(), 0);
    EXPECT_EQ(harness.controller->state(), ShareViewController::State::dirty);
    EXPECT_FALSE(exitedNormally().has_value());

    setSharedLibraryManager(library);   // the user tries again
    harness.done();
    EXPECT_EQ(harness.context->completions(), 1);
    EXPECT_EQ(alteredStores(), QStringList({QStringLiteral("P1")}));
}

TEST(ShareViewControllerTests, AskToSaveFollowsTheThreeButtons) {
    const struct {
        const char *name;
        int answer;
        bool continued;
        const char *storedTitle;
    } cases[] = {{"save", 0, true, "Renamed"}, {"stay", 1, false, "Groceries"}, {"discard", 2, true, "Groceries"}};
    for (const auto &c : cases) {
        ShareHarness harness;
        harness.start({textItem(QStringLiteral("x"))});
        harness.chooseSeededNote();
        harness.editTitle(QStringLiteral("Renamed"));
        harness.alerts->answers = {c.answer};
        bool continued = false;
        harness.controller->askToSaveEdits([&] { continued = true; });
        harness.waitForSave();
        EXPECT_EQ(continued, c.continued) << c.name;
        EXPECT_EQ(harness.controller->state(),
                  c.continued ? ShareViewController::State::saved : ShareViewController::State::dirty)
            << c.name;
        harness.finish();
        EXPECT_EQ(harness.storedNote()->title(), QString::fromUtf8(c.storedTitle)) << c.name;
    }
}

TEST(ShareViewControllerTests, ALibraryThatCannotStartEndsTheRequestWithAnAlert) {
    ShareHarness harness;
    QDir().mkpath(harness.releasePath() + QStringLiteral("/Extensions"));
    QFile blocker(harness.extensionPath());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));   // a file where the library folder belongs
    blocker.close();
    harness.alertAnswersAtStart = {0};
    harness.start({textItem(QStringLiteral("x"))});
    platform::DispatchQueue::main()->runUntil([&] { return harness.context->completions() > 0; });
    EXPECT_EQ(harness.context->completions(), 1);
    EXPECT_EQ(sharedLibraryManager(), nullptr);
    EXPECT_EQ(harness.alerts->shown.size(), 1);
    EXPECT_EQ(harness.port->lastStatus().kind, Kind::noItems);
}

TEST(ShareViewControllerTests, RecentNotesKeepFifteenUniqueEntriesNewestFirst) {
    ShareHarness harness;
    for (int index = 1; index <= 16; ++index) {
        Section note;
        note.setIdentifier(QStringLiteral("N%1").arg(index));
        ShareViewController::addToRecentlyEditedSections(note);
    }
    QStringList identifiers = recentIdentifiers();
    EXPECT_EQ(identifiers.size(), 15);
    EXPECT_EQ(identifiers.first(), QStringLiteral("N16"));
    EXPECT_FALSE(identifiers.contains(QStringLiteral("N1")));

    Section again;
    again.setIdentifier(QStringLiteral("N5"));
    ShareViewController::addToRecentlyEditedSections(again);
    identifiers = recentIdentifiers();
    EXPECT_EQ(identifiers.size(), 15);
    EXPECT_EQ(identifiers.first(), QStringLiteral("N5"));
    EXPECT_EQ(identifiers.count(QStringLiteral("N5")), 1);
}

// A share from a manifest as another program would send it: text, a web
// link with its preview picture, a file and a picture. After Insert and Done
// the store holds the attachment records and their files.
TEST(ShareViewControllerTests, ManifestItemsEndAsNoteTextAttachmentsAndBlobs) {
    ShareHarness harness;
    QFile file(harness.m_folder.filePath(QStringLiteral("report.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("quarterly numbers");
    file.close();
    QFile picture(harness.m_folder.filePath(QStringLiteral("photo.png")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write(platform::Image::filled(8, 6, 0x55aa33).encoded("PNG").value_or(QByteArray()));
    picture.close();
    // A browser sends the page's preview picture as image data.
    const QByteArray preview = platform::Image::filled(4, 4, 0x123456).encoded("PNG").value_or(QByteArray()).toBase64();
    const QByteArray manifest = R"({"items": [
        {"contentText": "Look at this"},
        {"attachments": [{"representations": [{"type": "public.url", "url": "https://example.org/a"}]},
                         {"representations": [{"type": "public.png", "base64": ")" + preview + R"("}]}]},
        {"attachments": [{"file": "report.txt", "type": "public.data"}]},
        {"attachments": [{"image": "photo.png"}]}
    ]})";
    const ShareCommandLine::Result parsed = ShareCommandLine::parseManifest(manifest, harness.m_folder.path());
    ASSERT_TRUE(std::holds_alternative<QList<platform::ExtensionItem>>(parsed));
    harness.start(std::get<QList<platform::ExtensionItem>>(parsed));
    ASSERT_EQ(harness.controller->decodedItems().size(), 4);
    EXPECT_EQ(harness.controller->decodedItems().at(1).attachments().size(), 1) << "the preview picture is dropped";
    EXPECT_EQ(harness.port->lastStatus().kind, Kind::file);
    EXPECT_EQ(harness.port->overlayCount, 4);

    harness.chooseSeededNote();
    harness.port->moveInsertionPointToEndOfBody();
    harness.insert();
    EXPECT_TRUE(harness.bodyText().contains(QStringLiteral("Look at this")));
    EXPECT_EQ(harness.bodyText().count(QChar(0xFFFC)), 2) << "the file and the picture are attachments";
    harness.done();
    ASSERT_EQ(harness.context->completions(), 1);
    harness.finish();

    harness.withApplicationLibrary([](StoreManager &stores) {
        const auto store = stores.store(QStringLiteral("P1"), false);
        const QHash<QString, Attachment> attachments = store->fetchAttachments([](const QVariantMap &) { return true; });
        EXPECT_EQ(attachments.size(), 2);
        for (const Attachment &attachment : attachments) {
            EXPECT_EQ(attachment.sectionIdentifier(), QStringLiteral("N1"));
            const std::optional<QUrl> blob = stores.blobURL(attachment);
            ASSERT_TRUE(blob.has_value());
            EXPECT_TRUE(QFileInfo::exists(blob->toLocalFile())) << blob->toLocalFile().toStdString();
        }
        store->tearDownNow();
    });
}

TEST(ShareViewControllerTests, SharedPicturesGoThroughTheLibrarysAttachmentCache) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Hill.png"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(platform::Image::filled(300, 150, 0x1E6EDC).pngData().value_or(QByteArray()));
    }
    ShareHarness harness;
    harness.start({itemWith({platform::ItemProvider::withContentsOf(QUrl::fromLocalFile(path))})});
    const auto sheet = std::dynamic_pointer_cast<MacSectionStyleSheet>(harness.controller->textViewController()->sectionStyleSheet());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->imageCache());
    ASSERT_TRUE(std::dynamic_pointer_cast<PlatformImageCache>(sheet->attachmentImageCache()));
    harness.chooseSeededNote();
    harness.insert();
    platform::DispatchQueue::main()->runUntilIdle();
    const auto text = harness.body->getTextStorage();
    std::shared_ptr<MacFileAttachment> picture;
    for (qsizetype index = 0; index < text->length() && !picture; ++index)
        picture = std::dynamic_pointer_cast<MacFileAttachment>(
            platform::textAttachment(text->attribute(platform::TextAttributeName::attachment, index)));
    ASSERT_TRUE(picture) << "the shared picture is a card the editor draws";
    EXPECT_EQ(picture->imageCache(), sheet->attachmentImageCache());
    ASSERT_TRUE(picture->image(QSizeF(200, 100)));
    const QDir cached(sharedLibraryManager()->directoryURL(LibraryDirectory::cachedAttachments).toLocalFile());
    EXPECT_FALSE(cached.entryList(QDir::Files).isEmpty()) << "kept in the library's folder";
}

// A shared web page goes in as the paragraphs it reads as: its heading and
// list items keep their styles, its emphasis and links stay on their words.
TEST(ShareViewControllerTests, SharedWebPageKeepsHeadingsListsAndLinks) {
    auto page = platform::ItemProvider::create();
    page->registerString(QStringLiteral("public.html"),
                         QStringLiteral("<html><body><h1>Trip plan</h1><p>Pack <b>light</b> and read "
                                        "<a href=\"https://example.org/guide\">the guide</a>.</p>"
                                        "<ul><li>Tickets</li><li>Passport</li></ul></body></html>"));
    page->registerString(QStringLiteral("public.utf8-plain-text"), QStringLiteral("<html>source</html>"));
    ShareHarness harness;
    harness.start({itemWith({page})});
    harness.chooseSeededNote();
    harness.port->moveInsertionPointToEndOfBody();
    harness.controller->insertSharedItems();
    harness.done();
    harness.finish();

    const std::optional<Section> stored = harness.storedNote();
    ASSERT_TRUE(stored);
    QStringList texts;
    QList<ParagraphStyle::Case> styles;
    for (const Paragraph &each : stored->paragraphs()) {
        texts.append(each.contentText().string());
        styles.append(each.paragraphStyle().styleCase());
    }
    EXPECT_EQ(texts.join(u'|'),
              QStringLiteral("First line|Second line|Trip plan|Pack light and read the guide.|Tickets|Passport"));
    using Case = ParagraphStyle::Case;
    EXPECT_EQ(styles.mid(2), QList<Case>({Case::heading, Case::body, Case::list, Case::list}));

    const platform::AttributedString body = stored->paragraphs().at(3).contentText();
    EXPECT_TRUE(body.attribute(rawValue(InlineStyle::bold), body.string().indexOf(QStringLiteral("light"))).toBool());
    const QString linkKey = rawValue(InlineMetadata::AttributeKey::link);
    const std::optional<InlineMetadata> link = InlineMetadata::withStringAttributeValue(
        orvex::StringAttribute(linkKey, body.attribute(linkKey, body.string().indexOf(QStringLiteral("the guide")))));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->linkPayload(), QStringLiteral("https://example.org/guide"));
}

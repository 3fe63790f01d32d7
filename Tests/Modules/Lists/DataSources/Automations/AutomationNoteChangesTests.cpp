/*
 * Checks how a list of automation changes is applied to a note, in list order and in place,
 * against a real library. Titles and texts first have their text commands expanded, texts become
 * paragraphs, attachments become blobs in the note's store plus a paragraph that shows them, and
 * the rest sets flags, type and days. The fixture creates store "P" before the note that belongs
 * to it, and tests read the result from the section or, for attachments, from the blob file. A
 * note without a store or a stack without a database makes apply throw before it changes anything.
 */
#include "DataSources/Automations/AutomationNoteChanges.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include "DataSources/Automations/DataSourceStackError.h"
#include "FakeDataSourceStack.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/Preferences/Preferences.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineMetadataText.h"
#include "Models/ParagraphStyle.h"
#include "Modules/Library/LibraryManager/Services/UIDatabase/UIDatabaseQueryTestSupport.h"
#include "OrvexFoundation/Dates/DatesTestSupport.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "TextTransformation/Actions/TextCommand.h"

using namespace ondrix;
using automationtests::FakeDataSourceStack;
using Update = Automation::SectionUpdate;
using Changes = QList<Update::Change>;

namespace {

/// A note "N" of project "P" with three paragraphs, in a real library.
class AutomationNoteChangesTests : public uidatabasetests::UIDatabaseQueryFixture {
protected:
    // The base fixture comes first because it provides the database and the manager used here.
    // Store "P" has to exist before attachments can be written into it.
    void SetUp() override {
        UIDatabaseQueryFixture::SetUp();
        ASSERT_TRUE(database->store(s("P"), true));
        stack = std::make_shared<FakeDataSourceStack>(manager);
        section = noteWithParagraphs(s("N"), s("P"), 0, 3);
    }
    void TearDown() override {
        // Drops the preference for the default date format, so that a value set during one test
        // cannot change how dates are written in the next.
        Preferences::remove(PreferenceKey(TextCommand::defaultDateFormat(), true));
        // The recorded sources can include the stack itself, and such a shared pointer would keep
        // it alive after the reset. The list is emptied first so that the stack is gone before the
        // base fixture takes the library down.
        stack->sources.clear();
        stack.reset();
        UIDatabaseQueryFixture::TearDown();
    }

    // Lists paragraphs in order, those marked deleted included, which is why the tests skip the
    // fixture's three with mid(3) even after a replacement.
    static QStringList texts(const Section &of) {
        QStringList result;
        for (const Paragraph &paragraph : of.paragraphs())
            result.append(paragraph.contentText().string());
        return result;
    }
    // Looks only at the first character, so the paragraph passed in must start with its
    // attachment.
    static InlineMetadata::AttachmentInfo attachmentOf(const Paragraph &paragraph) {
        const auto metadata = inlineMetadata(paragraph.contentText(), InlineMetadata::AttributeKey::attachment, 0);
        EXPECT_TRUE(metadata && metadata->attachmentPayload());
        return *metadata->attachmentPayload();
    }
    // Changes the fixture's own section. The call inside needs the namespace because this member
    // hides the free function of the same name, and tests with another section or stack call that
    // one directly.
    void apply(const Changes &changes, bool replaceText = false) {
        ondrix::apply(*stack, changes, section, replaceText, nullptr);
    }

    // Pinning the clock lets the tests compare the edit date exactly and expect fixed output from
    // date commands.
    datestest::PinnedWorld world{datestest::utc(2026, 6, 10, 10), "Europe/Berlin", "en_US"};
    std::shared_ptr<FakeDataSourceStack> stack;
    Section section;
};

// Encodes a real picture, since the attachment test expects an image to be displayable at full
// size and plain bytes not to be.
QByteArray pngBytes() {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

TEST_F(AutomationNoteChangesTests, AnEmptyListStillStampsTheEditDate) {
    apply({});
    EXPECT_EQ(section.editedDate(), platform::Date::now());
    EXPECT_EQ(section.paragraphs().size(), 3);
}

TEST_F(AutomationNoteChangesTests, TextIsAddedAfterTheParagraphsOrReplacesThemByMarkingThemDeleted) {
    // The appending half works on a copy, so the replacing half below still starts from the three
    // original paragraphs.
    Section appended = section;
    ondrix::apply(*stack, {Update::Text{s("one\ntwo")}}, appended, false, nullptr);
    EXPECT_EQ(texts(appended).mid(3), (QStringList{s("one"), s("two")}));
    QList<float> priorities;
    for (const Paragraph &paragraph : appended.paragraphs()) {
        priorities.append(paragraph.priority());
        EXPECT_FALSE(paragraph.markedDeleted());
        EXPECT_EQ(paragraph.sectionIdentifier(), s("N"));
        EXPECT_EQ(paragraph.storeIdentifier(), s("P"));
    }
    // The new paragraphs carry on the numbering: the fixture's three have 0 to 2, the two added
    // lines get 3 and 4.
    EXPECT_EQ(priorities, (QList<float>{0, 1, 2, 3, 4}));

    // Each text of a replacing list marks everything before it, the
    // paragraphs of an earlier text of the same list included.
    ondrix::apply(*stack, {Update::Text{s("first")}, Update::Text{s("second")}}, section, true, nullptr);
    QList<bool> marked;
    for (const Paragraph &paragraph : section.paragraphs())
        marked.append(paragraph.markedDeleted());
    EXPECT_EQ(texts(section).mid(3), (QStringList{s("first"), s("second")}));
    // Nothing is removed from the list. The three originals and "first" are marked, and only
    // "second", added last, stays live.
    EXPECT_EQ(marked, (QList<bool>{true, true, true, true, false}));
}

TEST_F(AutomationNoteChangesTests, TextCommandsAreCarriedOutAndOtherActionsStayAsWritten) {
    // Each date command uses its own format, and the unrelated action keeps its backslash and name
    // unchanged.
    EXPECT_EQ(expandTextCommands(s("on \\date(yyyy-MM-dd) and \\date(dd.MM.) \\clipboard")),
              s("on 2026-06-10 and 10.06. \\clipboard"));
    EXPECT_EQ(expandTextCommands(s("nothing to do")), s("nothing to do"));
    platform::MutableAttributedString styled(s("at \\date(yyyy)!"));
    // The range covers exactly the command: "at " takes positions 0 to 2, and the command is 11
    // characters long, which leaves the exclamation mark at 14 unstyled.
    styled.addAttribute(s("bold"), true, platform::Range(3, 11));
    const platform::AttributedString expanded = expandTextCommandsInAttributedString(styled);
    EXPECT_EQ(expanded.string(), s("at 2026!"));
    EXPECT_EQ(expanded.attributes(3).value(s("bold")), QVariant(true)) << "the output keeps the command's attributes";
    // The 11 characters have shrunk to the 4 of "2026" at positions 3 to 6, so the exclamation
    // mark is now at 7. Its missing attribute shows that the ranges moved along with the text.
    EXPECT_FALSE(expanded.attributes(7).contains(s("bold")));

    // The same expansion has to happen inside apply, for titles as well as for texts.
    apply({Update::Title{s("Log \\date(yyyy)")}, Update::Text{s("\\date(MM)")}});
    EXPECT_EQ(section.title(), s("Log 2026"));
    EXPECT_EQ(texts(section).last(), s("06"));
}

TEST_F(AutomationNoteChangesTests, MarkdownBecomesStyledParagraphsButRichTextIsTakenAsItIs) {
    apply({Update::Title{s("Kept")}, Update::Text{s("# Heading\n- item")}});
    EXPECT_EQ(section.title(), s("Kept")) << "a leading heading is no title";
    EXPECT_EQ(texts(section).mid(3), (QStringList{s("Heading"), s("item")}));
    // The Markdown signs are gone from the text, so the paragraph style is what still tells
    // heading and item apart.
    EXPECT_NE(section.paragraphs()[3].paragraphStyle(), section.paragraphs()[4].paragraphStyle());

    Section rich = noteWithParagraphs(s("R"), s("P"), 0, 0);
    // The Markdown reading drops blank lines; styled text keeps them.
    ondrix::apply(*stack, {Update::RichText{platform::AttributedString(s("one\n\ntwo"))}}, rich, false, nullptr);
    EXPECT_EQ(texts(rich), (QStringList{s("one"), s(""), s("two")}));
    // The same text as plain input is the counterpart: two paragraphs instead of three.
    Section plain = noteWithParagraphs(s("M"), s("P"), 0, 0);
    ondrix::apply(*stack, {Update::Text{s("one\n\ntwo")}}, plain, false, nullptr);
    EXPECT_EQ(texts(plain), (QStringList{s("one"), s("two")}));
}

TEST_F(AutomationNoteChangesTests, AttachmentsAreStoredUnderANewBlobNameAndShownAsAsked) {
    const QByteArray png = pngBytes();
    // The three attachments cover a name with an extension and no display wishes, a name without
    // an extension but with explicit wishes, and an empty name. The last adds nothing, so the note
    // ends with 3 + 2 = 5 paragraphs.
    apply({Update::Attachment{png, s("photo.jpeg"), std::nullopt, std::nullopt},
           Update::Attachment{QByteArray("plain"), s("README"), Attachment::DisplayStyle::inline_,
                              Attachment::DisplaySize::small},
           Update::Attachment{QByteArray("skipped"), QString(), std::nullopt, std::nullopt}});
    ASSERT_EQ(section.paragraphs().size(), 5);
    const auto photo = attachmentOf(section.paragraphs()[3]);
    const auto readme = attachmentOf(section.paragraphs()[4]);
    // The paragraph's text is a single object replacement character; the attachment itself hangs
    // on that character as metadata.
    EXPECT_EQ(section.paragraphs()[3].contentText().string(), QString(QChar(0xFFFC)));
    EXPECT_EQ(photo.name(), s("photo.jpeg"));
    EXPECT_EQ(photo.originalFilename(), s("photo.jpeg"));
    // With no style or size asked for, a large thumbnail with details is the default.
    EXPECT_EQ(photo.displayStyle(), Attachment::DisplayStyle::thumbnailWithDetails);
    EXPECT_EQ(photo.displaySize(), Attachment::DisplaySize::large);
    EXPECT_TRUE(photo.canDisplayFullSize());
    EXPECT_EQ(photo.fileSize(), quint64(png.size()));
    EXPECT_EQ(photo.mimeType(), std::nullopt);
    EXPECT_EQ(readme.displayStyle(), Attachment::DisplayStyle::inline_);
    EXPECT_EQ(readme.displaySize(), Attachment::DisplaySize::small);
    EXPECT_FALSE(readme.canDisplayFullSize());

    const std::shared_ptr<Store> store = database->storeManager()->store(s("P"), false);
    ASSERT_TRUE(store);
    const auto photoBlob = store->blobURL(photo.blobIdentifier());
    const auto readmeBlob = store->blobURL(readme.blobIdentifier());
    ASSERT_TRUE(photoBlob && readmeBlob);
    // The blob is named by its identifier, and only the extension comes from the given file name.
    // It stays ".jpeg" although the bytes are PNG data.
    EXPECT_EQ(photoBlob->fileName(), photo.blobIdentifier() + s(".jpeg"));
    EXPECT_EQ(readmeBlob->fileName(), readme.blobIdentifier()) << "no extension: the bare blob identifier";
    QFile stored(photoBlob->toLocalFile());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), png);
}

TEST_F(AutomationNoteChangesTests, AnAttachmentNameNeverLeadsOutOfTheTemporaryFolder) {
    // The names come from any program or page. Only the last component is
    // used; a name that leaves nothing usable adds nothing.
    const QString outside = QDir::tempPath() + s("/automation-escape-") + QString::number(QCoreApplication::applicationPid());
    // With a temporary folder of /tmp, the first name becomes "../../tmp/automation-escape-", the
    // process identifier and ".txt", of which only the part after the last slash may remain. "a/"
    // ends in a slash and so has an empty last component. The name with a null character is built
    // with its length of 8, because otherwise it would end after "nul".
    const struct {
        QString filename;
        std::optional<const char *> stored;
    } cases[] = {
        {s("../../") + outside.mid(1) + s(".txt"), "automation-escape-"},
        {outside + s("/x.txt"), "x.txt"},
        {s(".."), std::nullopt},
        {s("."), std::nullopt},
        {s("a/"), std::nullopt},
        {QString::fromUtf8("nul\0here", 8), std::nullopt},
    };
    for (const auto &c : cases) {
        Section target = noteWithParagraphs(s("S"), s("P"), 0, 0);
        ondrix::apply(*stack, {Update::Attachment{QByteArray("bytes"), c.filename, std::nullopt, std::nullopt}}, target,
                      false, nullptr);
        // Only the start of the stored name is compared, since the rest of the first one contains
        // the process identifier.
        if (c.stored) {
            ASSERT_EQ(target.paragraphs().size(), 1) << c.filename.toStdString();
            EXPECT_TRUE(attachmentOf(target.paragraphs().first()).name().startsWith(s(*c.stored)));
            EXPECT_FALSE(attachmentOf(target.paragraphs().first()).name().contains(u'/'));
        } else {
            EXPECT_TRUE(target.paragraphs().isEmpty()) << c.filename.toStdString();
        }
        // These are the two places the first names point at. They are checked after each case, so
        // a file written there by any of them shows up.
        EXPECT_FALSE(QFileInfo::exists(outside + s(".txt")));
        EXPECT_FALSE(QFileInfo::exists(outside + s("/x.txt")));
    }
}

TEST_F(AutomationNoteChangesTests, FlagsTypeDaysAndTitleAreSetAndPinAndFootnoteExcludeEachOther) {
    const orvex::DayRange days = orvex::DayRange::withDay(orvex::Day(2026, 6, 12));
    // Footnote and pinned are both asked for, and the later change wins: the status ends as
    // completed and pinned, without footnote.
    apply({Update::Type{SectionType::onTheOndrix}, Update::Title{s("")}, Update::DayRange{days},
           Update::Collapsed{true}, Update::Completed{true}, Update::Footnote{true}, Update::Pinned{true}});
    EXPECT_EQ(section.type(), SectionType::onTheOndrix);
    EXPECT_EQ(section.title(), s("N")) << "an empty title changes nothing";
    EXPECT_EQ(section.dayRangeInCurrentTimeZone(), days);
    EXPECT_TRUE(section.isCollapsed());
    EXPECT_EQ(section.status(), (SectionStatus{SectionStatus::completed, SectionStatus::pinned}));

    // The reverse direction: footnote now pushes out pinned, and completed is switched off
    // separately, which leaves footnote alone. An empty day range clears both dates.
    apply({Update::Footnote{true}, Update::Completed{false}, Update::DayRange{std::nullopt}});
    EXPECT_EQ(section.status(), SectionStatus::footnote);
    EXPECT_EQ(section.startDate(), std::nullopt);
    EXPECT_EQ(section.endDate(), std::nullopt);
    // Pinned is already off, so switching it off again must do no harm, and without footnote the
    // status falls back to normal.
    apply({Update::Pinned{false}, Update::Footnote{false}, Update::Collapsed{false}});
    EXPECT_EQ(section.status(), SectionStatus::normal);
    EXPECT_FALSE(section.isCollapsed());
}

TEST_F(AutomationNoteChangesTests, ANoteWithoutAStoreOrALibraryWithoutADatabaseIsRefusedBeforeAnyChange) {
    Section storeless = section;
    storeless.setStoreIdentifier(std::nullopt);
    try {
        ondrix::apply(*stack, {Update::Title{s("changed")}}, storeless, false, nullptr);
        // Reached only when apply did not throw, so a missing refusal fails the test instead of
        // passing unnoticed.
        FAIL();
    } catch (const DataSourceStackError &error) {
        EXPECT_EQ(error.description(), s("No project store was found"));
    }
    EXPECT_EQ(storeless.title(), s("N"));

    // A stack without a library manager has no database, even though the note itself names a
    // store.
    FakeDataSourceStack libraryless(nullptr);
    try {
        ondrix::apply(libraryless, {Update::Title{s("changed")}}, section, false, nullptr);
        FAIL();
    } catch (const DataSourceStackError &error) {
        EXPECT_EQ(error.description(), s("Database was missing"));
    }
    EXPECT_EQ(section.title(), s("N"));
    // Even an empty list of changes stamps the edit date, so an unset date proves that the refusal
    // came before the first step.
    EXPECT_EQ(section.editedDate(), std::nullopt);
}

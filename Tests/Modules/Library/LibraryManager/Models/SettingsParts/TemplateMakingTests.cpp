/*
 * Checks how a Template turns its dictionary of descriptions into documents, sections, follow-up
 * sections and placeholder attachments. The fixture writes a table of texts into a scratch folder
 * and wraps the folder in a bundle; each test then has makeTemplate build a template on that
 * bundle and inspects what makeDocument, makeSection or nextSections returns. Tests on missing
 * descriptions run the call inside logged to see what was reported, and tests on markers use
 * attachmentsIn to get the attachment data out of the text. The DocumentParts argument decides how
 * deep the making goes.
 */
#include "LibraryManager/Models/SettingsParts/Template.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include "LibraryManager/Models/SettingsParts/SectionDescription.h"
#include "Models/Document.h"
#include "Models/InlineMetadata.h"
#include "Models/Section.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Resources/Bundle.h"
#include "Platform/Values/AttributedString.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

// Text that does not parse gives an empty map and no error, so a slip in a test's JSON shows up as
// missing values further on.
QVariantMap object(const char *json) {
    return QJsonDocument::fromJson(QByteArray(json)).object().toVariantMap();
}

/// A template "T" with a table "Templates" in a scratch bundle, so the
/// texts of its descriptions are looked up the way shipped templates' are.
class TemplateMakingTests : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the table is written anew every time. If
    // the file cannot be opened, the assertion fails and the test body is not run.
    void SetUp() override {
        QFile table(m_folder.filePath(QStringLiteral("Templates.strings.json")));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        // In the raw literal \n stays a JSON escape, so it becomes a line break only when the
        // table is parsed, giving "daily.body" three lines. "Beach" is the title part of the file
        // name in the first marker and has an entry; "Notes" from the second has none.
        table.write(R"({"plan.title": "Weekly Plan", "daily.title": "Today", "daily.body": "First\nSecond\nThird",
                        "marker.body": "Look: ONDRIX-THUMBNAIL[Beach.jpg] and ONDRIX-INLINE-ATTACHMENT[Notes.pdf]",
                        "Beach": "Sandy Beach"})");
        // Closing writes out what is still buffered, so the table is complete before the bundle is
        // made.
        table.close();
        m_bundle = platform::Bundle::withResourcePrefix(m_folder.path());
    }

    // The keys of the map are the description identifiers. The template's own identifier is fixed
    // at "T", which is also the key used when a document is asked for without an identifier.
    Template makeTemplate(const QVariantMap &descriptions) const {
        Template result(QStringLiteral("T"), QStringLiteral("Plan"), orvex::LocalizationTable(QStringLiteral("Templates")),
                        m_bundle);
        result.setDescriptions(descriptions);
        return result;
    }

    /// Runs `work` with the log going to a file and gives what was logged.
    template <typename Work>
    QString logged(Work &&work) {
        // The counter goes up before use, so the first log is log-1.txt and a second call in the
        // same test does not read the lines of the first.
        const QString path = m_folder.filePath(QStringLiteral("log-%1.txt").arg(++m_logCount));
        orvex::Log().setLogFilePath(path);
        work();
        // Ends the diversion before the file is read, so that later messages from the test do not
        // go there.
        orvex::Log().setLogFilePath(std::nullopt);
        QFile file(path);
        // A file that cannot be opened reads as an empty log, which covers the case where nothing
        // was written.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Declared before the bundle, and so destroyed after it: members go in reverse order, and the
    // folder outlasts the bundle made from it.
    testsupport::ScratchFolder m_folder;
    platform::Bundle m_bundle;
    int m_logCount = 0;
};

QStringList paragraphIdentifiers(const Section &section) {
    QStringList identifiers;
    for (const Paragraph &paragraph : section.paragraphs())
        identifiers.append(paragraph.identifier());
    return identifiers;
}

// Collects the attachment data in text order, so that tests can match entries by index to the
// markers in the body.
QList<InlineMetadata::AttachmentInfo> attachmentsIn(const platform::AttributedString &text) {
    QList<InlineMetadata::AttachmentInfo> infos;
    const QString key = rawValue(InlineMetadata::AttributeKey::attachment);
    text.enumerateAttribute(key, text.wholeRange(), {}, [&](const QVariant &value, platform::Range, bool &) {
        // Stretches of plain text are reported too, with an invalid value, and are passed over.
        if (!value.isValid())
            return;
        // A value that cannot be read as metadata adds no entry, which is why the tests check the
        // size of the list before indexing it. Metadata found under the attachment key is taken to
        // have an attachment payload.
        if (const std::optional<InlineMetadata> metadata =
                InlineMetadata::withStringAttributeValue(orvex::StringAttribute(key, value)))
            infos.append(*metadata->attachmentPayload());
    });
    return infos;
}

} // namespace

TEST_F(TemplateMakingTests, ProjectWithoutInitialNotesGetsOneDefaultNoteWhenNotesAreAsked) {
    const Template plan = makeTemplate({{QStringLiteral("T"), object(R"({"title": "plan.title"})")}});
    // Without an identifier the description stored under the template's own identifier "T" is
    // used. The document's template identifier is then plain "T", not the "T:..." form seen for
    // other descriptions.
    const std::optional<Document> withSections = plan.makeDocument(std::nullopt, DocumentParts::all);
    ASSERT_TRUE(withSections.has_value());
    EXPECT_EQ(withSections->title(), QStringLiteral("Weekly Plan"));
    EXPECT_EQ(withSections->templateIdentifier(), QStringLiteral("T"));
    ASSERT_EQ(withSections->sections().size(), 1);
    EXPECT_EQ(withSections->sections()[0].title(), Section::defaultTitle());
    // The section must point back at its document, whose identifier is newly made here.
    EXPECT_EQ(withSections->sections()[0].storeIdentifier(), withSections->identifier());

    // The default section is added only when sections are asked for, so a document made alone
    // stays empty.
    const std::optional<Document> withoutSections = plan.makeDocument(std::nullopt, DocumentParts::document);
    ASSERT_TRUE(withoutSections.has_value());
    EXPECT_TRUE(withoutSections->sections().isEmpty());
}

TEST_F(TemplateMakingTests, MissingInitialNotesAreLoggedAndSkipped) {
    const Template plan = makeTemplate({
        {QStringLiteral("T"), object(R"({"title": "plan.title", "displaySortOrder": "oldestFirst",
                                         "initialSectionDescriptionIdentifiers": ["a", "missing", "b"]})")},
        {QStringLiteral("a"), object(R"({"title": "A"})")},
        {QStringLiteral("b"), object(R"({"title": "B"})")},
    });
    std::optional<Document> document;
    // The document is passed out through the captured variable, because logged returns only the
    // log text.
    const QString log = logged([&] { document = plan.makeDocument(std::nullopt, DocumentParts::all); });
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(document->displaySortOrder(), DisplaySortOrder::oldestFirst);
    ASSERT_EQ(document->sections().size(), 2);
    EXPECT_EQ(document->sections()[0].templateIdentifier(), QStringLiteral("T:a"));
    EXPECT_EQ(document->sections()[1].templateIdentifier(), QStringLiteral("T:b"));
    // Priorities count the sections actually made, not their places in the list: "b" is third in
    // the list but gets 1, as "missing" uses up no number.
    EXPECT_EQ(document->sections()[0].priority(), 0.0f);
    EXPECT_EQ(document->sections()[1].priority(), 1.0f);
    // One message for the one missing identifier; the sections around it are still made.
    EXPECT_EQ(log.count(QStringLiteral("Failed to retrieve description of initial section with identifier missing in: "
                                       "Template - T: 'Plan'")),
              1)
        << log.toStdString();
}

TEST_F(TemplateMakingTests, MissingDocumentDescriptionIsLoggedAndMakesNothing) {
    const Template plan = makeTemplate({});
    std::optional<Document> document;
    // An identifier that is given but unknown yields no document at all, unlike a missing initial
    // section, which is only skipped.
    const QString log = logged([&] { document = plan.makeDocument(QStringLiteral("nope"), DocumentParts::all); });
    EXPECT_EQ(document, std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to retrieve description of document with identifier nope in: "
                                            "Template - T: 'Plan'")))
        << log.toStdString();
}

TEST_F(TemplateMakingTests, UniqueProjectsTakeTheDescriptionsIdentifier) {
    const Template plan = makeTemplate({
        {QStringLiteral("plan"), object(R"({"isUnique": true, "initialSectionDescriptionIdentifiers": ["a"]})")},
        {QStringLiteral("other"), object(R"({"isUnique": false})")},
        {QStringLiteral("a"), object(R"({"title": "A"})")},
    });
    // The JSON has no "identifier" entry, so "plan" can come only from the key under which the
    // description is stored.
    const Document unique = *plan.makeDocument(QStringLiteral("plan"), DocumentParts::all);
    EXPECT_EQ(unique.identifier(), QStringLiteral("plan"));
    EXPECT_EQ(unique.templateIdentifier(), QStringLiteral("T:plan"));
    for (const Section &section : unique.sections())
        EXPECT_EQ(section.storeIdentifier(), QStringLiteral("plan"));
    const Document first = *plan.makeDocument(QStringLiteral("other"), DocumentParts::all);
    const Document second = *plan.makeDocument(QStringLiteral("other"), DocumentParts::all);
    // Without isUnique every document gets a fresh identifier, and the description's key remains
    // only in the template identifier.
    EXPECT_NE(first.identifier(), second.identifier());
    EXPECT_NE(first.identifier(), QStringLiteral("other"));
}

TEST_F(TemplateMakingTests, UniqueNotesHaveStableNoteAndParagraphIdentifiers) {
    const Template plan = makeTemplate({{QStringLiteral("daily"), object(R"({"isUnique": true, "title": "daily.title",
                                                                           "content": "daily.body"})")}});
    const std::optional<Section> first = plan.makeSection(QStringLiteral("daily"), DocumentParts::forSections);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->identifier(), QStringLiteral("daily"));
    EXPECT_EQ(first->title(), QStringLiteral("Today"));
    // A section made directly, outside makeDocument, belongs to no store yet.
    EXPECT_EQ(first->storeIdentifier(), std::nullopt);
    EXPECT_EQ(first->templateIdentifier(), QStringLiteral("T:daily"));
    // Each line of the body becomes a paragraph, named after the section's identifier and its
    // index from zero; three lines give 0 to 2.
    EXPECT_EQ(paragraphIdentifiers(*first),
              (QStringList{"daily_paragraph_0", "daily_paragraph_1", "daily_paragraph_2"}));
    for (const Paragraph &paragraph : first->paragraphs())
        EXPECT_EQ(paragraph.sectionIdentifier(), QStringLiteral("daily"));
    EXPECT_EQ(first->paragraphs()[1].contentText().string(), QStringLiteral("Second"));

    // Making the section again must give the same identifiers, so nothing random may enter the
    // names of a unique section's paragraphs.
    const Section second = *plan.makeSection(QStringLiteral("daily"), DocumentParts::forSections);
    EXPECT_EQ(paragraphIdentifiers(second), paragraphIdentifiers(*first));
}

TEST_F(TemplateMakingTests, MarkersBecomePlaceholderAttachments) {
    const Template plan = makeTemplate({{QStringLiteral("m"), object(R"({"content": "marker.body"})")}});
    const Section section = *plan.makeSection(QStringLiteral("m"), DocumentParts::forSections);
    ASSERT_EQ(section.paragraphs().size(), 1);
    const platform::AttributedString text = section.paragraphs()[0].contentText();
    // Stored text: a picture is one space, an inline attachment its name.
    EXPECT_EQ(text.string(), QStringLiteral("Look:   and Notes"));
    const QList<InlineMetadata::AttachmentInfo> infos = attachmentsIn(text);
    ASSERT_EQ(infos.size(), 2);
    EXPECT_EQ(infos[0].name(), QStringLiteral("Sandy Beach"));   // the title is a localisation key
    // Only the extension of the name in the marker survives: "Beach.jpg" gives "Sample.jpg".
    EXPECT_EQ(infos[0].originalFilename(), QStringLiteral("Sample.jpg"));
    EXPECT_EQ(infos[0].displayStyle(), Attachment::DisplayStyle::thumbnail);
    EXPECT_EQ(infos[0].displaySize(), Attachment::DisplaySize::large);
    // "Notes" has no entry in the table, so the lookup leaves it as it is.
    EXPECT_EQ(infos[1].name(), QStringLiteral("Notes"));
    EXPECT_EQ(infos[1].originalFilename(), QStringLiteral("Sample.pdf"));
    EXPECT_EQ(infos[1].displayStyle(), Attachment::DisplayStyle::inline_);
    EXPECT_EQ(infos[1].displaySize(), Attachment::DisplaySize::large);
    for (const InlineMetadata::AttachmentInfo &info : infos) {
        EXPECT_EQ(info.fileSize(), 2000000u);
        EXPECT_TRUE(info.canDisplayFullSize());
        EXPECT_EQ(info.mimeType(), std::nullopt);
        // The attachment and its blob are identified separately, and the check below makes sure
        // that two attachments do not share an identifier either.
        EXPECT_NE(info.identifier(), info.blobIdentifier());
    }
    EXPECT_NE(infos[0].identifier(), infos[1].identifier());
    // The paragraph's own list must agree with what was found by walking the text.
    EXPECT_EQ(section.paragraphs()[0].attachments().size(), 2);
}

TEST_F(TemplateMakingTests, MarkerWordsArgumentsAndTheirEdges) {
    // The marker's word sets both style and size; full width comes with small, the thumbnails with
    // large. A name without a dot has an empty extension and gives "Sample.". Lower-case words,
    // unknown words and brackets broken across lines are no markers, and their text stays. A row
    // without a file name expects no attachment.
    const struct {
        const char *body;
        const char *text;
        std::optional<QString> originalFilename;
        std::optional<Attachment::DisplayStyle> style;
        std::optional<Attachment::DisplaySize> size;
    } cases[] = {
        {"ONDRIX-TITLED-THUMBNAIL[a.png]", " ", QStringLiteral("Sample.png"),
         Attachment::DisplayStyle::thumbnailWithDetails, Attachment::DisplaySize::large},
        {"ONDRIX-FULL-WIDTH-IMAGE[a.png]", " ", QStringLiteral("Sample.png"), Attachment::DisplayStyle::fullWidth,
         Attachment::DisplaySize::small},
        {"x ONDRIX-THUMBNAIL[README] y", "x   y", QStringLiteral("Sample."), Attachment::DisplayStyle::thumbnail,
         Attachment::DisplaySize::large},
        {"ondrix-thumbnail[a.png]", "ondrix-thumbnail[a.png]", std::nullopt, std::nullopt, std::nullopt},
        {"ONDRIX-THUMBNAIL[a\n.png]", "ONDRIX-THUMBNAIL[a", std::nullopt, std::nullopt, std::nullopt},
        {"ONDRIX-PICTURE[a.png]", "ONDRIX-PICTURE[a.png]", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        QVariantMap description;
        // Put into the map directly, so that bodies with line breaks need no JSON escaping. The
        // bodies are not keys in the table and are therefore used as they stand.
        description.insert(QStringLiteral("content"), QString::fromUtf8(c.body));
        const Template plan = makeTemplate({{QStringLiteral("m"), description}});
        const Section section = *plan.makeSection(QStringLiteral("m"), DocumentParts::forSections);
        ASSERT_FALSE(section.paragraphs().isEmpty()) << c.body;
        // The first paragraph is enough: in the row with a line break the body is split there,
        // leaving "ONDRIX-THUMBNAIL[a" as the first line.
        const platform::AttributedString text = section.paragraphs()[0].contentText();
        EXPECT_EQ(text.string(), QString::fromUtf8(c.text)) << c.body;
        const QList<InlineMetadata::AttachmentInfo> infos = attachmentsIn(text);
        if (!c.originalFilename) {
            EXPECT_TRUE(infos.isEmpty()) << c.body;
            // Such rows have neither style nor size, so the dereferences below must not be
            // reached.
            continue;
        }
        ASSERT_EQ(infos.size(), 1) << c.body;
        EXPECT_EQ(infos[0].originalFilename(), c.originalFilename) << c.body;
        EXPECT_EQ(infos[0].displayStyle(), *c.style) << c.body;
        EXPECT_EQ(infos[0].displaySize(), *c.size) << c.body;
    }
}

TEST_F(TemplateMakingTests, NotesWithoutBodyOrParagraphsStillTakeTheirOtherValues) {
    const Template plan = makeTemplate({{QStringLiteral("d"), object(R"({"title": "daily.title", "sectionType": 50,
        "status": 1, "content": "daily.body", "dayRange": {"start": "2024-05-01", "end": "2024-05-02"}})")},
                                        {QStringLiteral("e"), object(R"({"sectionType": 50})")}});
    // DocumentParts::sections leaves the paragraphs out although the description has content;
    // DocumentParts::forSections, used for "e", asks for them.
    const Section withoutParagraphs = *plan.makeSection(QStringLiteral("d"), DocumentParts::sections);
    EXPECT_TRUE(withoutParagraphs.paragraphs().isEmpty());
    EXPECT_EQ(withoutParagraphs.title(), QStringLiteral("Today"));
    EXPECT_EQ(withoutParagraphs.type(), SectionType::regular);
    EXPECT_EQ(withoutParagraphs.status(), SectionStatus::pinned);
    EXPECT_EQ(withoutParagraphs.templateIdentifier(), QStringLiteral("T:d"));
    EXPECT_EQ(withoutParagraphs.dayRange(), orvex::DayRange(orvex::Day(2024, 5, 1), orvex::Day(2024, 5, 2)));

    // Here paragraphs are asked for but there is no content, and the result is an empty list, not
    // one empty paragraph.
    const Section withoutContent = *plan.makeSection(QStringLiteral("e"), DocumentParts::forSections);
    EXPECT_TRUE(withoutContent.paragraphs().isEmpty());
    EXPECT_EQ(withoutContent.title(), Section::defaultTitle());
    EXPECT_EQ(withoutContent.startDate(), std::nullopt);
}

TEST_F(TemplateMakingTests, FollowUpNotesComeFromTheDescriptionTheNoteWasMadeFrom) {
    const Template plan = makeTemplate({
        {QStringLiteral("daily"), object(R"({"title": "daily.title",
                                             "nextSectionDescriptionIdentifiers": ["weekly", "missing"]})")},
        {QStringLiteral("weekly"), object(R"({"title": "Weekly"})")},
        {QStringLiteral("last"), object(R"({"title": "Last"})")},
    });
    const Section daily = *plan.makeSection(QStringLiteral("daily"), DocumentParts::forSections);
    // The section's template identifier "T:daily" leads back to the description that names its
    // followers. "missing" has no description and is skipped, so one of the two names yields a
    // section.
    const QList<Section> next = plan.nextSections(daily, DocumentParts::forSections);
    ASSERT_EQ(next.size(), 1);
    EXPECT_EQ(next[0].title(), QStringLiteral("Weekly"));
    EXPECT_EQ(next[0].templateIdentifier(), QStringLiteral("T:weekly"));
    EXPECT_EQ(next[0].storeIdentifier(), std::nullopt);

    // A default-made section leads to no description, and "last" leads to one that names no
    // followers; both give an empty list.
    EXPECT_TRUE(plan.nextSections(Section(), DocumentParts::forSections).isEmpty());
    EXPECT_TRUE(plan.nextSections(*plan.makeSection(QStringLiteral("last"), DocumentParts::forSections),
                                  DocumentParts::forSections)
                    .isEmpty());
    Section bare;
    // The identifier is accepted without the "T:" prefix as well and finds the same description.
    bare.setTemplateIdentifier(QStringLiteral("daily"));
    EXPECT_EQ(plan.nextSections(bare, DocumentParts::forSections).size(), 1);
}

TEST_F(TemplateMakingTests, UnknownNoteDescriptionMakesNothingSilently) {
    const Template plan = makeTemplate({});
    std::optional<Section> section;
    const QString log = logged([&] { section = plan.makeSection(QStringLiteral("nope"), DocumentParts::all); });
    EXPECT_EQ(section, std::nullopt);
    // Unlike makeDocument, makeSection reports an unknown identifier only through its empty
    // result, so a caller that wants a log line has to write it.
    EXPECT_TRUE(log.isEmpty()) << log.toStdString();
}

TEST_F(TemplateMakingTests, PlaceholderTextIsOneObjectReplacementCharacter) {
    const platform::AttributedString text = Template::attributedStringForInsertingAttachment(
        QStringLiteral("Photo"), QStringLiteral("heic"), 42, Attachment::DisplayStyle::fullWidth,
        Attachment::DisplaySize::medium);
    // The function returns U+FFFC; the single space seen for pictures in the marker tests is the
    // form the text has once it is in a paragraph.
    EXPECT_EQ(text.string(), QString(QChar(0xFFFC)));
    const QList<InlineMetadata::AttachmentInfo> infos = attachmentsIn(text);
    ASSERT_EQ(infos.size(), 1);
    EXPECT_EQ(infos[0].name(), QStringLiteral("Photo"));
    EXPECT_EQ(infos[0].originalFilename(), QStringLiteral("Sample.heic"));
    EXPECT_EQ(infos[0].fileSize(), 42u);
    EXPECT_EQ(infos[0].displaySize(), Attachment::DisplaySize::medium);
    // The same arguments must still give a new identifier, or two placeholders in one text would
    // be taken for the same attachment.
    EXPECT_NE(attachmentsIn(Template::attributedStringForInsertingAttachment(
                                QStringLiteral("Photo"), QStringLiteral("heic"), 42, Attachment::DisplayStyle::fullWidth,
                                Attachment::DisplaySize::medium))[0]
                  .identifier(),
              infos[0].identifier());
}

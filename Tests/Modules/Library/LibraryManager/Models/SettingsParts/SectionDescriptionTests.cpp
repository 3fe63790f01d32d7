/*
 * Checks SectionDescription as a value: its defaults, which dictionary keys hold nil, reading from
 * its own dictionaries and from JSON, and how it is ordered, compared and hashed. The ordering and
 * hashing tests get their inputs from one small helper, which fixes the identifier and title and
 * leaves the rest at the defaults. Reading goes through withPropertyDictionary in both cases, so
 * JSON templates and saved dictionaries must agree on keys and value forms.
 */
#include "LibraryManager/Models/SettingsParts/SectionDescription.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <algorithm>
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Support/TestSupport.h"
#include "Modules/Library/LibraryManager/Models/EnglishLocale.h"

using namespace ondrix;

namespace {

// Passing std::nullopt makes an untitled description, which sorts differently from a titled one.
SectionDescription titled(const char *identifier, std::optional<QString> title) {
    SectionDescription description;
    description.setIdentifier(QString::fromUtf8(identifier));
    description.setTitle(title);
    return description;
}

} // namespace

TEST(SectionDescriptionTests, NewDescriptionAndItsAlwaysPresentKeys) {
    const SectionDescription description;
    EXPECT_EQ(description.identifier().size(), 36);
    EXPECT_EQ(description.templateIdentifier(), std::nullopt);
    EXPECT_FALSE(description.isUnique());
    EXPECT_EQ(description.sectionType(), SectionType::onTheOndrix);
    EXPECT_TRUE(description.status().isEmpty());
    EXPECT_EQ(description.title(), std::nullopt);
    EXPECT_EQ(description.color(), std::nullopt);
    EXPECT_EQ(description.content(), std::nullopt);
    EXPECT_EQ(description.dayRange(), std::nullopt);
    EXPECT_TRUE(description.nextSectionDescriptionIdentifiers().isEmpty());

    const QVariantMap dictionary = description.propertyDictionary();
    // These keys must hold a real value even when it is false or empty, as with the status and the
    // list of next sections. A failure prints the key.
    for (const char *key : {"identifier", "isUnique", "sectionType", "status", "nextSectionDescriptionIdentifiers"})
        EXPECT_FALSE(orvex::valueRepresentsNil(dictionary.value(QString::fromUtf8(key)))) << key;
    // Optional fields left unset have to count as nil to valueRepresentsNil, whether their key is
    // absent or holds a null.
    for (const char *key : {"templateIdentifier", "title", "color", "content", "dayRange"})
        EXPECT_TRUE(orvex::valueRepresentsNil(dictionary.value(QString::fromUtf8(key)))) << key;
}

TEST(SectionDescriptionTests, RoundTripsWithADayRange) {
    SectionDescription description = titled("daily", QStringLiteral("daily.title"));
    description.setTemplateIdentifier(QStringLiteral("T"));
    description.setIsUnique(true);
    description.setSectionType(SectionType::regular);
    // Two flags at once show that the status travels as a combination and not as a single choice.
    description.setStatus(SectionStatus{SectionStatus::pinned, SectionStatus::completed});
    description.setColor(QStringLiteral("#ff6500"));
    description.setContent(QStringLiteral("daily.content"));
    description.setDayRange(orvex::DayRange(orvex::Day(2024, 5, 1), orvex::Day(2024, 5, 3)));
    description.setNextSectionDescriptionIdentifiers({QStringLiteral("weekly"), QStringLiteral("monthly")});
    for (const SectionDescription &d : {SectionDescription(), description}) {
        const SectionDescription read = SectionDescription::withPropertyDictionary(d.propertyDictionary());
        EXPECT_EQ(read, d);
        // Compared on its own, so that a lost day range shows up even if operator== were to leave
        // it out.
        EXPECT_EQ(read.dayRange(), d.dayRange());
    }
}

TEST(SectionDescriptionTests, ReadsTheJsonFormOfATemplate) {
    // The type and status are plain numbers here: 50 reads as regular and 1 as pinned. The days
    // are year-month-day texts. Neither "templateIdentifier" nor "color" is given, so the reader
    // has to accept absent keys.
    const QByteArray json = R"({"identifier": "daily", "isUnique": true, "sectionType": 50, "status": 1,
        "title": "daily.title", "content": "Body", "dayRange": {"start": "2024-05-01", "end": "2024-05-02"},
        "nextSectionDescriptionIdentifiers": ["weekly"]})";
    const SectionDescription read =
        SectionDescription::withPropertyDictionary(QJsonDocument::fromJson(json).toVariant().toMap());
    EXPECT_EQ(read.identifier(), QStringLiteral("daily"));
    EXPECT_TRUE(read.isUnique());
    EXPECT_EQ(read.sectionType(), SectionType::regular);
    EXPECT_EQ(read.status(), SectionStatus::pinned);
    EXPECT_EQ(read.content(), QStringLiteral("Body"));
    EXPECT_EQ(read.dayRange(), orvex::DayRange(orvex::Day(2024, 5, 1), orvex::Day(2024, 5, 2)));
    EXPECT_EQ(read.nextSectionDescriptionIdentifiers(), QStringList{QStringLiteral("weekly")});
}

TEST(SectionDescriptionTests, TitledBeforeUntitledThenTitlesThenIdentifiers) {
    const testsupport::EnglishLocale english;
    // In each row aFirst is the expected result of a < b. The first two rows give the titled
    // description the later identifier, "z", to show that having a title outweighs it. "Item 9"
    // precedes "Item 10" because digits compare as numbers.
    const struct {
        SectionDescription a;
        SectionDescription b;
        bool aFirst;
    } cases[] = {
        {titled("z", QStringLiteral("B")), titled("a", std::nullopt), true},
        {titled("a", std::nullopt), titled("z", QStringLiteral("B")), false},
        {titled("a", std::nullopt), titled("b", std::nullopt), true},
        {titled("b", std::nullopt), titled("a", std::nullopt), false},
        {titled("z", QStringLiteral("Item 9")), titled("a", QStringLiteral("Item 10")), true},
        {titled("a", QStringLiteral("Same")), titled("b", QStringLiteral("Same")), true},
        {titled("a", QStringLiteral("Same")), titled("a", QStringLiteral("Same")), false},
    };
    // Only a < b is tested, so the opposite direction needs a row of its own. The last row
    // compares equal descriptions, where a strict ordering must give false.
    for (const auto &c : cases)
        EXPECT_EQ(c.a < c.b, c.aFirst) << c.a.identifier().toStdString() << " vs " << c.b.identifier().toStdString();
}

TEST(SectionDescriptionTests, SameIdentifierDifferentTitleIsUnequalButHashesAlike) {
    const SectionDescription a = titled("d", QStringLiteral("One"));
    const SectionDescription b = titled("d", QStringLiteral("Two"));
    EXPECT_NE(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // The copy keeps the identifier and title, so the colour alone must make the two unequal.
    SectionDescription c = a;
    c.setColor(QStringLiteral("#000000"));
    EXPECT_NE(a, c);
}

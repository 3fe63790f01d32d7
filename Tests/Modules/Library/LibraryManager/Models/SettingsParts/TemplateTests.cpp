/*
 * Checks how a Template is created, read from JSON or a property dictionary, compared, ordered and
 * described. Descriptions are stored as a raw map, and documentDescription or sectionDescription
 * turns an entry into a typed value when asked, filling in the identifiers on the way. Round trips
 * run through propertyDictionary and withPropertyDictionary, or through json and withJSON. The
 * localization table and bundle are carried beside the stored properties, so a round trip drops
 * them and equality does not notice.
 */
#include "LibraryManager/Models/SettingsParts/Template.h"

#include <gtest/gtest.h>
#include <algorithm>
#include "Core/FoundationBundle.h"
#include "LibraryManager/Models/SettingsParts/DocumentDescription.h"
#include "LibraryManager/Models/SettingsParts/SectionDescription.h"
#include "LibraryManager/Models/SettingsParts/SettingsPart.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "Platform/Resources/Bundle.h"
#include "Platform/Values/JsonError.h"
#include "Support/TestSupport.h"
#include "Modules/Library/LibraryManager/Models/EnglishLocale.h"

using namespace ondrix;

// Evaluated by the compiler, so a Template that stops meeting SettingsPart breaks the build before
// a test can run.
static_assert(SettingsPart<Template>);

namespace {

// The key inside descriptions equals the template's identifier "T", which is what lets
// sectionDescription() find the entry without an argument. The store identifier is left out so
// that its default can be observed.
const QByteArray minimalSectionTemplate = R"json({
    "identifier": "T",
    "type": "section",
    "name": "Daily",
    "descriptions": {"T": {"title": "daily.title", "content": "daily.content"}}
})json";

// The identifier is fixed at "T": an entry stored under "T" becomes the main description, and
// entries under other keys must be asked for by key.
Template templateWithDescriptions(const QVariantMap &descriptions) {
    Template result(QStringLiteral("T"), QStringLiteral("Plan"), std::nullopt, std::nullopt);
    result.setDescriptions(descriptions);
    return result;
}

} // namespace

TEST(TemplateTests, NewTemplateAndItsAlwaysPresentKeys) {
    const Template fresh;
    // 36 is the length of a UUID in text form without braces, 32 hex digits and 4 hyphens. The
    // identifier is generated, so its length is checked and not its content.
    EXPECT_EQ(fresh.identifier().size(), 36);
    EXPECT_EQ(fresh.storeIdentifier(), QStringLiteral("Settings"));
    EXPECT_EQ(fresh.type(), TemplateType::document);
    // The expected name comes from the same lookup, so the test does not depend on the wording in
    // the bundle.
    EXPECT_EQ(fresh.name(), orvex::localized(QStringLiteral("models.defaultTemplateName"), foundationBundle()));
    EXPECT_EQ(fresh.author(), std::nullopt);
    EXPECT_EQ(fresh.descriptions(), std::nullopt);
    EXPECT_FALSE(fresh.isBuiltIn() || fresh.isHidden() || fresh.markedDeleted());
    EXPECT_EQ(fresh.localizationTable(), std::nullopt);
    EXPECT_FALSE(fresh.localizationBundle().has_value());

    const QVariantMap dictionary = fresh.propertyDictionary();
    // These keys must hold a real value even for an untouched template. The key is streamed so
    // that a failure tells which one was empty.
    for (const char *key : {"identifier", "storeIdentifier", "type", "name", "isBuiltIn", "isHidden", "markedDeleted"})
        EXPECT_FALSE(orvex::valueRepresentsNil(dictionary.value(QString::fromUtf8(key)))) << key;
    EXPECT_EQ(dictionary.value(QStringLiteral("type")), QVariant(QStringLiteral("document")));
    // The generated identifier travels in the dictionary; without it the value read back would get
    // a new one and differ.
    EXPECT_EQ(Template::withPropertyDictionary(dictionary), fresh);
}

TEST(TemplateTests, IdentifierAndNameInitialiser) {
    const Template withoutIdentifier(std::nullopt, QStringLiteral("Plan"), orvex::LocalizationTable(QStringLiteral("X")),
                                     std::nullopt);
    EXPECT_EQ(withoutIdentifier.identifier().size(), 36);
    EXPECT_EQ(withoutIdentifier.name(), QStringLiteral("Plan"));
    EXPECT_EQ(withoutIdentifier.localizationTable(), orvex::LocalizationTable(QStringLiteral("X")));
    EXPECT_EQ(Template(QStringLiteral("T"), QStringLiteral("Plan"), std::nullopt, std::nullopt).identifier(),
              QStringLiteral("T"));
}

TEST(TemplateTests, ReadFromJsonKeepsItsTableAndBundleWhichTakeNoPartInEquality) {
    // The bundle is merely carried along and compared here. The title and content expected below
    // are the raw strings from the JSON, not localized text.
    const platform::Bundle bundle = platform::Bundle::withResourcePrefix(QStringLiteral("/nonexistent/templates"));
    const Template read =
        Template::withJSON(minimalSectionTemplate, orvex::LocalizationTable(QStringLiteral("Templates")), bundle);
    EXPECT_EQ(read.identifier(), QStringLiteral("T"));
    EXPECT_EQ(read.type(), TemplateType::section);
    EXPECT_EQ(read.name(), QStringLiteral("Daily"));
    EXPECT_EQ(read.storeIdentifier(), QStringLiteral("Settings"));
    EXPECT_EQ(read.localizationTable(), orvex::LocalizationTable(QStringLiteral("Templates")));
    EXPECT_EQ(read.localizationBundle(), bundle);

    // The dictionary holds neither table nor bundle, so both are absent after reading, and the
    // value still equals the one that has them.
    const Template again = Template::withPropertyDictionary(read.propertyDictionary());
    EXPECT_EQ(again.localizationTable(), std::nullopt);
    EXPECT_FALSE(again.localizationBundle().has_value());
    EXPECT_EQ(again, read);
    EXPECT_EQ(Template::withJSON(*read.json()), read);

    // ASSERT_TRUE leaves the test when the optional is empty, so the dereferences after it are not
    // reached.
    const std::optional<SectionDescription> main = read.sectionDescription();
    ASSERT_TRUE(main.has_value());
    EXPECT_EQ(main->title(), QStringLiteral("daily.title"));
    EXPECT_EQ(main->content(), QStringLiteral("daily.content"));
}

TEST(TemplateTests, JsonThatIsNotAnObjectThrows) {
    // Two kinds of failure give the same exception: valid JSON whose top level is an array or a
    // string, and text that does not parse, including empty input.
    for (const char *json : {"[1, 2]", "not json", "", "\"text\""})
        EXPECT_THROW((void)Template::withJSON(QByteArray(json), std::nullopt, std::nullopt), platform::JsonError) << json;
}

TEST(TemplateTests, WrongKindsInJsonLeaveTheDefaults) {
    // The top level is an object, so nothing throws. An unknown type word, a number as name, a
    // string as flag and an array as descriptions are each passed over, and the default stays in
    // place.
    const Template read = Template::withJSON(R"({"type": "note", "name": 5, "isHidden": "yes", "descriptions": []})");
    EXPECT_EQ(read.type(), TemplateType::document);
    EXPECT_EQ(read.name(), orvex::localized(QStringLiteral("models.defaultTemplateName"), foundationBundle()));
    EXPECT_FALSE(read.isHidden());
    EXPECT_EQ(read.descriptions(), std::nullopt);
}

TEST(TemplateTests, HandedOutDescriptionsCarryTheirKeyAndTheTemplate) {
    // The entry under "T" carries identifiers that contradict its key and its template, "daily"
    // has none, and "broken" is not a map.
    const Template plan = templateWithDescriptions({
        {QStringLiteral("T"), QVariantMap{{QStringLiteral("identifier"), QStringLiteral("other")},
                                          {QStringLiteral("templateIdentifier"), QStringLiteral("elsewhere")},
                                          {QStringLiteral("title"), QStringLiteral("plan.title")},
                                          {QStringLiteral("isUnique"), true}}},
        {QStringLiteral("daily"), QVariantMap{{QStringLiteral("title"), QStringLiteral("daily.title")}}},
        {QStringLiteral("broken"), QStringLiteral("not a dictionary")},
    });
    const std::optional<DocumentDescription> main = plan.documentDescription();
    ASSERT_TRUE(main.has_value());
    // The identifier is taken from the key and the template identifier from the template, so the
    // stored "other" and "elsewhere" do not show. Title and isUnique pass through unchanged.
    EXPECT_EQ(main->identifier(), QStringLiteral("T"));
    EXPECT_EQ(main->templateIdentifier(), QStringLiteral("T"));
    EXPECT_EQ(main->title(), QStringLiteral("plan.title"));
    EXPECT_TRUE(main->isUnique());

    const std::optional<SectionDescription> daily = plan.sectionDescription(QStringLiteral("daily"));
    ASSERT_TRUE(daily.has_value());
    EXPECT_EQ(daily->identifier(), QStringLiteral("daily"));
    EXPECT_EQ(daily->templateIdentifier(), QStringLiteral("T"));
    // A document description read as a section description takes the shared keys.
    EXPECT_EQ(plan.sectionDescription()->title(), QStringLiteral("plan.title"));

    // An entry of the wrong kind, a missing key, an empty map and a template without a map all
    // give nullopt rather than a description made of defaults.
    EXPECT_EQ(plan.sectionDescription(QStringLiteral("broken")), std::nullopt);
    EXPECT_EQ(plan.documentDescription(QStringLiteral("missing")), std::nullopt);
    EXPECT_EQ(templateWithDescriptions({}).documentDescription(), std::nullopt);
    EXPECT_EQ(Template().sectionDescription(), std::nullopt);
    // The template itself keeps what it stored.
    EXPECT_EQ(plan.descriptions()->value(QStringLiteral("T")).toMap().value(QStringLiteral("identifier")),
              QVariant(QStringLiteral("other")));
}

TEST(TemplateTests, DescriptionsTakePartInEqualityButNotInHashing) {
    const Template a = templateWithDescriptions(
        {{QStringLiteral("d"), QVariantMap{{QStringLiteral("title"), QStringLiteral("One")}}}});
    const Template b = templateWithDescriptions(
        {{QStringLiteral("d"), QVariantMap{{QStringLiteral("title"), QStringLiteral("Two")}}}});
    EXPECT_NE(a, b);
    // Unequal values may share a hash; the rule is that equal values must. Hashing can therefore
    // leave the descriptions out.
    EXPECT_EQ(qHash(a), qHash(b));
}

TEST(TemplateTests, OrderByNameThenIdentifier) {
    // Named so that it lives until the end of the test; an unnamed temporary would be gone before
    // the first comparison.
    const testsupport::EnglishLocale english;
    // Numbers in names compare by value: character by character, "Plan 10" would come first
    // because '1' is below '2'. The identifiers "z" and "a" point the other way, so they cannot
    // produce the expected result.
    const Template plan2(QStringLiteral("z"), QStringLiteral("Plan 2"), std::nullopt, std::nullopt);
    const Template plan10(QStringLiteral("a"), QStringLiteral("Plan 10"), std::nullopt, std::nullopt);
    EXPECT_TRUE(plan2 < plan10);
    EXPECT_FALSE(plan10 < plan2);
    const Template sameA(QStringLiteral("a"), QStringLiteral("Same"), std::nullopt, std::nullopt);
    const Template sameB(QStringLiteral("b"), QStringLiteral("Same"), std::nullopt, std::nullopt);
    EXPECT_TRUE(sameA < sameB);
    // A value must not come before itself, as the strict ordering needed by std::sort demands.
    EXPECT_FALSE(sameA < sameA);
}

TEST(TemplateTests, TemplateReferenceNamesTheDescriptionBehindItsTemplate) {
    // Without a template the description's identifier stands alone. If both identifiers are "T" it
    // is written once, and if they differ they are joined by a colon, giving "T:daily".
    const struct {
        std::optional<QString> templateIdentifier;
        const char *descriptionIdentifier;
        const char *expected;
    } cases[] = {
        {std::nullopt, "daily", "daily"},
        {QStringLiteral("T"), "T", "T"},
        {QStringLiteral("T"), "daily", "T:daily"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Template::templateReference(c.templateIdentifier, QString::fromUtf8(c.descriptionIdentifier)),
                  QString::fromUtf8(c.expected));
}

TEST(TemplateTests, DescriptionText) {
    Template plan(QStringLiteral("T"), QStringLiteral("Plan"), std::nullopt, std::nullopt);
    EXPECT_EQ(plan.description(), QStringLiteral("Template - T: 'Plan' - descriptions: 'nil'."));
    // An empty map is not the same as no map: the text changes from nil to Optional. Just the
    // start is compared, which leaves the printed form of the map open.
    plan.setDescriptions(QVariantMap{});
    EXPECT_TRUE(plan.description().startsWith(QStringLiteral("Template - T: 'Plan' - descriptions: 'Optional(")));
}

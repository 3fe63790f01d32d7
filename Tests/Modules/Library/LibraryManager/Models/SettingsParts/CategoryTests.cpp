/*
 * Checks the category record: its defaults, its colour text, its property dictionary, its value
 * semantics and above all its order. Categories without a parent sort first; the others are
 * grouped by parent identifier, and within a group priority, name and identifier decide in turn.
 * Names are compared by the rules of the current locale, so the tests that depend on name order
 * hold an EnglishLocale while they compare. Two helpers build categories with fixed identifiers
 * and reduce a sorted list to those identifiers.
 */
#include "LibraryManager/Models/SettingsParts/Category.h"

#include <gtest/gtest.h>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <limits>
#include "Core/FoundationBundle.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Support/TestSupport.h"
#include "Modules/Library/LibraryManager/Models/EnglishLocale.h"

using namespace ondrix;

namespace {

// The defaults make a top-level category of priority 0, so a test spells out just the values its
// ordering rule depends on.
Category category(const char *identifier, const char *name, float priority = 0,
                  std::optional<QString> parent = std::nullopt) {
    Category result{QString::fromUtf8(identifier), QString::fromUtf8(name)};
    result.setPriority(priority);
    result.setParentIdentifier(parent);
    return result;
}

// Keeps the order of the list, so that a sorted result can be compared with one line of expected
// identifiers and a failure prints readable text.
QStringList identifiersOf(const QList<Category> &categories) {
    QStringList identifiers;
    for (const Category &c : categories)
        identifiers.append(c.identifier());
    return identifiers;
}

} // namespace

TEST(CategoryTests, NewCategoryHasTheDefaults) {
    const Category fresh;
    // QUuid::fromString gives a null UUID for text it can't parse, so this check proves that the
    // generated identifier is well formed.
    EXPECT_FALSE(QUuid::fromString(fresh.identifier()).isNull());
    EXPECT_EQ(fresh.storeIdentifier(), QStringLiteral("Settings"));
    EXPECT_EQ(fresh.parentIdentifier(), std::nullopt);
    EXPECT_EQ(fresh.name(), orvex::localized(QStringLiteral("models.defaultCategoryName"), foundationBundle()));
    EXPECT_EQ(fresh.color(), std::nullopt);
    EXPECT_EQ(fresh.colorValue(), std::nullopt);
    EXPECT_EQ(fresh.priority(), 0.0f);
    EXPECT_FALSE(fresh.isBuiltIn());
    EXPECT_FALSE(fresh.isHidden());
    EXPECT_FALSE(fresh.markedDeleted());

    // Without an identifier the constructor generates one; a given identifier such as X is kept as
    // it is, even though it is no UUID.
    const Category work(std::nullopt, QStringLiteral("Work"));
    EXPECT_FALSE(QUuid::fromString(work.identifier()).isNull());
    EXPECT_EQ(work.name(), QStringLiteral("Work"));
    EXPECT_EQ(Category(QStringLiteral("X"), QStringLiteral("Work")).identifier(), QStringLiteral("X"));
}

TEST(CategoryTests, ColourTextIsKeptAsGivenAndReadWhenItIsAColour) {
    // The colour isn't limited to the palette: #123456 is read, and so are capital digits, which
    // CategoryColor refuses as a raw value. A colour word or five digits give no colour value, yet
    // the text itself is kept.
    const struct {
        std::optional<QString> text;
        bool hasColor;
    } cases[] = {
        {QStringLiteral("#ff6500"), true},
        {QStringLiteral("#123456"), true},
        {QStringLiteral("#FF6500"), true},
        {QStringLiteral("orange"), false},
        {QStringLiteral("#ff650"), false},
        {std::nullopt, false},
    };
    for (const auto &c : cases) {
        Category written;
        written.setColor(c.text);
        // Going through the dictionary shows that even text which is no colour is stored
        // unchanged, so reading a category and writing it back loses nothing.
        const Category read = Category::withPropertyDictionary(written.propertyDictionary());
        EXPECT_EQ(read.color(), c.text);
        EXPECT_EQ(read.colorValue().has_value(), c.hasColor) << c.text.value_or(QStringLiteral("<none>")).toStdString();
    }
    Category orange;
    orange.setColor(QStringLiteral("#ff6500"));
    // The pairs ff, 65 and 00 are 255, 101 and 0, each divided by 255.
    EXPECT_EQ(orange.colorValue(), orvex::Color(1.0, 101.0 / 255.0, 0.0));
}

TEST(CategoryTests, RoundTripsThroughItsPropertyDictionary) {
    Category full = category("A", "Work", 2.5f, QStringLiteral("P"));
    full.setColor(QStringLiteral("#43bfbb"));
    full.setIsBuiltIn(true);
    full.setIsHidden(true);
    full.setMarkedDeleted(true);
    for (const Category &c : {Category(), full}) {
        const QVariantMap dictionary = c.propertyDictionary();
        // All nine values are written for the bare category as well, so its absent parent and
        // colour have entries too.
        EXPECT_EQ(dictionary.size(), 9);
        // Both priorities used here, 0 and 2.5, are exact in float and in double, so the round
        // trip alone could pass with the wrong type. The stored type is therefore checked
        // separately.
        EXPECT_EQ(dictionary.value(QStringLiteral("priority")).typeId(), QMetaType::Float);
        EXPECT_EQ(Category::withPropertyDictionary(dictionary), c);
    }
}

TEST(CategoryTests, MissingKeysLeaveDefaultsAndNilMarkersClear) {
    // A key that is missing says nothing about its value, so the new category keeps its defaults
    // for everything but the name.
    const Category fromPartial = Category::withPropertyDictionary({{QStringLiteral("name"), QStringLiteral("Home")}});
    EXPECT_EQ(fromPartial.name(), QStringLiteral("Home"));
    EXPECT_EQ(fromPartial.color(), std::nullopt);
    EXPECT_EQ(fromPartial.storeIdentifier(), QStringLiteral("Settings"));

    Category child = category("A", "Child", 0, QStringLiteral("P"));
    // Clearing a value through a dictionary takes an explicit nil marker under its key. This is
    // how a child loses its parent P and becomes a top-level category.
    child.setPropertyValues({{QStringLiteral("parentIdentifier"), orvex::nilPlaceholder()}});
    EXPECT_EQ(child.parentIdentifier(), std::nullopt);
}

TEST(CategoryTests, SameIdentifierDifferentNameIsUnequalButHashesAlike) {
    const Category a = category("A", "Work");
    Category b = a;
    EXPECT_EQ(a, b);
    b.setName(QStringLiteral("Home"));
    // Setting the name must have given b its own storage; otherwise the rename would show through
    // in a as well.
    EXPECT_FALSE(a.sharesStorage(b));
    EXPECT_EQ(a.name(), QStringLiteral("Work"));
    EXPECT_NE(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
}

TEST(CategoryTests, SiblingsSortByPriorityThenNameThenIdentifier) {
    // The locale is set back when this value goes out of scope, so it has to be a named variable
    // that lives through all the comparisons. An unnamed temporary would end before the first one.
    const testsupport::EnglishLocale english;
    // Several rows set a later rule against an earlier one. Zeta with priority 1 beats Alpha with
    // 2. Item 2 comes before Item 10 because numbers in names count by value, while a comparison
    // by characters would put the 1 first. The small a of apple comes before the capital B,
    // although its identifier is the later one. Two identical categories are not less than each
    // other.
    const struct {
        Category a;
        Category b;
        bool aFirst;
    } cases[] = {
        {category("Z", "Zeta", 1), category("A", "Alpha", 2), true},
        {category("A", "Item 2"), category("B", "Item 10"), true},
        {category("B", "Item 10"), category("A", "Item 2"), false},
        {category("B", "apple"), category("A", "Banana"), true},
        {category("A", "Same"), category("B", "Same"), true},
        {category("A", "Same"), category("A", "Same"), false},
        {category("A", "Same", 0, QStringLiteral("P")), category("B", "Other", 1, QStringLiteral("P")), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.a < c.b, c.aFirst) << c.a.description().toStdString() << " vs " << c.b.description().toStdString();
}

TEST(CategoryTests, TopLevelCategoriesComeFirstThenChildrenByParentIdentifier) {
    const testsupport::EnglishLocale english;
    // Expected order: the top-level t3 and t2 share priority 5 and are split by name, then t1
    // follows with 9. Parent P1 comes before P2, which gives c2 with priority 0, c3 with 3 and
    // finally c1. The name Another doesn't help c3, since priority counts before the name.
    QList<Category> categories{
        category("c1", "Child", 0, QStringLiteral("P2")), category("t2", "Top", 5),
        category("c2", "Child", 0, QStringLiteral("P1")), category("t1", "Top", 9),
        category("c3", "Another", 3, QStringLiteral("P1")), category("t3", "Also top", 5),
    };
    std::sort(categories.begin(), categories.end());
    EXPECT_EQ(identifiersOf(categories), (QStringList{"t3", "t2", "t1", "c2", "c3", "c1"}));
    // Having no parent outweighs the priority, 100 against 0. Both directions are tested, because
    // an order that answered true twice would break std::sort.
    EXPECT_TRUE(category("t", "Top", 100) < category("c", "Child", 0, QStringLiteral("P")));
    EXPECT_FALSE(category("c", "Child", 0, QStringLiteral("P")) < category("t", "Top", 100));
}

TEST(CategoryTests, PriorityThatIsNotANumberSortsLastAmongSiblings) {
    const testsupport::EnglishLocale english;
    // Every ordinary less-than comparison with NaN is false, so a plain comparison would make NaN
    // look equal to 1 and to 2 although these differ. std::sort doesn't allow such an order.
    // Placing NaN after the numbers keeps it consistent, and the two NaN categories then go by
    // name, A before M.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    QList<Category> categories{category("n", "A", nan), category("b", "B", 2), category("a", "A", 1),
                               category("m", "M", nan)};
    std::sort(categories.begin(), categories.end());
    EXPECT_EQ(identifiersOf(categories), (QStringList{"a", "b", "n", "m"}));
}

TEST(CategoryTests, DescriptionShowsTheParentOrAHyphen) {
    EXPECT_EQ(category("A", "Work").description(), QStringLiteral("Category - A: 'Work'. Parent: -"));
    EXPECT_EQ(category("B", "Sub", 0, QStringLiteral("A")).description(), QStringLiteral("Category - B: 'Sub'. Parent: A"));
}

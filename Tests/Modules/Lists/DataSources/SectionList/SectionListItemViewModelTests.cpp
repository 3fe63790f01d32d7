/*
 * Checks one row's view model: how it is stored in a dictionary and read back, how its cached
 * values are cleared, and how rows compare. The cached size and document title go through the
 * stored form and can be cleared one by one or together, on a single row or on a list. The scroll
 * location stands apart: it is neither stored nor cleared. Equality means the same object, while
 * the hash follows the note.
 */
#include "DataSources/SectionList/SectionListItemViewModel.h"

#include <gtest/gtest.h>
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"

using namespace ondrix;

TEST(SectionListItemViewModelTests, StoredFormKeepsIdentifierSizeAndTitleButNeverTheScrollLocation) {
    SectionListItemViewModel original(QStringLiteral("N1"));
    original.setCachedSize(QSizeF(320.5, 44));
    original.setCachedDocumentTitle(QStringLiteral("Plans"));
    original.setLastEditedScrollLocation(SectionListScrollLocation(QStringLiteral("N1"), 12));

    const QVariantMap stored = original.propertyDictionary();
    EXPECT_EQ(stored.value(QStringLiteral("sectionIdentifier")).toString(), QStringLiteral("N1"));
    // Comparing the whole key set, and not just looking up the expected keys, also catches an
    // extra entry such as a stored scroll location.
    EXPECT_EQ(QSet<QString>(stored.keyBegin(), stored.keyEnd()),
              (QSet<QString>{"sectionIdentifier", "cachedSize", "cachedDocumentTitle"}));

    const auto decoded = SectionListItemViewModel::withPropertyDictionary(stored);
    EXPECT_EQ(decoded->sectionIdentifier(), QStringLiteral("N1"));
    EXPECT_EQ(decoded->cachedSize(), QSizeF(320.5, 44));
    EXPECT_EQ(decoded->cachedDocumentTitle(), QStringLiteral("Plans"));
    EXPECT_FALSE(decoded->lastEditedScrollLocation());

    // Absent values come back absent.
    const auto empty = SectionListItemViewModel::withPropertyDictionary(SectionListItemViewModel(QStringLiteral("N2")).propertyDictionary());
    EXPECT_EQ(empty->sectionIdentifier(), QStringLiteral("N2"));
    EXPECT_FALSE(empty->cachedSize());
    EXPECT_FALSE(empty->cachedDocumentTitle());
}

TEST(SectionListItemViewModelTests, MistypedEntriesAreSkipped) {
    // Decoding has to check the type and not convert: QVariant would readily turn the number 5
    // into "5" or the text "3" into 3. A wrong entry is left unset without an error, and a size
    // needs both width and height as numbers.
    const struct {
        const char *what;
        QVariantMap dictionary;
    } cases[] = {
        {"numbers as text", {{"sectionIdentifier", 5}, {"cachedSize", "{1, 2}"}, {"cachedDocumentTitle", 7}}},
        {"size without height", {{"cachedSize", QVariantMap{{"width", 3}}}}},
        {"size of texts", {{"cachedSize", QVariantMap{{"width", "3"}, {"height", "4"}}}}},
        {"nothing", {}},
    };
    for (const auto &c : cases) {
        const auto viewModel = SectionListItemViewModel::withPropertyDictionary(c.dictionary);
        EXPECT_EQ(viewModel->sectionIdentifier(), QString()) << c.what;
        EXPECT_FALSE(viewModel->cachedSize()) << c.what;
        EXPECT_FALSE(viewModel->cachedDocumentTitle()) << c.what;
    }
}

TEST(SectionListItemViewModelTests, ClearingTouchesOnlyTheNamedValues) {
    const struct {
        const char *what;
        ViewModelCachedProperties properties;
        bool sizeKept;
        bool titleKept;
    } cases[] = {
        {"none", {}, true, true},
        {"size", ViewModelCachedProperties::size, false, true},
        {"title", ViewModelCachedProperties::documentTitle, true, false},
        {"all", ViewModelCachedProperties::all, false, false},
        {"an unknown bit", ViewModelCachedProperties(1), true, true},
    };
    // A new row for each case keeps one clearing from affecting the next.
    for (const auto &c : cases) {
        SectionListItemViewModel viewModel(QStringLiteral("N"));
        viewModel.setCachedSize(QSizeF(1, 2));
        viewModel.setCachedDocumentTitle(QStringLiteral("T"));
        viewModel.setLastEditedScrollLocation(SectionListScrollLocation(QStringLiteral("N"), 3));
        viewModel.clearCachedValues(c.properties);
        EXPECT_EQ(viewModel.cachedSize().has_value(), c.sizeKept) << c.what;
        EXPECT_EQ(viewModel.cachedDocumentTitle().has_value(), c.titleKept) << c.what;
        // The scroll location survives even "all", which covers only the size and the title.
        EXPECT_TRUE(viewModel.lastEditedScrollLocation()) << c.what;
    }
    EXPECT_EQ(ViewModelCachedProperties::all, ViewModelCachedProperties({ViewModelCachedProperties::size,
                                                                        ViewModelCachedProperties::documentTitle}));
    // 6 is the size and title bits together and leaves the lowest bit free, which is why the raw
    // value 1 above clears nothing.
    EXPECT_EQ(ViewModelCachedProperties::all.rawValue(), 6);

    const QList<SectionListItemViewModelPtr> rows = {std::make_shared<SectionListItemViewModel>(QStringLiteral("a")),
                                                     std::make_shared<SectionListItemViewModel>(QStringLiteral("b"))};
    for (const auto &row : rows) {
        row->setCachedSize(QSizeF(1, 1));
        row->setCachedDocumentTitle(QStringLiteral("T"));
    }
    // The list forms clear one value on the rows passed in. Sizes go first, so the titles can be
    // seen to survive until their own call.
    SectionListItemViewModel::clearCachedSizes(rows);
    for (const auto &row : rows) {
        EXPECT_FALSE(row->cachedSize());
        EXPECT_TRUE(row->cachedDocumentTitle());
    }
    SectionListItemViewModel::clearCachedDocumentTitles(rows);
    for (const auto &row : rows)
        EXPECT_FALSE(row->cachedDocumentTitle());
}

TEST(SectionListItemViewModelTests, TwoObjectsForOneNoteAreUnequalButHashAlike) {
    const SectionListItemViewModel first(QStringLiteral("N"));
    const SectionListItemViewModel second(QStringLiteral("N"));
    EXPECT_FALSE(first == second);
    EXPECT_TRUE(first == first);
    // Equal objects must hash alike, but the reverse does not hold: these two share a hash because
    // they share an identifier, and still differ.
    EXPECT_EQ(qHash(first), qHash(second));
    EXPECT_EQ(first.identifier(), QStringLiteral("N"));
}

/*
 * Tests the full-text filter from its stored dictionary to its selection of notes. Two small
 * classes connect it to a real search index: the database hands out a search service, and the
 * service passes the query to the index and counts the calls. With these the tests tell apart a
 * search that finds nothing, one that fails, and one that is not made at all. The stored form is
 * checked alone and inside a compound filter.
 */
#include "Filter/FullTextFilter.h"

#include <gtest/gtest.h>
#include "Filter/CompoundFilter.h"
#include "LibraryManager/Services/FullTextSearch/FullTextSearchIndex.h"
#include "Models/Section.h"
#include "OrvexFoundation/Database/SQLiteDatabase.h"
#include "Platform/Operations/OperationQueue.h"
#include "Platform/Values/Value.h"
#include "Support/TestSupport.h"
#include "FilterTestSupport.h"

using namespace ondrix;
using C = FilterCondition;

namespace {

// Property and condition are variants so that tests can store values of the wrong type. A query of
// nullopt leaves the key out entirely, which is a different case from a query of the wrong type.
QVariantMap stored(const QVariant &property, const QVariant &condition, const std::optional<QVariant> &query) {
    QVariantMap dictionary{{QStringLiteral("property"), property}, {QStringLiteral("condition"), condition}};
    if (query)
        dictionary.insert(QStringLiteral("query"), *query);
    return dictionary;
}

QSet<QString> identifiers(const QSet<Section> &sections) {
    QSet<QString> result;
    for (const Section &section : sections)
        result.insert(section.identifier());
    return result;
}

/// A library whose search service answers from one index.
class IndexSearchService final : public SearchService {
public:
    explicit IndexSearchService(std::shared_ptr<SearchIndex> index) : m_index(std::move(index)) {}
    // The call is counted before the index is checked, so a search without an index still shows up
    // in the count. Its nullopt means that there is no answer, as opposed to an answer without
    // hits.
    std::optional<SearchQueryResult> search(const QString &query) override {
        ++searches;
        if (!m_index)
            return std::nullopt;
        return m_index->search(query);
    }
    int searches = 0;

private:
    std::shared_ptr<SearchIndex> m_index;
};

class IndexDatabase final : public FilterDatabase {
public:
    explicit IndexDatabase(std::shared_ptr<SearchService> service) : m_service(std::move(service)) {}
    QList<Person> peopleMatching(const orvex::Predicate &) override { return {}; }
    QList<Tag> tagsMatching(const orvex::Predicate &) override { return {}; }
    QList<Document> documentsMatching(const orvex::Predicate &) override { return {}; }
    QHash<QString, QStringList> paragraphIdentifiers(const QStringList &) override { return {}; }
    std::shared_ptr<SearchService> fullTextSearchService() const override { return m_service; }

private:
    std::shared_ptr<SearchService> m_service;
};

} // namespace

TEST(FullTextFilterTests, StoredFormRoundTripsAndRefusesWhatItCannotRead) {
    const FullTextFilter filter = FullTextFilter::text(QStringLiteral("budget review"), C::doesNotContain);
    EXPECT_TRUE(platform::dictionariesEqual(
        filter.propertyDictionary(), stored(QStringLiteral("text"), QStringLiteral("doesNotContain"),
                                            QStringLiteral("budget review"))));
    EXPECT_EQ(FullTextFilter::withPropertyDictionary(filter.propertyDictionary()), filter);

    // The property decides first: "title" reads as an empty contains filter although its query is
    // the number 7, which would be refused under "text". A property that is not a text gets no
    // such fallback. Condition names are matched by exact case, so "Contains" is refused.
    const struct { const char *name; QVariantMap dictionary; std::optional<FullTextFilter> expected; } cases[] = {
        {"another property reads as an empty contains",
         stored(QStringLiteral("title"), QStringLiteral("endsWith"), QVariant(7)),
         FullTextFilter::text(QString(), C::contains)},
        {"no query", stored(QStringLiteral("text"), QStringLiteral("contains"), std::nullopt), std::nullopt},
        {"query not a text", stored(QStringLiteral("text"), QStringLiteral("contains"), QVariant(3)), std::nullopt},
        {"unknown condition", stored(QStringLiteral("text"), QStringLiteral("Contains"), QStringLiteral("x")),
         std::nullopt},
        {"condition not a text", stored(QStringLiteral("text"), QVariant(0), QStringLiteral("x")), std::nullopt},
        {"property not a text", stored(QVariant(1), QStringLiteral("contains"), QStringLiteral("x")), std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FullTextFilter::withPropertyDictionary(c.dictionary), c.expected) << c.name;
}

TEST(FullTextFilterTests, ACompoundFilterSkipsAFullTextMemberItCannotRead) {
    QVariantMap good = FullTextFilter::text(QStringLiteral("plan"), C::contains).propertyDictionary();
    // The filter's own dictionary holds only property, condition and query, as the test above
    // shows. Inside a compound filter the type name is added so that the member can be recognised.
    good.insert(QStringLiteral("filterType"), QStringLiteral("FullTextFilter"));
    QVariantMap bad = good;
    bad.remove(QStringLiteral("condition"));
    const CompoundFilter filter = CompoundFilter::withPropertyDictionary(
        {{QStringLiteral("filterOperator"), 0}, {QStringLiteral("filters"), QVariantList{bad, good, bad}}});
    // An assertion that stops the test, because the next line takes the first member and needs the
    // list not to be empty.
    ASSERT_EQ(filter.filters().size(), 1);
    EXPECT_NE(dynamic_cast<const FullTextFilter *>(filter.filters().first().get()), nullptr);
    EXPECT_TRUE(platform::dictionariesEqual(
        CompoundFilter::withPropertyDictionary(filter.propertyDictionary()).propertyDictionary(),
        filter.propertyDictionary()));
}

TEST(FullTextFilterTests, DescriptionAndTerms) {
    EXPECT_EQ(FullTextFilter::text(QStringLiteral("The Budget"), C::contains).minimumDescription(),
              QStringLiteral("The Budget"));
    // Only the presence of the query and the condition's text is checked, so the wording around
    // them can change without breaking this test.
    const QString otherwise = FullTextFilter::text(QStringLiteral("plan"), C::equalTo).minimumDescription();
    EXPECT_TRUE(otherwise.contains(QStringLiteral("plan")) && otherwise.contains(localizedDescription(C::equalTo)))
        << otherwise.toStdString();

    // Normalised words without stop words, each once, whatever the condition.
    for (const C condition : {C::contains, C::doesNotContain})
        EXPECT_EQ(FullTextFilter::text(QString::fromUtf8("The CAF\xC3\x89 of the caf\xC3\xA9 plans"), condition)
                      .matchingTerms(),
                  (QSet<SearchTerm>{SearchTerm::text(QStringLiteral("cafe")), SearchTerm::text(QStringLiteral("plans"))}));
    EXPECT_TRUE(FullTextFilter::text(QStringLiteral("the of"), C::contains).matchingTerms().isEmpty());
}

TEST(FullTextFilterTests, SelectsTheGivenNotesTheIndexFinds) {
    testsupport::ScratchFolder folder;
    const QString path = folder.filePath(QStringLiteral("SearchIndex.fts"));
    auto index = FullTextSearchIndex::withDatabasePath(path);
    index->update({{{QStringLiteral("D"), QStringLiteral("n1")}, QStringLiteral("Budget planning")},
                   {{QStringLiteral("D"), QStringLiteral("n2")}, QStringLiteral("Review")},
                   {{QStringLiteral("D"), QStringLiteral("elsewhere")}, QStringLiteral("Budget")}},
                  {});
    // The update goes through the index's operation queue, so the test waits here; otherwise the
    // searches below could run before the three texts are stored.
    index->operationQueue()->waitUntilAllOperationsAreFinished();
    // The given notes differ from the index on purpose: n3 has no indexed text, and "elsewhere" is
    // indexed but not given. The notes are given no store identifier, while the index entries are
    // filed under "D", and n1 is still found.
    QSet<Section> notes;
    for (const char *identifier : {"n1", "n2", "n3"}) {
        Section section;
        section.setIdentifier(QString::fromLatin1(identifier));
        notes.insert(section);
    }
    const auto ids = [](std::initializer_list<const char *> list) {
        QSet<QString> result;
        for (const char *id : list)
            result.insert(QString::fromLatin1(id));
        return result;
    };
    // Words match by their beginnings and all must occur: "budg plan" finds "Budget planning".
    // doesNotContain gives the given notes minus the found ones, so n3 is selected although it was
    // never indexed. Conditions other than these two select nothing, even for a word that is in
    // the index.
    const struct { const char *query; C condition; QSet<QString> expected; } cases[] = {
        {"budg plan", C::contains, ids({"n1"})},          // found outside the given notes is not added
        {"budget", C::doesNotContain, ids({"n2", "n3"})},
        {"the of", C::contains, ids({})},
        {"the of", C::doesNotContain, ids({})},            // no words select nothing, not everything
        {"budget", C::equalTo, ids({})},
        {"budget", C::startsWith, ids({})},
        {"\"budget\" OR (review*)", C::contains, ids({})}, // syntax is searched as words: "or" is in no note
    };
    IndexDatabase database(std::make_shared<IndexSearchService>(index));
    for (const auto &c : cases)
        EXPECT_EQ(identifiers(FullTextFilter::text(QString::fromUtf8(c.query), c.condition).apply(notes, database)),
                  c.expected)
            << c.query << " " << rawValue(c.condition).toStdString();

    // A failing search selects nothing rather than throwing through the filter.
    {
        // A second connection drops the table while the index stays open, so the next search
        // fails. This variable hides the outer database only within the block; the filter below
        // again uses the one backed by the index.
        orvex::SQLiteDatabase database(path);
        database.execute(QStringLiteral("DROP TABLE SearchIndex"));
    }
    EXPECT_TRUE(FullTextFilter::text(QStringLiteral("budget"), C::contains).apply(notes, database).isEmpty());
    index->close();
}

TEST(FullTextFilterTests, WithoutServiceOrIndexNothingIsSelectedAndEmptyQueriesAreNotSearched) {
    const QSet<Section> notes = filtertests::notes({"n1", "n2"});
    filtertests::EmptyFilterDatabase noService;
    // A missing service must not be taken for a search without hits: doesNotContain would then
    // select both notes.
    EXPECT_TRUE(FullTextFilter::text(QStringLiteral("budget"), C::doesNotContain).apply(notes, noService).isEmpty());

    const auto withoutIndex = std::make_shared<IndexSearchService>(nullptr);
    IndexDatabase database(withoutIndex);
    EXPECT_TRUE(FullTextFilter::text(QStringLiteral("budget"), C::doesNotContain).apply(notes, database).isEmpty());
    // One search was made and gave no answer, so the empty result above comes from the failure and
    // not from skipping the search.
    EXPECT_EQ(withoutIndex->searches, 1);
    EXPECT_TRUE(FullTextFilter::text(QStringLiteral("the"), C::contains).apply(notes, database).isEmpty());
    // The count stays at 1 because "the" is a stop word: no search term is left, and the service
    // is not asked.
    EXPECT_EQ(withoutIndex->searches, 1);
}

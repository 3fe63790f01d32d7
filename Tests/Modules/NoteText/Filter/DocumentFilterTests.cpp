/*
 * Checks which notes a DocumentFilter selects through the properties of their projects, and how
 * the filter describes and stores itself. The first test writes projects to the UI database, then
 * hands selected() notes whose store identifier names one of those projects. The second works on
 * filter values alone and writes no project.
 */
#include "Filter/DocumentFilter.h"

#include <gtest/gtest.h>
#include "FilterDatabaseFixture.h"

using namespace ondrix;
using C = FilterCondition;
using filtertests::ids;

namespace {
class DocumentFilterTests : public filtertests::FilterDatabaseFixture {};
} // namespace

TEST_F(DocumentFilterTests, SelectsTheNotesOfMatchingProjects) {
    Document meeting = project(s("M"), s("Weekly Sync"));
    meeting.setType(DocumentType::meeting);
    meeting.setAuthor(s("Zo\xC3\xAB"));
    write(meeting);
    Document archived = project(s("A"), s("Old Plans"));
    archived.setStatus(DocumentStatus::archived);
    write(archived);
    write(project(s("G"), s("Garden")));
    QSet<Section> given{filtertests::note(s("m1"), s("M")), filtertests::note(s("a1"), s("A")),
                        filtertests::note(s("g1"), s("G"))};
    // This note has no store identifier, so it belongs to none of the written projects. Even "type
    // not meeting" leaves it out and expects a1 and g1: a negated condition picks notes of
    // projects that pass it, not all given notes minus the meeting ones.
    Section orphan;
    orphan.setIdentifier(s("orphan"));
    given.insert(orphan);

    // For type, contains acts as equality, while startsWith on status selects nothing although an
    // archived project exists. Text ignores case and accents, so "zoe" equals the author written
    // above with an accented last letter.
    const struct { const char *name; DocumentFilter filter; QSet<QString> expected; } cases[] = {
        {"type not meeting", DocumentFilter::type(DocumentType::meeting, C::notEqualTo), ids({"a1", "g1"})},
        {"type is meeting", DocumentFilter::type(DocumentType::meeting, C::contains), ids({"m1"})},
        {"status starts with", DocumentFilter::status(DocumentStatus::archived, C::startsWith), {}},
        {"status is", DocumentFilter::status(DocumentStatus::archived, C::equalTo), ids({"a1"})},
        {"title", DocumentFilter::title(s("plan"), C::contains), ids({"a1"})},
        {"author without diacritics", DocumentFilter::author(s("zoe"), C::equalTo), ids({"m1"})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(filtertests::sorted(selected(c.filter, given)), filtertests::sorted(c.expected)) << c.name;
}

TEST_F(DocumentFilterTests, DescriptionsTermsAndStoredForm) {
    // The query alone is the description when the condition is contains for title and author, or
    // equalTo for type and status. The other conditions here are spelled out after the property's
    // name.
    const struct { DocumentFilter filter; QString expected; } cases[] = {
        {DocumentFilter::title(s("Plans"), C::contains), s("Plans")},
        {DocumentFilter::title(s("Plans"), C::endsWith), s("Project title ") + localizedDescription(C::endsWith) + s(" Plans")},
        {DocumentFilter::author(s("Ada"), C::contains), s("Ada")},
        {DocumentFilter::author(s("Ada"), C::startsWith), s("Author ") + localizedDescription(C::startsWith) + s(" Ada")},
        {DocumentFilter::type(DocumentType::event, C::equalTo), s("event")},
        {DocumentFilter::type(DocumentType::event, C::contains), s("Project type ") + localizedDescription(C::contains) + s(" event")},
        {DocumentFilter::status(DocumentStatus::hidden, C::equalTo), s("hidden")},
        {DocumentFilter::status(DocumentStatus::hidden, C::notEqualTo),
         s("Status ") + localizedDescription(C::notEqualTo) + s(" hidden")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.filter.minimumDescription(), c.expected);
        EXPECT_EQ(DocumentFilter::withPropertyDictionary(c.filter.propertyDictionary()), c.filter);
    }
    EXPECT_EQ(DocumentFilter::title(s("Old Plans"), C::doesNotContain).matchingTerms(),
              (QSet<SearchTerm>{SearchTerm::text(s("old")), SearchTerm::text(s("plans"))}));
    EXPECT_TRUE(DocumentFilter::type(DocumentType::event, C::equalTo).matchingTerms().isEmpty());
    EXPECT_TRUE(DocumentFilter::status(DocumentStatus::hidden, C::equalTo).matchingTerms().isEmpty());

    QVariantMap unknownType = DocumentFilter::type(DocumentType::event, C::equalTo).propertyDictionary();
    unknownType.insert(s("query"), s("novel"));
    EXPECT_EQ(DocumentFilter::withPropertyDictionary(unknownType), std::nullopt);
    // The query is still "novel" and the condition equalTo, but an unknown property discards both
    // and reads as an empty title filter. An unknown type under a known property is refused
    // instead.
    unknownType.insert(s("property"), s("colour"));
    EXPECT_EQ(DocumentFilter::withPropertyDictionary(unknownType), DocumentFilter::title(QString(), C::contains));
}

/*
 * Checks how a note identifier is resolved through stored aliases and how a note finds its
 * template. Notes and aliases are written through upsertOrDelete, then looked up by identifier; a
 * lookup tries the note itself first and otherwise follows aliases from one identifier to the next
 * until a note is found. Chains that lead nowhere or run in a circle must end without a result.
 */
#include "LibraryManager/Models/SettingsParts/Alias.h"
#include "LibraryManager/Models/SettingsParts/Template.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseAliases.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseCRUD.h"
#include "UIDatabaseTestSupport.h"

using namespace ondrix;
using uidatabasetests::UIDatabaseFixture;

namespace {

class UIDatabaseAliasesTests : public UIDatabaseFixture {
protected:
    void write(const Section &section) {
        database->performAndWaitThrowingError([&] { upsertOrDelete(*database, section); });
    }
    void alias(const QString &from, const QString &to) {
        database->performAndWaitThrowingError([&] { upsertOrDelete(*database, Alias(from, to)); });
    }
    // Reduces the found note to its identifier, so a test can tell which note a chain ended at. No
    // document parts are requested.
    std::optional<QString> resolved(const QString &identifier) {
        const std::optional<Section> found = resolvedSection(*database, identifier, DocumentParts::none);
        return found ? std::optional<QString>(found->identifier()) : std::nullopt;
    }
};

} // namespace

TEST_F(UIDatabaseAliasesTests, NotesAreFoundDirectlyOrAlongAliasChains) {
    write(note(s("N3"), s("P1"), s("Now")));
    write(note(s("Old"), s("P1"), s("Still here")));
    alias(s("N1"), s("N2"));
    alias(s("N2"), s("N3"));
    // "Old" has both a note and an alias to N3. The stored note wins, so the lookup gives "Old"
    // and does not follow the alias.
    alias(s("Old"), s("N3"));
    alias(s("Lost"), s("Nowhere"));
    struct Case {
        const char *identifier;
        std::optional<QString> expected;
    };
    for (const Case &c : {Case{"N3", s("N3")}, Case{"N2", s("N3")}, Case{"N1", s("N3")}, Case{"Old", s("Old")},
                          Case{"Lost", std::nullopt}, Case{"Unknown", std::nullopt}})
        EXPECT_EQ(resolved(s(c.identifier)), c.expected) << c.identifier;
    EXPECT_EQ(resolveAlias(*database, s("N1")), s("N2"));   // one step only
    EXPECT_EQ(resolveAlias(*database, s("N3")), std::nullopt);
}

TEST_F(UIDatabaseAliasesTests, AnAliasCycleEndsWithNothing) {
    alias(s("A"), s("B"));
    alias(s("B"), s("C"));
    alias(s("C"), s("A"));
    alias(s("Self"), s("Self"));
    // A, B and C point round in a circle and "Self" points to itself, with no note anywhere on the
    // way. The lookup has to notice the repetition, or it would never return.
    EXPECT_EQ(resolved(s("A")), std::nullopt);
    EXPECT_EQ(resolved(s("Self")), std::nullopt);
}

TEST_F(UIDatabaseAliasesTests, NotesWithoutAStoredTemplateHaveNoneAndNoNextNotes) {
    // The three references are no value, a null string and an identifier with no stored template.
    // Each must give no template and an empty list of next notes.
    for (const std::optional<QString> &reference : {std::optional<QString>(), std::optional<QString>(QString()),
                                                     std::optional<QString>(s("Missing:Description"))}) {
        Section section = note(s("N1"), s("P1"));
        section.setTemplateIdentifier(reference);
        EXPECT_FALSE(templateOf(*database, section));
        EXPECT_TRUE(nextTemplateSections(*database, section, DocumentParts::none).isEmpty());
    }
}

/*
 * Writes templates, smart overviews and aliases through the update overloads and reads them back
 * by identifier, predicate or original identifier. The tests pin down where the kinds differ when
 * marked deleted, and what deleting a value twice does.
 */
#include "LibraryManager/Services/UIDatabase/UIDatabaseSettingsParts.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseAliases.h"
#include "LibraryManager/Models/SettingsParts/Alias.h"
#include "LibraryManager/Models/SettingsParts/SmartOverview.h"
#include "LibraryManager/Models/SettingsParts/Template.h"
#include "UIDatabaseQueryTestSupport.h"

using namespace ondrix;
using uidatabasetests::UIDatabaseQueryFixture;

namespace {

class UIDatabaseSettingsPartsTests : public UIDatabaseQueryFixture {};

} // namespace

TEST_F(UIDatabaseSettingsPartsTests, MarkedDeletedRemovesSmartOverviewsButTemplatesAreStillWritten) {
    Template value;
    value.setMarkedDeleted(true);
    ondrix::update(*database, value);
    const std::optional<Template> stored = template_(*database, value.identifier());
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->markedDeleted());

    // The overview is stored unmarked first, so its absence at the end comes from the marked
    // update and not from never having been written.
    SmartOverview overview;
    ondrix::update(*database, overview);
    ASSERT_TRUE(smartOverview(*database, overview.identifier()));
    overview.setMarkedDeleted(true);
    ondrix::update(*database, overview);
    EXPECT_FALSE(smartOverview(*database, overview.identifier()));
}

TEST_F(UIDatabaseSettingsPartsTests, TheFamilyReadsWritesAndDeletes) {
    // The two form a chain, Older to Old to New, so a lookup that followed aliases would find more
    // than one.
    const Alias first(s("Old"), s("New"));
    const Alias second(s("Older"), s("Old"));
    ondrix::update(*database, first);
    ondrix::update(*database, second);
    EXPECT_EQ(keys(aliases(*database, QStringList{first.identifier(), s("Missing")})), QSet<QString>{first.identifier()});
    // An empty optional sets no condition, so both aliases come back.
    EXPECT_EQ(aliases(*database, std::optional<orvex::Predicate>()).size(), 2);
    // Only the second alias has Older as its original; the match is exact and does not go on to
    // the alias for Old.
    EXPECT_EQ(aliases(*database, s("Older")).size(), 1);   // by original identifier
    deleteValue(*database, first);
    EXPECT_FALSE(alias(*database, first.identifier()));
    EXPECT_NO_THROW(deleteValue(*database, first));   // already gone: logged, nothing else
}

/*
 * Checks that starting a share installs the Mac table widget factory as the shared one; that slot
 * outlives the harness, so it is cleared before and after.
 */
#include "OndrixMacEditor/TextEditor/Tables/MacTableWidgetFactory.h"
#include "ShareHarness.h"
#include "Tables/TableWidgetFactory.h"

using namespace ondrix;
using namespace sharetests;

TEST(ShareTableViewsTests, TheShareWindowShowsTablesWithTheEditorsTableViews) {
    TableWidgetFactory::setShared(nullptr);
    {
        ShareHarness harness;
        harness.start({textItem(QStringLiteral("Hello"))});
        EXPECT_TRUE(std::dynamic_pointer_cast<MacTableWidgetFactory>(TableWidgetFactory::shared()));
    }
    TableWidgetFactory::setShared(nullptr);
}

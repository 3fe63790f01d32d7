#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "ObjectStoreTestSupport.h"
#include "OrvexFoundation/ObjectStore/FetchRequest.h"
#include "OrvexFoundation/ObjectStore/ManagedObject.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "OrvexFoundation/ObjectStore/PersistentStore.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "Support/TestSupport.h"

using orvex::ManagedObject;
using orvex::ManagedObjectContext;
using testsupport::s;

namespace {

orvex::FetchRequest itemsWhere(const QString &format) {
    return orvex::FetchRequest{s("Item"), orvex::Predicate::withFormat(format), {}, 0, {}, {}, {}, false, true};
}

} // namespace

// A large save hands its objects to a thread of their own to be freed while
// the context goes on: what the caller still holds stays whole and usable,
// what nobody holds is freed, and the next saves see every row.
TEST(SavedObjectReleaseThreadTests, ALargeSavesObjectsAreFreedElsewhereAndThoseStillHeldStayUsable) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto store = std::make_shared<orvex::PersistentStore>(objectstoretest::itemModel(), folder.filePath(s("store.db")));
    auto context = ManagedObjectContext::create(ManagedObjectContext::ConcurrencyType::mainQueue, store);
    constexpr int perSave = 3000, saves = 3;
    std::vector<std::shared_ptr<ManagedObject>> held;
    std::vector<std::weak_ptr<ManagedObject>> dropped;
    for (int save = 0; save < saves; ++save) {
        for (int index = 0; index < perSave; ++index) {
            auto object = context->insertNewObject(s("Item"));
            object->setValue(s("n%1-%2").arg(save).arg(index), s("name"));
            object->setValue(qint64(index), s("count"));
            object->setValue(s("t"), s("tag"));
            if (index % 1000 == 0)
                held.push_back(object);
            else if (index % 1000 == 1)
                dropped.push_back(object);
        }
        context->save();
        // Changing what was just saved, while its batch is being freed.
        for (const auto &object : held)
            object->setValue(object->value(s("score")).toDouble() + 1, s("score"));
        context->save();
    }
    for (const auto &object : held) {
        EXPECT_TRUE(object->value(s("name")).toString().startsWith(u'n'));
        EXPECT_EQ(object->value(s("tag")).toString(), s("t"));
    }
    EXPECT_EQ(context->fetch(itemsWhere(s("TRUEPREDICATE"))).size(), perSave * saves);
    // Each held object was scored once per save from its own on.
    const qsizetype heldPerSave = perSave / 1000;
    for (int save = 0; save < saves; ++save) {
        EXPECT_EQ(context->fetch(itemsWhere(s("score == %1").arg(saves - save))).size(), heldPerSave) << save;
    }
    context.reset();   // waits for the last release
    for (const auto &weak : dropped)
        EXPECT_TRUE(weak.expired());
}

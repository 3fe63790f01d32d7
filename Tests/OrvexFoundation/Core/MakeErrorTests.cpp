/*
 * Checks that an error built by makeError keeps what it was given and names its domain after the
 * reporting object. The domain comes either as a string or from the object's type, which the small
 * types here supply. The errors come back as pointers, so throwing one means dereferencing it
 * first.
 */
#include "OrvexFoundation/Core/MakeError.h"

#include <gtest/gtest.h>
#include "Support/TestSupport.h"

namespace makeerrortests {

struct Component {
    // The virtual destructor makes Component polymorphic, which lets typeid find the derived class
    // behind a base reference; without it asBase below would report Component.
    virtual ~Component() = default;
};
struct LibraryManagerStandIn : Component {};
template <typename T>
struct Holder {};
struct Inner {};

} // namespace makeerrortests

using namespace makeerrortests;

TEST(MakeErrorTests, CarriesEveryFieldAndTheUnderlyingError) {
    const auto underlying = orvex::makeError(QStringLiteral("Disk"), 28, QStringLiteral("No space left"));
    const auto error = orvex::makeError(QStringLiteral("StoreManager"), 50, QStringLiteral("Could not set up"),
                                        underlying, QStringLiteral("The disk is full"), QStringLiteral("Free space"));
    EXPECT_EQ(error->domain(), QStringLiteral("StoreManager"));
    EXPECT_EQ(error->code(), 50);
    EXPECT_EQ(error->description(), QStringLiteral("Could not set up"));
    EXPECT_STREQ(error->what(), "Could not set up");
    EXPECT_EQ(error->failureReason(), QStringLiteral("The disk is full"));
    EXPECT_EQ(error->recoverySuggestion(), QStringLiteral("Free space"));
    // Compares pointers, so the very same underlying error must come back, not an equal one; the
    // assertion ends the test before a null could be dereferenced.
    ASSERT_EQ(error->underlyingError(), underlying);
    EXPECT_EQ(error->underlyingError()->code(), 28);

    const auto bare = orvex::makeError(QStringLiteral("X"), 1, QStringLiteral("d"));
    EXPECT_EQ(bare->underlyingError(), nullptr);
    EXPECT_TRUE(bare->failureReason().isEmpty());
    EXPECT_TRUE(bare->recoverySuggestion().isEmpty());
}

TEST(MakeErrorTests, DomainIsTheReportingObjectsClassName) {
    const LibraryManagerStandIn manager;
    const Component &asBase = manager;
    // A null pointer has no object to ask, so the static type names the domain.
    const Component *nullComponent = nullptr;
    EXPECT_EQ(orvex::makeError(manager, 40, QString())->domain(), QStringLiteral("LibraryManagerStandIn"));
    EXPECT_EQ(orvex::makeError(&manager, 40, QString())->domain(), QStringLiteral("LibraryManagerStandIn"));
    // The dynamic type reports, not the static one.
    EXPECT_EQ(orvex::makeError(asBase, 40, QString())->domain(), QStringLiteral("LibraryManagerStandIn"));
    EXPECT_EQ(orvex::makeError(nullComponent, 40, QString())->domain(), QStringLiteral("Component"));
    // Only the outer namespace is dropped; the template argument keeps its own.
    EXPECT_EQ(orvex::makeError(Holder<Inner>(), 1, QString())->domain(),
              QStringLiteral("Holder<makeerrortests::Inner>"));
}

TEST(MakeErrorTests, ErrorsCanBeThrownAndCaughtAsTheBase) {
    bool caught = false;
    try {
        throw *orvex::makeError(QStringLiteral("LibraryManager"), 40, QStringLiteral("The folder could not be created"));
    } catch (const orvex::Error &error) {
        EXPECT_EQ(error.code(), 40);
        EXPECT_EQ(error.description(), QStringLiteral("The folder could not be created"));
        caught = true;
    }
    EXPECT_TRUE(caught);
}

/*
 * Checks how an event turns into text and how an event response reaches its receiver. The expected
 * text contains the address of the event, so an event is compared in place and not through a copy.
 * A response is built from a target with a member function or from a block, and the paths
 * collected on either side show which one was called.
 */
#include "LibraryManager/FileSystemObserver/FDFileSystemEvent.h"

#include <limits>
#include "LibraryManager/FileSystemObserver/FDEventResponse.h"
#include "FileSystemObserverTestSupport.h"
#include "Support/TestSupport.h"

using ondrix::FDEventResponse;
using ondrix::FDFileSystemEvent;
using platform::Date;

namespace {

// Hexadecimal in lower case without leading zeros, the form expected between the class name and
// the closing bracket.
QString address(const void *object) {
    return QStringLiteral("0x") + QString::number(reinterpret_cast<quintptr>(object), 16);
}

} // namespace

TEST(FDFileSystemEventTests, DescriptionListsEveryValueUnderTheClassNameAndAddress) {
    const struct {
        FDFileSystemEvent event;
        // Text after the address. The second case takes the limits: flags 0x80000001 must read
        // 2147483649, which a signed 32-bit conversion would turn negative.
        const char *rest;
    } cases[] = {
        {FDFileSystemEvent::fileEventWithPath(QStringLiteral("/Users/Shared/Mirror"), Date(), 1, 0),
         "\npath: /Users/Shared/Mirror\ndate: 2001-01-01 00:00:00 +0000\nidentifier: 1\nflags: 0"},
        {FDFileSystemEvent(QStringLiteral("/a b/ü"), Date::withTimeIntervalSince1970(1700000000.0),
                           std::numeric_limits<quint64>::max(), 0x80000001u),
         "\npath: /a b/ü\ndate: 2023-11-14 22:13:20 +0000\nidentifier: 18446744073709551615\nflags: 2147483649"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.event.description(),
                  QStringLiteral("<FDFileSystemEvent:") + address(&c.event) + QStringLiteral(">") +
                      QString::fromUtf8(c.rest));
}

TEST(FDEventResponseTests, CallsALivingTargetOrTheBlockAndNothingForAGoneTarget) {
    struct Base {
        virtual ~Base() = default;
        void didChange(const FDFileSystemEvent &event) { paths.append(event.path()); }
        QStringList paths;
    };
    // The target is a Derived while the member function belongs to Base, so the response must
    // accept an inherited method.
    struct Derived : Base {};
    const FDFileSystemEvent event(QStringLiteral("/x"), Date(), 7, 1);

    auto target = std::make_shared<Derived>();
    const auto toTarget = FDEventResponse::eventResponseWithTarget(target, &Base::didChange);
    EXPECT_TRUE(toTarget->hasSelector());
    EXPECT_EQ(toTarget->target().get(), static_cast<void *>(target.get()));
    toTarget->invokeWithFileSystemEvent(event);
    EXPECT_EQ(target->paths, QStringList{QStringLiteral("/x")});

    QStringList blockPaths;
    const auto toBlock =
        FDEventResponse::eventResponseWithBlock([&](const FDFileSystemEvent &e) { blockPaths.append(e.path()); });
    EXPECT_FALSE(toBlock->hasSelector());
    toBlock->invokeWithFileSystemEvent(event);
    EXPECT_EQ(blockPaths, QStringList{QStringLiteral("/x")});

    // This was the test's only owning pointer, so the null target below shows that the response
    // does not keep it alive.
    target.reset();
    EXPECT_EQ(toTarget->target(), nullptr);
    toTarget->invokeWithFileSystemEvent(event);  // nothing left to call
}

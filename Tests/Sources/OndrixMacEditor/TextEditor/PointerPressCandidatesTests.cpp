#include <gtest/gtest.h>
#include "OndrixMacEditor/TextEditor/PointerPressCandidates.h"

using ondrix::PointerPressCandidates;
using Kind = PointerPressCandidates::DragStep::Kind;

namespace {

constexpr qreal pointerPressDragDistance = 10;

} // namespace

// A click stands while the pointer stays within the drag distance of where
// the press began (measured as a Manhattan length), and is given up for
// good once it leaves it, even if it comes back.
TEST(PointerPressCandidatesTests, aClickStandsOnlyWhileThePointerStaysNearThePress) {
    const struct {
        const char *name;
        QList<QPointF> moves;
        bool clicks;
    } cases[] = {
        {"released without a move", {}, true},
        {"a small wobble", {QPointF(13, 22), QPointF(16, 20)}, true},
        {"just short of the distance", {QPointF(14, 25)}, true},
        {"exactly the distance away", {QPointF(15, 25)}, false},
        {"away and back", {QPointF(40, 20), QPointF(10, 20)}, false},
    };
    for (const auto &c : cases) {
        PointerPressCandidates press;
        press.pressOnAttachmentCharacter(4, QPointF(10, 20));
        press.pressOnLink(QUrl(QStringLiteral("https://example.org/")), QPointF(10, 20));
        for (const QPointF &to : c.moves)
            press.move(to, pointerPressDragDistance);
        const PointerPressCandidates::Release released = press.release();
        EXPECT_EQ(released.attachmentClick, c.clicks ? std::optional<qsizetype>(4) : std::nullopt) << c.name;
        EXPECT_EQ(released.linkClick.has_value(), c.clicks) << c.name;
        EXPECT_FALSE(press.release().attachmentClick) << c.name << ": a release takes the click";
    }
}

// Dragging a file attachment out starts once, when the held pointer has
// gone the drag distance; until then the move is held back, and a release
// or a new press forgets it.
TEST(PointerPressCandidatesTests, aFileAttachmentDragStartsOnceFarEnoughAway) {
    PointerPressCandidates press;
    EXPECT_EQ(press.dragStep(QPointF(50, 50), pointerPressDragDistance).kind, Kind::none) << "nothing pressed";

    press.pressOnFileAttachment(7, QPointF(0, 0));
    EXPECT_EQ(press.dragStep(QPointF(3, 3), pointerPressDragDistance).kind, Kind::waiting);
    const PointerPressCandidates::DragStep start = press.dragStep(QPointF(6, 4), pointerPressDragDistance);
    EXPECT_EQ(start.kind, Kind::start);
    EXPECT_EQ(start.characterIndex, 7);
    EXPECT_EQ(press.dragStep(QPointF(30, 30), pointerPressDragDistance).kind, Kind::none) << "started once";

    press.pressOnFileAttachment(7, QPointF(0, 0));
    (void)press.release();
    EXPECT_EQ(press.dragStep(QPointF(30, 30), pointerPressDragDistance).kind, Kind::none) << "released";
    press.pressOnFileAttachment(7, QPointF(0, 0));
    press.clear();
    EXPECT_EQ(press.dragStep(QPointF(30, 30), pointerPressDragDistance).kind, Kind::none) << "a new press";
}

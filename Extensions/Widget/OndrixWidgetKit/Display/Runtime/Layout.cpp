/*
 * Lays out a view tree in two passes that share one Layouter: measure tells how large a node
 * becomes for a proposed size, then arrange walks down with the same proposals and fixes where
 * everything lies. Stacks go through planStack in both passes, which keeps sizes and positions in
 * agreement. Measured sizes are cached for the life of the Layouter, which is one call of layout.
 * The functions after the class only read the finished tree, to find nodes by role and to tell
 * which URL a point leads to.
 */
#include "OndrixWidgetKit/Display/Runtime/Layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <numeric>
#include "OndrixWidgetKit/Display/Runtime/FontResolution.h"

namespace ondrix::widgetui {

namespace {

using NodePointer = std::shared_ptr<const ViewNode>;
// As a proposal this asks a view how long it could grow, which planStack uses to tell flexible
// children from rigid ones.
constexpr double infinity = std::numeric_limits<double>::infinity();

/// The size a parent offers; none on an axis asks for the ideal size.
struct Proposal {
    std::optional<double> width;
    std::optional<double> height;

    [[nodiscard]] std::optional<double> along(Axis axis) const { return axis == Axis::horizontal ? width : height; }
    // Lets planStack be written once for both directions: on(vertical, 30, 100) is a width of 100
    // and a height of 30.
    static Proposal on(Axis axis, std::optional<double> along, std::optional<double> across) {
        return axis == Axis::horizontal ? Proposal{along, across} : Proposal{across, along};
    }
};

double along(Axis axis, QSizeF size) { return axis == Axis::horizontal ? size.width() : size.height(); }
double across(Axis axis, QSizeF size) { return axis == Axis::horizontal ? size.height() : size.width(); }
QSizeF sizeOn(Axis axis, double alongLength, double acrossLength) {
    return axis == Axis::horizontal ? QSizeF(alongLength, acrossLength) : QSizeF(acrossLength, alongLength);
}

// These kinds hand their child's layout priority up to the parent. A stack is not among them, so a
// priority set inside it does not affect how the stack itself competes.
bool isTransparentWrapper(ViewNode::Kind kind) {
    switch (kind) {
    case ViewNode::Kind::frame:
    case ViewNode::Kind::padding:
    case ViewNode::Kind::background:
    case ViewNode::Kind::offset:
    case ViewNode::Kind::link:
    case ViewNode::Kind::widgetURL: return true;
    default: return false;
    }
}

// A priority set on the node wins; otherwise wrappers are followed down through their first child.
// A padded text with priority 1 therefore counts as 1 in its stack, while anything else without a
// priority counts as 0.
double priorityOf(const ViewNode &node) {
    if (node.layoutPriority)
        return *node.layoutPriority;
    if (isTransparentWrapper(node.kind) && !node.children.isEmpty())
        return priorityOf(*node.children.first());
    return 0.0;
}

// The share of the spare room that goes before a child: with 40 points to spare, center moves it
// by 20 and trailing by 40.
double factor(HorizontalAlignment alignment) {
    return alignment == HorizontalAlignment::leading ? 0.0 : alignment == HorizontalAlignment::center ? 0.5 : 1.0;
}
double factor(VerticalAlignment alignment) {
    return alignment == VerticalAlignment::top ? 0.0 : alignment == VerticalAlignment::center ? 0.5 : 1.0;
}

// An absent length stays absent, so a padded view asked for its ideal size asks its child for the
// same. A length never drops below zero: 10 less 16 gives 0.
std::optional<double> shrunk(std::optional<double> length, double by) {
    if (!length)
        return std::nullopt;
    return std::max(0.0, *length - by);
}

class Layouter {
public:
    /// Memoised: a stack measures each child several times, and nested
    /// stacks would otherwise multiply that at every level.
    QSizeF measure(const ViewNode &node, Proposal proposal, Axis parentAxis) const;
    LaidOutView arrange(const NodePointer &node, Proposal proposal, QPointF origin, Axis parentAxis) const;

private:
    QSizeF measureAnew(const ViewNode &node, Proposal proposal, Axis parentAxis) const;
    using MeasureKey = std::tuple<const ViewNode *, std::optional<double>, std::optional<double>, Axis>;
    // Keyed by node address, so a node has to stay alive as long as the cache does. The parent's
    // axis belongs to the key because a spacer grows along that axis, and the same proposal gives
    // it another size in another kind of stack.
    mutable std::map<MeasureKey, QSizeF> m_measured;

    // The lists are indexed like the stack's children, not in the order in which room was handed
    // out.
    struct StackPlan {
        QList<Proposal> proposals;
        QList<QSizeF> sizes;
        double spacing = 0.0;
        QSizeF total;
    };
    StackPlan planStack(const ViewNode &stack, Proposal proposal) const;
    TextLines textLines(const ViewNode &node, Proposal proposal) const;
    QSizeF imageSize(const ViewNode &node, Proposal proposal) const;
    QSizeF frameSize(const ViewNode &node, Proposal proposal, QSizeF childSize) const;
    Proposal frameChildProposal(const ViewNode &node, Proposal proposal) const;
};

// Shared by both passes, so the lines that were measured are also the lines that get placed.
TextLines Layouter::textLines(const ViewNode &node, Proposal proposal) const {
    return layoutText(node.text, resolvedFont(node.font), proposal.width, proposal.height, node.lineLimit,
                      node.truncation);
}

QSizeF Layouter::imageSize(const ViewNode &node, Proposal proposal) const {
    const QSizeF natural = node.image.size;
    if (!node.resizable)
        return natural;
    const double width = proposal.width.value_or(natural.width());
    const double height = proposal.height.value_or(natural.height());
    // The check for an empty natural size also keeps the divisions below from dividing by zero.
    if (!node.aspectFit || natural.isEmpty())
        return {width, height};
    const bool widthBounded = std::isfinite(width);
    const bool heightBounded = std::isfinite(height);
    double scale = 1.0;
    // The tighter axis decides, so the image fits whole: a natural 20 by 10 offered 100 by 30
    // scales by min(5, 3) = 3 to 60 by 30. An infinite axis sets no bound, and with two of them
    // the natural size stays.
    if (widthBounded && heightBounded)
        scale = std::min(width / natural.width(), height / natural.height());
    else if (widthBounded)
        scale = width / natural.width();
    else if (heightBounded)
        scale = height / natural.height();
    return natural * scale;
}

// A fixed length replaces the parent's offer for the child; an axis without one passes the offer
// on. Both passes must use this, or the child would be placed at another size than it was measured
// at.
Proposal Layouter::frameChildProposal(const ViewNode &node, Proposal proposal) const {
    return {node.width ? node.width : proposal.width, node.height ? node.height : proposal.height};
}

// Settles each axis on its own. A fixed length wins even over a larger child, so 50 around a child
// of 70 stays 50. A filling axis takes the offer but never less than the child, and with no offer
// to fill it hugs the child like a plain frame.
QSizeF Layouter::frameSize(const ViewNode &node, Proposal proposal, QSizeF childSize) const {
    const auto length = [](std::optional<double> fixed, bool fills, std::optional<double> offered, double child) {
        if (fixed)
            return *fixed;
        if (fills && offered)
            return std::max(*offered, child);
        return child;
    };
    return {length(node.width, node.maxWidthInfinite, proposal.width, childSize.width()),
            length(node.height, node.maxHeightInfinite, proposal.height, childSize.height())};
}

// Decides what each child is offered along the axis and records the size it answers with. It runs
// once to measure the stack and again to arrange it, and must come to the same plan for the same
// proposal; the cached child sizes keep the repeat cheap.
Layouter::StackPlan Layouter::planStack(const ViewNode &stack, Proposal proposal) const {
    StackPlan plan;
    const Axis axis = stack.axis;
    const qsizetype count = stack.children.size();
    plan.spacing = stack.spacing.value_or(View::standardSpacing);
    plan.proposals.resize(count);
    plan.sizes.resize(count);
    if (count == 0)
        return plan;
    const std::optional<double> acrossOffer = axis == Axis::horizontal ? proposal.height : proposal.width;
    const double totalSpacing = plan.spacing * double(count - 1);
    const std::optional<double> alongOffer = proposal.along(axis);

    // Without an offer there is no room to share out, so each child is asked for its ideal length.
    if (!alongOffer) {
        for (qsizetype index = 0; index < count; ++index) {
            plan.proposals[index] = Proposal::on(axis, std::nullopt, acrossOffer);
            plan.sizes[index] = measure(*stack.children.at(index), plan.proposals[index], axis);
        }
    } else {
        QList<double> minimum(count);
        QList<double> flexibility(count);
        QList<double> priority(count);
        QList<bool> isSpacer(count);
        for (qsizetype index = 0; index < count; ++index) {
            const ViewNode &child = *stack.children.at(index);
            // An offer of zero draws out the shortest length a child accepts and an infinite one
            // the longest; the gap is its flexibility. A frame fixed at 50 answers 50 to both and
            // gets 0, while a spacer gets infinity.
            minimum[index] = along(axis, measure(child, Proposal::on(axis, 0.0, acrossOffer), axis));
            const double maximum = along(axis, measure(child, Proposal::on(axis, infinity, acrossOffer), axis));
            flexibility[index] = maximum - minimum[index];
            priority[index] = priorityOf(child);
            isSpacer[index] = child.kind == ViewNode::Kind::spacer;
        }
        // Within one priority the views come before the spacers, which take
        // what the views leave (a text beside a spacer gets all but the
        // spacer's minimum); then the least flexible first, so the room that
        // one leaves goes to the more flexible ones.
        const auto sameGroup = [&](qsizetype a, qsizetype b) {
            return priority[a] == priority[b] && isSpacer[a] == isSpacer[b];
        };
        // Child indices are sorted instead of the children, since the plan has to keep the
        // children's own order.
        QList<qsizetype> order(count);
        std::iota(order.begin(), order.end(), 0);
        // A stable sort, so equally flexible children are served in the order they stand in the
        // stack.
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            if (priority[a] != priority[b])
                return priority[a] > priority[b];
            if (isSpacer[a] != isSpacer[b])
                return !isSpacer[a];
            return flexibility[a] < flexibility[b];
        });
        double available = *alongOffer - totalSpacing;
        qsizetype position = 0;
        while (position < count) {
            qsizetype groupEnd = position;
            while (groupEnd < count && sameGroup(order[position], order[groupEnd]))
                ++groupEnd;
            // Later groups keep at least their minimum.
            double reserved = 0.0;
            // With 90 available, a text and a spacer of minimum 10, the text is offered 80; if it
            // takes 50, the spacer is then offered the remaining 40.
            for (qsizetype later = groupEnd; later < count; ++later)
                reserved += minimum[order[later]];
            double groupAvailable = available - reserved;
            for (qsizetype member = position; member < groupEnd; ++member) {
                const qsizetype index = order[member];
                // Divides by the members still waiting, so what one leaves is split among the
                // rest: of 90 for two views the first is offered 45, and if it takes 30 the second
                // is offered 60. A child may take more than its offer and push the remainder below
                // zero, hence the clamp.
                const double offer = std::max(0.0, groupAvailable / double(groupEnd - member));
                plan.proposals[index] = Proposal::on(axis, offer, acrossOffer);
                plan.sizes[index] = measure(*stack.children.at(index), plan.proposals[index], axis);
                groupAvailable -= along(axis, plan.sizes[index]);
                // Both counts are charged: groupAvailable ends with this group, while available
                // carries over to the next one.
                available -= along(axis, plan.sizes[index]);
            }
            position = groupEnd;
        }
    }
    // The length adds up what the children took, not what was offered, so a stack can end up
    // shorter than its offer, or longer when the children's minimums do not fit.
    double alongTotal = totalSpacing;
    double acrossTotal = 0.0;
    for (const QSizeF &size : plan.sizes) {
        alongTotal += along(axis, size);
        acrossTotal = std::max(acrossTotal, across(axis, size));
    }
    plan.total = sizeOn(axis, alongTotal, acrossTotal);
    return plan;
}

QSizeF Layouter::measure(const ViewNode &node, Proposal proposal, Axis parentAxis) const {
    const MeasureKey key{&node, proposal.width, proposal.height, parentAxis};
    if (const auto found = m_measured.find(key); found != m_measured.end())
        return found->second;
    // Nothing is stored until the whole subtree is measured; the children have added their own
    // entries by then.
    const QSizeF size = measureAnew(node, proposal, parentAxis);
    m_measured.emplace(key, size);
    return size;
}

// Works out a size without consulting the cache for this node, though children go through measure
// and are cached. Its cases have to agree with those of arrange, because parents position a child
// by the size given here.
QSizeF Layouter::measureAnew(const ViewNode &node, Proposal proposal, Axis parentAxis) const {
    switch (node.kind) {
    case ViewNode::Kind::empty: return {0.0, 0.0};
    case ViewNode::Kind::stack: return planStack(node, proposal).total;
    case ViewNode::Kind::spacer: {
        // Grows along the parent's axis only and has no thickness across it. With a minimum of 8
        // it takes 30 when offered 30, and 8 when offered 5 or nothing.
        const double minimum = node.minLength.value_or(View::standardSpacing);
        const double length = std::max(minimum, proposal.along(parentAxis).value_or(minimum));
        return sizeOn(parentAxis, length, 0.0);
    }
    case ViewNode::Kind::text: return textLines(node, proposal).size();
    case ViewNode::Kind::image: return imageSize(node, proposal);
    // Takes what it is offered without asking its content, which can be built only once the size
    // is known; an axis with no offer gets 10 points.
    case ViewNode::Kind::geometryReader: return {proposal.width.value_or(10.0), proposal.height.value_or(10.0)};
    case ViewNode::Kind::frame: {
        const QSizeF child = measure(*node.children.first(), frameChildProposal(node, proposal), parentAxis);
        return frameSize(node, proposal, child);
    }
    case ViewNode::Kind::padding: {
        const QMarginsF &insets = node.insets;
        // The insets come off the offer and go back onto the result: offered 100 with 8 on either
        // side, the child is offered 84, and a child that takes 60 makes the padded view 76 wide.
        const Proposal inner{shrunk(proposal.width, insets.left() + insets.right()),
                             shrunk(proposal.height, insets.top() + insets.bottom())};
        const QSizeF child = measure(*node.children.first(), inner, parentAxis);
        return {child.width() + insets.left() + insets.right(), child.height() + insets.top() + insets.bottom()};
    }
    // These add no room of their own. An offset in particular shifts its child only in arrange, so
    // the stack around it reserves the unshifted place.
    case ViewNode::Kind::background:
    case ViewNode::Kind::offset:
    case ViewNode::Kind::link:
    case ViewNode::Kind::widgetURL: return measure(*node.children.first(), proposal, parentAxis);
    }
    return {0.0, 0.0};
}

// Places the node at the origin its parent chose and recurses. The proposal must be the one the
// parent measured with, since another one could yield a size that no longer fits that origin.
LaidOutView Layouter::arrange(const NodePointer &pointer, Proposal proposal, QPointF origin, Axis parentAxis) const {
    const ViewNode &node = *pointer;
    LaidOutView laidOut;
    // Shared ownership keeps the node alive in the result, which also keeps its address in the
    // cache from being reused by another node.
    laidOut.node = pointer;
    switch (node.kind) {
    case ViewNode::Kind::empty:
    case ViewNode::Kind::spacer:
    case ViewNode::Kind::image: laidOut.frame = QRectF(origin, measure(node, proposal, parentAxis)); break;
    case ViewNode::Kind::text:
        // The text is broken anew because the cache holds sizes only, and drawing needs the lines.
        laidOut.text = textLines(node, proposal);
        laidOut.frame = QRectF(origin, laidOut.text.size());
        break;
    case ViewNode::Kind::stack: {
        const StackPlan plan = planStack(node, proposal);
        laidOut.frame = QRectF(origin, plan.total);
        double position = 0.0;
        for (qsizetype index = 0; index < node.children.size(); ++index) {
            const QSizeF size = plan.sizes.at(index);
            QPointF childOrigin;
            // Children align within the stack's own size, not within the offer: a child 40 wide in
            // a stack 100 wide starts 60 points in when trailing.
            if (node.axis == Axis::vertical)
                childOrigin = QPointF(origin.x() + (plan.total.width() - size.width()) * factor(node.horizontalAlignment),
                                      origin.y() + position);
            else
                childOrigin = QPointF(origin.x() + position,
                                      origin.y() + (plan.total.height() - size.height()) * factor(node.verticalAlignment));
            laidOut.children.append(arrange(node.children.at(index), plan.proposals.at(index), childOrigin, node.axis));
            // Steps by the planned size and not by the child's frame, so an offset child leaves
            // its siblings where they are.
            position += along(node.axis, size) + plan.spacing;
        }
        break;
    }
    case ViewNode::Kind::geometryReader: {
        const QSizeF size = measure(node, proposal, parentAxis);
        laidOut.frame = QRectF(origin, size);
        // The content is built here, for the final size, and placed from the top-left corner
        // without centring. Its own size does not change the reader's frame.
        const View content = node.content(size);
        laidOut.children.append(arrange(content.nodePointer(), {size.width(), size.height()}, origin, parentAxis));
        break;
    }
    case ViewNode::Kind::frame: {
        const Proposal childProposal = frameChildProposal(node, proposal);
        const QSizeF childSize = measure(*node.children.first(), childProposal, parentAxis);
        const QSizeF size = frameSize(node, proposal, childSize);
        laidOut.frame = QRectF(origin, size);
        // The spare room is negative when the child is larger than a fixed frame, so a centred
        // child sticks out evenly: a child of 70 in a frame of 50 starts at -10.
        const QPointF childOrigin(origin.x() + (size.width() - childSize.width()) * factor(node.alignment.horizontal),
                                  origin.y() + (size.height() - childSize.height()) * factor(node.alignment.vertical));
        laidOut.children.append(arrange(node.children.first(), childProposal, childOrigin, parentAxis));
        break;
    }
    case ViewNode::Kind::padding: {
        const QMarginsF &insets = node.insets;
        const Proposal inner{shrunk(proposal.width, insets.left() + insets.right()),
                             shrunk(proposal.height, insets.top() + insets.bottom())};
        LaidOutView child = arrange(node.children.first(), inner, origin + QPointF(insets.left(), insets.top()), parentAxis);
        // The frame is read before the child is moved into the list on the next line.
        laidOut.frame = child.frame.marginsAdded(insets);
        laidOut.children.append(std::move(child));
        break;
    }
    case ViewNode::Kind::offset: {
        LaidOutView child = arrange(node.children.first(), proposal, origin + node.offset, parentAxis);
        // Records the shifted place, so a background or link wrapped around the offset follows
        // what is drawn.
        laidOut.frame = child.frame;
        laidOut.children.append(std::move(child));
        break;
    }
    case ViewNode::Kind::background:
    case ViewNode::Kind::link:
    case ViewNode::Kind::widgetURL: {
        LaidOutView child = arrange(node.children.first(), proposal, origin, parentAxis);
        laidOut.frame = child.frame;
        laidOut.children.append(std::move(child));
        break;
    }
    }
    return laidOut;
}

// Visits a node before its children, which gives find its depth-first order. The pointers lead
// into the tree itself and hold only while that tree lives unchanged.
void collect(const LaidOutView &view, const QString &role, QList<const LaidOutView *> &found) {
    if (view.node->role == role)
        found.append(&view);
    for (const LaidOutView &child : view.children)
        collect(child, role, found);
}

// Children are searched before the node itself, so a nested link wins over the one around it, and
// among siblings the first match wins. A parent's frame does not rule its children out, because an
// offset or oversized child can lie outside it.
const LaidOutView *innermostLink(const LaidOutView &view, QPointF point) {
    for (const LaidOutView &child : view.children) {
        if (const LaidOutView *inner = innermostLink(child, point))
            return inner;
    }
    if (view.node->kind == ViewNode::Kind::link && view.frame.contains(point))
        return &view;
    return nullptr;
}

// Tests the node before its children, so of two nested nodes of the kind the outer one is
// returned.
const LaidOutView *firstOfKind(const LaidOutView &view, ViewNode::Kind kind) {
    if (view.node->kind == kind)
        return &view;
    for (const LaidOutView &child : view.children) {
        if (const LaidOutView *found = firstOfKind(child, kind))
            return found;
    }
    return nullptr;
}

void collectLinks(const LaidOutView &view, QList<LinkArea> &areas) {
    if (view.node->kind == ViewNode::Kind::link)
        areas.append({view.frame, view.node->url});
    for (const LaidOutView &child : view.children)
        collectLinks(child, areas);
}

} // namespace

const LaidOutView *LaidOutView::find(const QString &role) const {
    QList<const LaidOutView *> found;
    collect(*this, role, found);
    return found.isEmpty() ? nullptr : found.first();
}

QList<const LaidOutView *> LaidOutView::findAll(const QString &role) const {
    QList<const LaidOutView *> found;
    collect(*this, role, found);
    return found;
}

QString LaidOutView::shownText() const {
    return text.lines.join(QLatin1Char('\n'));
}

LaidOutView layout(const View &view, QSizeF size) {
    // One Layouter serves both calls, so arrange finds the sizes that measure has already worked
    // out.
    const Layouter layouter;
    const Proposal proposal{size.width(), size.height()};
    // The root has no parent stack, so vertical stands in for its axis; a bare spacer as root
    // would grow in height.
    const QSizeF taken = layouter.measure(view.node(), proposal, Axis::vertical);
    // A view that takes more than the widget offers gets a negative origin and overflows evenly:
    // 120 taken of 100 starts at -10.
    const QPointF origin((size.width() - taken.width()) / 2.0, (size.height() - taken.height()) / 2.0);
    return layouter.arrange(view.nodePointer(), proposal, origin, Axis::vertical);
}

std::optional<QUrl> urlAt(const LaidOutView &root, QPointF point) {
    if (const LaidOutView *link = innermostLink(root, point))
        return link->node->url;
    // The point is not tested here: a widget URL answers for every spot that no link covers.
    if (const LaidOutView *widgetURL = firstOfKind(root, ViewNode::Kind::widgetURL))
        return widgetURL->node->url;
    return std::nullopt;
}

QList<LinkArea> linkAreas(const LaidOutView &root) {
    QList<LinkArea> areas;
    collectLinks(root, areas);
    return areas;
}

} // namespace ondrix::widgetui

#include "OrvexFoundation/Merging/SequenceDiff.h"

#include <algorithm>
#include <optional>

namespace orvex {

namespace {

/// A middle snake: the path goes from (x1, y1) to (x2, y2) by at most one
/// insertion or deletion and a run of equal elements.
struct Snake {
    qsizetype x1, y1, x2, y2;
};

/// Finds a shortest edit script by Myers' divide and conquer: the middle
/// snake of each box splits it into two smaller boxes.
class MyersDiff {
public:
    MyersDiff(std::span<const std::uint32_t> old, std::span<const std::uint32_t> updated, DiffBudget &budget)
        : m_a(old), m_b(updated), m_budget(budget.remaining) {}

    std::vector<DiffHunk> run() {
        box(0, 0, qsizetype(m_a.size()), qsizetype(m_b.size()));
        closeHunk();
        return std::move(m_hunks);
    }

private:
    std::span<const std::uint32_t> m_a;
    std::span<const std::uint32_t> m_b;
    std::int64_t &m_budget;
    std::vector<qsizetype> m_forward;
    std::vector<qsizetype> m_backward;
    std::vector<DiffHunk> m_hunks;
    std::optional<DiffHunk> m_open;
    qsizetype m_x = 0;   // how far the script has come in a and b
    qsizetype m_y = 0;

    // The script is written in order; changes gather into the open hunk
    // until an equal element closes it.
    void closeHunk() {
        if (m_open) {
            m_hunks.push_back(*m_open);
            m_open.reset();
        }
    }
    void equal(qsizetype count) {
        if (count <= 0)
            return;
        closeHunk();
        m_x += count;
        m_y += count;
    }
    void change(qsizetype deleted, qsizetype inserted) {
        if (deleted <= 0 && inserted <= 0)
            return;
        if (!m_open)
            m_open = DiffHunk{m_x, m_x, m_y, m_y};
        m_x += deleted;
        m_y += inserted;
        m_open->oldEnd = m_x;
        m_open->newEnd = m_y;
    }

    void box(qsizetype left, qsizetype top, qsizetype right, qsizetype bottom) {
        qsizetype prefix = 0;
        while (left + prefix < right && top + prefix < bottom && m_a[size_t(left + prefix)] == m_b[size_t(top + prefix)])
            ++prefix;
        equal(prefix);
        left += prefix;
        top += prefix;
        qsizetype suffix = 0;
        while (right - suffix > left && bottom - suffix > top && m_a[size_t(right - suffix - 1)] == m_b[size_t(bottom - suffix - 1)])
            ++suffix;
        right -= suffix;
        bottom -= suffix;

        if (left == right || top == bottom) {
            change(right - left, bottom - top);
        } else if (const std::optional<Snake> snake = middleSnake(left, top, right, bottom)) {
            box(left, top, snake->x1, snake->y1);
            follow(*snake);
            box(snake->x2, snake->y2, right, bottom);
        } else {
            change(right - left, bottom - top);   // out of budget: one replacement
        }
        equal(suffix);
    }

    /// Writes the snake's one step and its equal run, in whichever order
    /// they come (forward snakes step first, backward ones last).
    void follow(const Snake &snake) {
        qsizetype x = snake.x1;
        qsizetype y = snake.y1;
        qsizetype run = 0;
        while (x < snake.x2 && y < snake.y2 && m_a[size_t(x)] == m_b[size_t(y)]) {
            ++x;
            ++y;
            ++run;
        }
        equal(run);
        if (snake.x2 - x > snake.y2 - y) {
            change(1, 0);
            ++x;
        } else if (snake.y2 - y > snake.x2 - x) {
            change(0, 1);
            ++y;
        }
        equal(snake.x2 - x);
    }

    /// The middle snake of a box whose first and last elements differ, or
    /// none when the work budget is spent.
    std::optional<Snake> middleSnake(qsizetype left, qsizetype top, qsizetype right, qsizetype bottom) {
        const qsizetype width = right - left;
        const qsizetype height = bottom - top;
        const qsizetype delta = width - height;
        const bool odd = (delta & 1) != 0;
        const qsizetype limit = (width + height + 1) / 2;
        const qsizetype offset = limit + 1;
        // Diagonal k holds the furthest x reached forward; diagonal c the
        // smallest y reached backward (k = x - y relative to the box corners).
        // Round d reads only diagonals written in round d - 1 (or the seeds),
        // so the arrays are reused without clearing.
        const size_t needed = size_t(2 * limit + 3);
        if (m_forward.size() < needed) {
            m_forward.resize(needed);
            m_backward.resize(needed);
        }
        const auto forward = [&](qsizetype k) -> qsizetype & { return m_forward[size_t(k + offset)]; };
        const auto backward = [&](qsizetype c) -> qsizetype & { return m_backward[size_t(c + offset)]; };
        forward(1) = left;
        backward(1) = bottom;

        for (qsizetype d = 0; d <= limit; ++d) {
            m_budget -= 2 * d + 1;
            if (m_budget < 0)
                return std::nullopt;
            for (qsizetype k = d; k >= -d; k -= 2) {
                qsizetype x;
                qsizetype px;
                if (k == -d || (k != d && forward(k - 1) < forward(k + 1))) {
                    px = x = forward(k + 1);
                } else {
                    px = forward(k - 1);
                    x = px + 1;
                }
                qsizetype y = top + (x - left) - k;
                const qsizetype py = (d == 0 || x != px) ? y : y - 1;
                const qsizetype start = x;
                while (x < right && y < bottom && m_a[size_t(x)] == m_b[size_t(y)]) {
                    ++x;
                    ++y;
                }
                m_budget -= x - start;
                forward(k) = x;
                const qsizetype c = k - delta;
                if (odd && c >= -(d - 1) && c <= d - 1 && y >= backward(c))
                    return Snake{px, py, x, y};
            }
            for (qsizetype c = d; c >= -d; c -= 2) {
                qsizetype y;
                qsizetype py;
                if (c == -d || (c != d && backward(c - 1) > backward(c + 1))) {
                    py = y = backward(c + 1);
                } else {
                    py = backward(c - 1);
                    y = py - 1;
                }
                const qsizetype k = c + delta;
                qsizetype x = left + (y - top) + k;
                const qsizetype px = (d == 0 || y != py) ? x : x + 1;
                const qsizetype start = y;
                while (x > left && y > top && m_a[size_t(x - 1)] == m_b[size_t(y - 1)]) {
                    --x;
                    --y;
                }
                m_budget -= start - y;
                backward(c) = y;
                if (!odd && k >= -d && k <= d && x <= forward(k))
                    return Snake{x, y, px, py};
            }
        }
        return std::nullopt;   // unreachable: the paths meet by d = limit
    }
};

} // namespace

std::vector<DiffHunk> sequenceDifferences(std::span<const std::uint32_t> old, std::span<const std::uint32_t> updated,
                                          DiffBudget &budget) {
    return MyersDiff(old, updated, budget).run();
}

std::vector<DiffHunk> withEditsSlidToBoundaries(std::vector<DiffHunk> hunks, std::span<const std::uint32_t> old,
                                                std::span<const std::uint32_t> updated,
                                                const DiffBoundaryScore &boundaryScore) {
    for (size_t i = 0; i < hunks.size(); ++i) {
        DiffHunk &hunk = hunks[i];
        const bool inserts = hunk.oldLength() == 0;
        if (inserts == (hunk.newLength() == 0))
            continue;   // a replacement stays where it is
        // Slide within the sequence that holds the edited elements.
        const std::span<const std::uint32_t> sequence = inserts ? updated : old;
        qsizetype start = inserts ? hunk.newStart : hunk.oldStart;
        qsizetype end = inserts ? hunk.newEnd : hunk.oldEnd;
        const qsizetype original = start;
        const qsizetype lowest = i == 0 ? 0 : (inserts ? hunks[i - 1].newEnd : hunks[i - 1].oldEnd) + 1;
        const qsizetype highest = i + 1 == hunks.size() ? qsizetype(sequence.size())
                                                          : (inserts ? hunks[i + 1].newStart : hunks[i + 1].oldStart) - 1;
        while (start > lowest && sequence[size_t(start - 1)] == sequence[size_t(end - 1)]) {
            --start;
            --end;
        }
        qsizetype bestStart = start;
        int bestScore = boundaryScore(inserts, start) + boundaryScore(inserts, end);
        while (end < highest && sequence[size_t(start)] == sequence[size_t(end)]) {
            ++start;
            ++end;
            const int score = boundaryScore(inserts, start) + boundaryScore(inserts, end);
            if (score >= bestScore) {
                bestScore = score;
                bestStart = start;
            }
        }
        const qsizetype shift = bestStart - original;
        hunk.oldStart += shift;
        hunk.oldEnd += shift;
        hunk.newStart += shift;
        hunk.newEnd += shift;
    }
    return hunks;
}

std::vector<DiffHunk> withShortEqualitiesJoined(const std::vector<DiffHunk> &hunks) {
    std::vector<DiffHunk> joined;
    joined.reserve(hunks.size());
    const auto extent = [](const DiffHunk &hunk) { return std::max(hunk.oldLength(), hunk.newLength()); };
    for (const DiffHunk &hunk : hunks) {
        joined.push_back(hunk);
        // A join makes the change bigger, which may swallow the equality
        // before it as well; nothing further back changes.
        while (joined.size() >= 2) {
            DiffHunk &before = joined[joined.size() - 2];
            const DiffHunk &after = joined.back();
            const qsizetype between = after.oldStart - before.oldEnd;
            if (between > extent(before) || between > extent(after))
                break;
            before.oldEnd = after.oldEnd;
            before.newEnd = after.newEnd;
            joined.pop_back();
        }
    }
    return joined;
}

} // namespace orvex

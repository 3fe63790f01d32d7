#pragma once
#include "OrvexFoundationExport.h"
#include <QSet>
#include <QString>
#include <cmath>
#include <concepts>
#include <type_traits>
#include "OrvexFoundation/Core/Identifiable.h"

namespace orvex {

/// A value placed among its siblings by a number: `priority()` and
/// `setPriority(…)`; lower comes first.
template <typename T>
concept Prioritizable = requires(const T &value, T &mutableValue) {
    requires std::is_arithmetic_v<std::remove_cvref_t<decltype(value.priority())>>;
    mutableValue.setPriority(value.priority());
};

/// Whether (priority a, identifier a) sorts before (priority b, identifier b):
/// lower priority first, a priority that is not a number after every number,
/// then the identifiers in code-unit order. Unlike a bare `<` on the
/// priorities this is a strict weak order even with NaN, so sorting with it
/// is defined and gives the same order on every device.
template <typename P>
[[nodiscard]] bool priorityPrecedes(P priorityA, const QString &identifierA, P priorityB, const QString &identifierB) {
    if constexpr (std::is_floating_point_v<P>) {
        const bool aIsNaN = std::isnan(priorityA);
        const bool bIsNaN = std::isnan(priorityB);
        if (aIsNaN != bIsNaN)
            return bIsNaN;
        if (!aIsNaN && priorityA != priorityB)
            return priorityA < priorityB;
    } else if (priorityA != priorityB) {
        return priorityA < priorityB;
    }
    return identifierA < identifierB;
}

/// The sort order of prioritized records: `std::sort(list.begin(), list.end(), orvex::priorityOrder)`.
struct ORVEX_FOUNDATION_EXPORT PriorityOrder {
    template <typename T>
        requires Prioritizable<T> && Identifiable<T>
    [[nodiscard]] bool operator()(const T &a, const T &b) const {
        return priorityPrecedes(a.priority(), QString(a.identifier()), b.priority(), QString(b.identifier()));
    }
};
inline constexpr PriorityOrder priorityOrder{};

/// Renumbers the priorities of `list` in list order (0, 1, 2, …) and returns
/// the identifiers of the elements whose priority changed (a priority that
/// was not a number always changes).
template <typename List>
    requires Prioritizable<typename List::value_type> && Identifiable<typename List::value_type>
QSet<QString> updatePriorities(List &list) {
    using Priority = std::remove_cvref_t<decltype(list.begin()->priority())>;
    QSet<QString> changed;
    Priority next = 0;
    for (auto &element : list) {
        const Priority current = element.priority();
        if (!(current == next)) {
            element.setPriority(next);
            changed.insert(element.identifier());
        }
        next = Priority(next + 1);
    }
    return changed;
}

} // namespace orvex

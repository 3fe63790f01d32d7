/*
 * Reduces a queue of pending list updates to the one to perform next and the ones that must still
 * follow it. The queue is spread over one slot per kind, a second update of a kind is folded into
 * the first or competes with it, and the first filled slot is handed out while later ones may go
 * back into the queue. A caller therefore drains the queue by calling nextUpdateToPerform until it
 * returns nothing. Edit, SelectText, Show and Scroll share a slot, where priority decides which
 * one survives.
 */
#include "DataSources/SectionList/SectionListUpdate.h"
#include <QSet>
#include <array>

namespace ondrix {

namespace {

template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// clang 14 does not deduce an aggregate's template arguments on its own.
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// The order of the enumerators is the order of execution, because the final loop walks the slots
// upwards. slotCount sizes the array and has to stay last.
enum Slot { reloadAllSlot, reloadSlot, moveSlot, mergeSlot, selectSlot, otherSlot, slotCount };

// The exact overloads win over the generic lambda, so it receives just Edit, SelectText, Show and
// Scroll. A case added to the variant without its own handler would land in otherSlot as well.
Slot slotOf(const SectionListUpdate &update) {
    return std::visit(Overloaded{
                          [](const SectionListUpdate::ReloadAll &) { return reloadAllSlot; },
                          [](const SectionListUpdate::Reload &) { return reloadSlot; },
                          [](const SectionListUpdate::Move &) { return moveSlot; },
                          [](const SectionListUpdate::Merge &) { return mergeSlot; },
                          [](const SectionListUpdate::Select &) { return selectSlot; },
                          [](const auto &) { return otherSlot; },
                      },
                      update.value());
}

// Union in first-seen order: {a, b} and {b, c} give {a, b, c}. Repeats within a single list are
// dropped too.
QStringList joined(const QStringList &older, const QStringList &newer) {
    QStringList result;
    QSet<QString> seen;
    for (const QStringList *list : {&older, &newer}) {
        for (const QString &identifier : *list) {
            if (!seen.contains(identifier)) {
                seen.insert(identifier);
                result.append(identifier);
            }
        }
    }
    return result;
}

// The two updates of one kind as one; none for the kinds that keep one of them.
std::optional<SectionListUpdate> merged(const SectionListUpdate &older, const SectionListUpdate &newer) {
    using U = SectionListUpdate;
    if (const auto *a = older.as<U::Reload>(); a && newer.as<U::Reload>()) {
        const auto *b = newer.as<U::Reload>();
        // The flags are or-ed, so one animated request animates the combined reload.
        return U(U::Reload{joined(a->sectionIdentifiers, b->sectionIdentifiers), a->animated || b->animated});
    }
    if (const auto *a = older.as<U::Move>(); a && newer.as<U::Move>())
        return U(U::Move{joined(a->sectionIdentifiers, newer.as<U::Move>()->sectionIdentifiers)});
    if (const auto *a = older.as<U::Merge>(); a && newer.as<U::Merge>())
        return U(U::Merge{joined(a->sectionIdentifiers, newer.as<U::Merge>()->sectionIdentifiers)});
    if (const auto *a = older.as<U::Select>(); a && newer.as<U::Select>()) {
        const auto *b = newer.as<U::Select>();
        return U(U::Select{joined(a->sectionIdentifiers, b->sectionIdentifiers), a->scrollToVisible || b->scrollToVisible,
                           a->animated || b->animated});
    }
    // Reached for two ReloadAlls, for the kinds in otherSlot and for a mixed pair. The caller
    // dereferences the result, so it must pass two updates from the same merging slot.
    return std::nullopt;
}

} // namespace

// There is no generic handler here, so a new case does not compile until its animation is decided.
bool SectionListUpdate::isAnimated() const {
    return std::visit(Overloaded{
                          [](const ReloadAll &update) { return update.animated; },
                          [](const Reload &update) { return update.animated; },
                          [](const Move &) { return true; },
                          [](const Merge &) { return false; },
                          [](const Edit &) { return true; },
                          [](const Select &update) { return update.animated; },
                          [](const SelectText &) { return false; },
                          [](const Show &) { return true; },
                          [](const Scroll &update) { return update.animated; },
                      },
                      m_value);
}

// The queue compares these values only within otherSlot: Edit 500, Scroll 200, Show 150,
// SelectText 50. The order between slots comes from the Slot enum, not from here.
int SectionListUpdate::priority() const {
    return std::visit(Overloaded{
                          [](const ReloadAll &) { return 1000; },
                          [](const Reload &) { return 900; },
                          [](const Move &) { return 800; },
                          [](const Merge &) { return 700; },
                          [](const Edit &) { return 500; },
                          [](const Select &update) { return update.scrollToVisible ? 400 : 100; },
                          [](const SelectText &) { return 50; },
                          [](const Show &) { return 150; },
                          [](const Scroll &) { return 200; },
                      },
                      m_value);
}

std::optional<DeferredSectionListUpdate> nextUpdateToPerform(QList<DeferredSectionListUpdate> &queue) {
    if (queue.isEmpty())
        return std::nullopt;
    std::array<std::optional<DeferredSectionListUpdate>, slotCount> pending;
    for (DeferredSectionListUpdate &queued : queue) {
        std::optional<DeferredSectionListUpdate> &slot = pending[slotOf(queued.update)];
        if (!slot) {
            slot = std::move(queued);
            continue;
        }
        switch (slotOf(queued.update)) {
        case reloadAllSlot:
            // A waiting animated reload-all stays and the newer one is dropped; a plain one is
            // replaced, completion handler included.
            if (!slot->update.isAnimated())
                slot = std::move(queued);
            break;
        case otherSlot:
            // The newer update wins a tie, so of two Scrolls the later remains. A Scroll (200)
            // queued after an Edit (500) is dropped.
            if (slot->update.priority() <= queued.update.priority())
                slot = std::move(queued);
            break;
        default: {
            std::function<void()> handler =
                queued.completionHandler ? std::move(queued.completionHandler) : std::move(slot->completionHandler);
            // merged has a value here, since both updates share a slot that holds a single
            // mergeable kind. It reads only the updates, so the handler may be moved out
            // beforehand.
            slot = DeferredSectionListUpdate(*merged(slot->update, queued.update), std::move(handler));
            break;
        }
        }
    }
    // Elements may have been moved from by now, so the queue is emptied before keep refills it.
    queue.clear();

    const auto keep = [&](Slot slot) {
        if (pending[slot])
            queue.append(std::move(*pending[slot]));
    };
    const auto keepOtherUnlessShown = [&] {
        if (pending[otherSlot] && !pending[otherSlot]->update.as<SectionListUpdate::Show>())
            keep(otherSlot);
    };
    for (int slot = reloadAllSlot; slot < slotCount; ++slot) {
        if (!pending[slot])
            continue;
        DeferredSectionListUpdate taken = std::move(*pending[slot]);
        pending[slot].reset();
        switch (slot) {
        case reloadAllSlot:
            // After a reload-all, a pending reload follows only if the reload-all is animated.
            // Moves, merges and selections are dropped either way, and so is a Show, while another
            // update from otherSlot stays.
            if (taken.update.isAnimated())
                keep(reloadSlot);
            keepOtherUnlessShown();
            break;
        default:
            // Later slots go back in slot order. For example, Select{a}, Move{b}, Select{c}
            // returns Move{b} and leaves Select{a, c}.
            for (int later = slot + 1; later < slotCount; ++later)
                keep(Slot(later));
        }
        return taken;
    }
    return std::nullopt;
}

} // namespace ondrix

/*
 * Asks whichever alternative the variant holds for its identifier, and derives the hash from that
 * string alone.
 */
#include "DataSources/Calendar/CalendarItem.h"
#include <QHashFunctions>

namespace ondrix {

QString CalendarItem::identifier() const {
    return std::visit([](const auto &item) { return item.identifier(); }, m_value);
}

size_t qHash(const CalendarItem &item, size_t seed) { return ::qHash(item.identifier(), seed); }

} // namespace ondrix

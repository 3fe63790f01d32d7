#pragma once
#include "OndrixListsExport.h"
#include <QString>

namespace ondrix {

/// The order of a note list, by priority or by date, each either way. The
/// application keeps it in its defaults as a text.
class ONDRIX_LISTS_EXPORT SortOrder {
public:
    enum class Kind { priority, date };

    static SortOrder priority(bool ascending) { return SortOrder(Kind::priority, ascending); }
    static SortOrder date(bool ascending) { return SortOrder(Kind::date, ascending); }
    /// Never fails: the prefix picks the kind (priority for anything
    /// unknown), the final "ascending" alone picks the direction.
    static SortOrder withDefaultsValue(const QString &defaultsValue);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool ascending() const { return m_ascending; }
    /// "OndrixFoundation.SortOrder.date(ascending: false)_descending".
    [[nodiscard]] QString defaultsValue() const;

private:
    SortOrder(Kind kind, bool ascending) : m_kind(kind), m_ascending(ascending) {}
    Kind m_kind;
    bool m_ascending;
};

} // namespace ondrix

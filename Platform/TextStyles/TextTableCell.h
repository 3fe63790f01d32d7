#pragma once
#include "OndrixPlatformExport.h"
#include <QMetaType>
#include <QString>

namespace platform {

/// The cell of a text table that a paragraph belongs to, carried on the
/// paragraph's characters under `TextAttributeName::tableCell`. Paragraphs
/// of one table share `table`, a number no other table of the same text
/// uses; a cell holds the consecutive paragraphs with the same row and
/// column.
struct ONDRIX_PLATFORM_EXPORT TextTableCell {
    quint64 table = 0;
    int row = 0;
    int column = 0;
    /// In points.
    double width = 0;

    /// A table number not given out before in this process.
    static quint64 newTableNumber();

    [[nodiscard]] QString description() const;

    friend bool operator==(const TextTableCell &, const TextTableCell &) = default;
};

namespace TextAttributeName {
/// A `TextTableCell`.
inline const QString tableCell = QStringLiteral("NSTableCell");
} // namespace TextAttributeName

} // namespace platform

Q_DECLARE_METATYPE(platform::TextTableCell)

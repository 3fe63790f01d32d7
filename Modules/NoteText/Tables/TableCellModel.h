#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <optional>
#include "Platform/Values/AttributedString.h"
#include "Tables/TableCellLocation.h"
#include "Models/TableTextAlignment.h"

namespace ondrix {

/// One cell of a table. Its text always satisfies the cell text rule:
/// normalised for a cell and aligned to `cellAlignment()`.
class ONDRIX_NOTE_TEXT_EXPORT TableCellModel {
public:
    /// The paragraph identity of a stored empty cell, which has no
    /// character to carry it.
    struct EmptyTextAttributes {
        float paragraphPriority = 0;
        QString paragraphIdentifier;
        friend bool operator==(const EmptyTextAttributes &, const EmptyTextAttributes &) = default;
    };

    TableCellModel(QString identifier, QString tableIdentifier, QString rowIdentifier, QString columnIdentifier,
                   TableTextAlignment cellAlignment, TableCellLocation location, const platform::AttributedString &text);

    [[nodiscard]] QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    [[nodiscard]] QString tableIdentifier() const { return m_tableIdentifier; }
    void setTableIdentifier(const QString &identifier) { m_tableIdentifier = identifier; }
    [[nodiscard]] QString rowIdentifier() const { return m_rowIdentifier; }
    void setRowIdentifier(const QString &identifier) { m_rowIdentifier = identifier; }
    [[nodiscard]] QString columnIdentifier() const { return m_columnIdentifier; }
    void setColumnIdentifier(const QString &identifier) { m_columnIdentifier = identifier; }
    [[nodiscard]] const std::optional<EmptyTextAttributes> &emptyTextAttributes() const { return m_emptyTextAttributes; }
    void setEmptyTextAttributes(const std::optional<EmptyTextAttributes> &attributes) { m_emptyTextAttributes = attributes; }
    [[nodiscard]] TableTextAlignment cellAlignment() const { return m_cellAlignment; }
    /// A different alignment normalises and realigns the text; the same one
    /// leaves it untouched.
    void setCellAlignment(TableTextAlignment alignment);
    [[nodiscard]] TableCellLocation location() const { return m_location; }
    void setLocation(const TableCellLocation &location) { m_location = location; }

    [[nodiscard]] const platform::AttributedString &text() const { return m_normalizedText; }
    /// Stores the text by the cell text rule.
    void setText(const platform::AttributedString &text);

    friend bool operator==(const TableCellModel &, const TableCellModel &) = default;

private:
    QString m_identifier;
    QString m_tableIdentifier;
    QString m_rowIdentifier;
    QString m_columnIdentifier;
    std::optional<EmptyTextAttributes> m_emptyTextAttributes;
    TableTextAlignment m_cellAlignment;
    TableCellLocation m_location;
    platform::AttributedString m_normalizedText;
};

} // namespace ondrix

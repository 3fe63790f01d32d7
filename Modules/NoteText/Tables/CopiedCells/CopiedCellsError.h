#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

/// A cell text of copied cells that is no readable attributed-string archive.
class ONDRIX_NOTE_TEXT_EXPORT CellContentError : public orvex::Error {
public:
    enum class Case { failedToUnarchiveText };
    CellContentError(Case errorCase, QString detail);
    ~CellContentError() override;
    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] QString description() const override;

private:
    Case m_case;
    QString m_detail;
};

/// Copied cells that make no block of a table.
class ONDRIX_NOTE_TEXT_EXPORT CopiedCellsError : public orvex::Error {
public:
    enum class Case {
        noCellsFound,
        /// Copied cells come from any application: a negative location or
        /// two cells at one location are refused.
        invalidLocation,
        /// More cells than a table may hold, or a paste that would grow the
        /// table beyond that.
        tooLarge,
    };
    explicit CopiedCellsError(Case errorCase);
    ~CopiedCellsError() override;
    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] QString description() const override;

private:
    Case m_case;
};

} // namespace ondrix

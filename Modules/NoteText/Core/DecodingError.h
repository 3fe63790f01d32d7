#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include "Platform/Core/Error.h"

namespace ondrix {

/// Why a keyed coded form could not be read.
class ONDRIX_NOTE_TEXT_EXPORT DecodingError : public platform::Error {
public:
    enum class Case { keyNotFound, typeMismatch, dataCorrupted };

    /// `key` names the entry that was missing, of the wrong kind or unreadable.
    DecodingError(Case errorCase, QString key);

    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] QString key() const { return m_key; }
    [[nodiscard]] QString description() const override;

private:
    Case m_case;
    QString m_key;
};

} // namespace ondrix

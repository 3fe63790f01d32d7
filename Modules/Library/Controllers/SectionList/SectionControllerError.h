/*
 * Carries, beside what orvex::Error holds, the case and the identifier of the note concerned, so
 * that a handler can read both without parsing the message.
 */
#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

/// A section controller cannot be made as asked.
class ONDRIX_LIBRARY_EXPORT SectionControllerError : public orvex::Error {
public:
    enum class Case { missingStoreIdentifier };
    SectionControllerError(Case errorCase, QString sectionIdentifier);
    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] const QString &sectionIdentifier() const { return m_sectionIdentifier; }

private:
    Case m_case;
    QString m_sectionIdentifier;
};

} // namespace ondrix

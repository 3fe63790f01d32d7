#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include "OrvexFoundation/Core/Error.h"

namespace orvex {

/// Why a ZIP archive could not be opened, read, written or expanded.
class ORVEX_FOUNDATION_EXPORT ZipArchiveError : public Error {
public:
    enum class Case {
        openFailed,        // the file is missing, unreadable or no ZIP archive
        writeFailed,       // the archive could not be written; the old file stays
        readFailed,        // an entry could not be read (truncated, damaged, wrong checksum)
        unreadableFile,    // a file to be added cannot be read
        unsafeEntryName,   // a name that would leave the target folder or is no valid UTF-8
        symbolicLink,      // an entry that is a symbolic link
        tooLarge,          // an entry or the archive inflates past the limits (sizes or ratios)
        conflictingDuplicate, // two entries of one name with different contents
    };

    /// `detail` names the file or entry and, where there is one, the cause.
    ZipArchiveError(Case errorCase, QString detail);
    ~ZipArchiveError() override;

    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] const QString &detail() const { return m_detail; }
    [[nodiscard]] QString domain() const override;
    [[nodiscard]] int code() const override;
    [[nodiscard]] QString description() const override;

private:
    Case m_case;
    QString m_detail;
};

} // namespace orvex

#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include "OrvexFoundation/Core/Error.h"

namespace orvex {

/// Why bytes could not be compressed into or read from the gzip format.
class ORVEX_FOUNDATION_EXPORT GzipError : public Error {
public:
    enum class Case {
        notGzip,           // empty, or no gzip member at the start
        corrupt,           // a damaged member, a wrong checksum or length, bytes after the last member
        truncated,         // the input ends inside a member
        tooLarge,          // the inflated bytes pass the caller's limit
        compressionFailed, // the compressor refused the input
    };

    GzipError(Case errorCase, QString detail);
    ~GzipError() override;

    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] QString domain() const override;
    [[nodiscard]] int code() const override;
    [[nodiscard]] QString description() const override;

private:
    Case m_case;
    QString m_detail;
};

} // namespace orvex

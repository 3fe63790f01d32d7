/*
 * Carries the reason for a failed export as a case plus the value that caused it, on top of the
 * general orvex::Error interface. The factories are the way to make one, as the constructor is
 * private. Code that catches it should look at errorCase() first, because the accessors of the
 * other cases return just defaults.
 */
#pragma once
#include "OndrixExchangeExport.h"
#include <QString>
#include <QUrl>
#include <QVariant>
#include "ImportExport/ExportSource.h"
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

/// Why an export failed.
class ONDRIX_EXCHANGE_EXPORT ExportError : public orvex::Error {
public:
    // code() returns these positions, starting at 0, so inserting or reordering cases changes the
    // codes of the existing ones.
    enum class Case {
        jsonDataGenerationFailure,
        destinationNotWritable,
        stringToDataConversionFailure,
        unsupportedConfiguration,
    };

    static ExportError jsonDataGenerationFailure(const QVariant &jsonObject);
    static ExportError destinationNotWritable(const QUrl &url);
    static ExportError stringToDataConversionFailure(const QString &string);
    static ExportError unsupportedConfiguration(ExportSource::Category sourceCategory,
                                                ExportDestination::Category destinationCategory);
    ~ExportError() override;

    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] const QVariant &jsonObject() const { return m_jsonObject; }
    [[nodiscard]] const QUrl &url() const { return m_url; }
    [[nodiscard]] const QString &string() const { return m_string; }
    [[nodiscard]] ExportSource::Category sourceCategory() const { return m_sourceCategory; }
    [[nodiscard]] ExportDestination::Category destinationCategory() const { return m_destinationCategory; }

    [[nodiscard]] QString domain() const override;
    [[nodiscard]] int code() const override;
    [[nodiscard]] QString description() const override;

private:
    explicit ExportError(Case errorCase) : m_case(errorCase) {}

    Case m_case;
    QVariant m_jsonObject;
    QUrl m_url;
    QString m_string;
    // The two categories have a meaning only for unsupportedConfiguration; the initial values
    // merely keep them defined in the other cases.
    ExportSource::Category m_sourceCategory = ExportSource::Category::section;
    ExportDestination::Category m_destinationCategory = ExportDestination::Category::file;
};

} // namespace ondrix

/*
 * Describes a failed import as one case plus the details that case needs. Code that throws uses a
 * factory where the case has details and the constructor where it has none. Code that catches
 * looks at errorCase() first, because the accessors do not tell whether their field was set.
 */
#pragma once
#include "OndrixExchangeExport.h"
#include <QString>
#include <QUrl>
#include "LibraryManager/Services/UIDatabase/ImportSource.h"
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

/// Why an import failed.
class ONDRIX_EXCHANGE_EXPORT ImportError : public orvex::Error {
public:
    // The order matters: code() returns the position, so a case inserted in the middle shifts the
    // codes of all cases after it. New cases belong at the end.
    enum class Case {
        fileNotFound,
        fileNotReadable,
        unsupportedFormat,
        unsupportedConfiguration,
        invalidFormat,
        applicationUnavailable,
        htmlParserFailure,
        unzipFailed,
        invalidFileExtension,
        jsonParsingFailed,
        dataConversionFailure,
        htmlParserCreationFailure,
    };

    explicit ImportError(Case errorCase);
    static ImportError fileNotFound(const QUrl &url);
    static ImportError fileNotReadable(const QUrl &url);
    static ImportError unsupportedFormat(const QString &format);
    static ImportError unsupportedConfiguration(ImportSource::Category sourceCategory,
                                                ImportDestination::Category destinationCategory);
    static ImportError invalidFormat(const QString &reason);
    static ImportError applicationUnavailable(const QString &bundleIdentifier);
    ~ImportError() override;

    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] const QUrl &url() const { return m_url; }
    /// The format, reason or bundle identifier the case carries.
    [[nodiscard]] const QString &text() const { return m_text; }
    // This and the destination category mean something just for unsupportedConfiguration;
    // otherwise they return the defaults below, file and documents.
    [[nodiscard]] ImportSource::Category sourceCategory() const { return m_sourceCategory; }
    [[nodiscard]] ImportDestination::Category destinationCategory() const { return m_destinationCategory; }

    [[nodiscard]] QString domain() const override;
    [[nodiscard]] int code() const override;
    [[nodiscard]] QString description() const override;

private:
    Case m_case;
    QUrl m_url;
    QString m_text;
    ImportSource::Category m_sourceCategory = ImportSource::Category::file;
    ImportDestination::Category m_destinationCategory = ImportDestination::Category::documents;
};

} // namespace ondrix

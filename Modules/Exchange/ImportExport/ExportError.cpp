/*
 * Builds export errors through one factory per case and turns them into a domain, a code and a
 * readable text. Each factory fills only the fields its case needs, and description() picks its
 * wording by the same case.
 */
#include "ImportExport/ExportError.h"

namespace ondrix {

ExportError ExportError::jsonDataGenerationFailure(const QVariant &jsonObject) {
    ExportError error(Case::jsonDataGenerationFailure);
    error.m_jsonObject = jsonObject;
    return error;
}

ExportError ExportError::destinationNotWritable(const QUrl &url) {
    ExportError error(Case::destinationNotWritable);
    error.m_url = url;
    return error;
}

ExportError ExportError::stringToDataConversionFailure(const QString &string) {
    ExportError error(Case::stringToDataConversionFailure);
    error.m_string = string;
    return error;
}

ExportError ExportError::unsupportedConfiguration(ExportSource::Category sourceCategory,
                                                  ExportDestination::Category destinationCategory) {
    ExportError error(Case::unsupportedConfiguration);
    error.m_sourceCategory = sourceCategory;
    error.m_destinationCategory = destinationCategory;
    return error;
}

ExportError::~ExportError() = default;

QString ExportError::domain() const { return QStringLiteral("ExportError"); }

// The position of the case in the enum, so unsupportedConfiguration gives 3.
int ExportError::code() const { return static_cast<int>(m_case); }

QString ExportError::description() const {
    switch (m_case) {
    case Case::jsonDataGenerationFailure: return QStringLiteral("The data could not be written as JSON.");
    // toDisplayString leaves out a password that the URL may carry.
    case Case::destinationNotWritable: return QStringLiteral("The destination cannot be written: ") + m_url.toDisplayString();
    case Case::stringToDataConversionFailure: return QStringLiteral("The text could not be encoded.");
    case Case::unsupportedConfiguration:
        // Both texts are put in by a single arg call, giving for example "Exporting documents to a
        // file is not supported."
        return QStringLiteral("Exporting %1 to a %2 is not supported.")
            .arg(rawValue(m_sourceCategory),
                 m_destinationCategory == ExportDestination::Category::file ? QStringLiteral("file") : QStringLiteral("folder"));
    }
    // Reached only by a value outside the enum.
    return {};
}

} // namespace ondrix

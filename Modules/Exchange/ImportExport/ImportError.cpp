/*
 * Builds import errors and turns them into text. Each factory sets the case and then just the
 * fields that case speaks of, leaving the rest at their defaults. description() later chooses its
 * sentence by the case and reads those same fields, so a factory and its branch there have to
 * change together.
 */
#include "ImportExport/ImportError.h"

namespace ondrix {

// Used directly, this leaves the URL and text empty, which suits the cases whose description is a
// fixed sentence.
ImportError::ImportError(Case errorCase) : m_case(errorCase) {}

ImportError::~ImportError() = default;

ImportError ImportError::fileNotFound(const QUrl &url) {
    ImportError error(Case::fileNotFound);
    error.m_url = url;
    return error;
}

ImportError ImportError::fileNotReadable(const QUrl &url) {
    ImportError error(Case::fileNotReadable);
    error.m_url = url;
    return error;
}

ImportError ImportError::unsupportedFormat(const QString &format) {
    ImportError error(Case::unsupportedFormat);
    error.m_text = format;
    return error;
}

// Both categories are stored because the description names the two sides of the refused
// combination.
ImportError ImportError::unsupportedConfiguration(ImportSource::Category sourceCategory,
                                                  ImportDestination::Category destinationCategory) {
    ImportError error(Case::unsupportedConfiguration);
    error.m_sourceCategory = sourceCategory;
    error.m_destinationCategory = destinationCategory;
    return error;
}

ImportError ImportError::invalidFormat(const QString &reason) {
    ImportError error(Case::invalidFormat);
    error.m_text = reason;
    return error;
}

ImportError ImportError::applicationUnavailable(const QString &bundleIdentifier) {
    ImportError error(Case::applicationUnavailable);
    error.m_text = bundleIdentifier;
    return error;
}

QString ImportError::domain() const { return QStringLiteral("ImportError"); }

// The code is the position of the case in the enum: fileNotFound gives 0, invalidFormat 4 and
// htmlParserCreationFailure 11.
int ImportError::code() const { return static_cast<int>(m_case); }

// The switch has no default branch, so compilers that check enum switches can point out a case
// added without a sentence. The empty result after it is reached just for a value outside the
// enum.
QString ImportError::description() const {
    switch (m_case) {
    case Case::fileNotFound: return QStringLiteral("The file was not found: ") + m_url.toDisplayString();
    case Case::fileNotReadable: return QStringLiteral("The file could not be read: ") + m_url.toDisplayString();
    case Case::unsupportedFormat: return QStringLiteral("The format is not supported: ") + m_text;
    // Sections are called notes in the message and every other destination projects. Passing both
    // values to one arg() call fills the places in a single pass, so a percent sign in the first
    // value cannot be taken for a place.
    case Case::unsupportedConfiguration:
        return QStringLiteral("Importing from %1 into %2 is not supported.")
            .arg(rawValue(m_sourceCategory),
                 m_destinationCategory == ImportDestination::Category::sections ? QStringLiteral("notes") : QStringLiteral("projects"));
    case Case::invalidFormat: return QStringLiteral("The file is not valid: ") + m_text;
    case Case::applicationUnavailable: return QStringLiteral("The application is not available: ") + m_text;
    // This case and those below carry no details and have no factory; they are made with the
    // constructor.
    case Case::htmlParserFailure: return QStringLiteral("The HTML could not be read.");
    case Case::unzipFailed: return QStringLiteral("The archive could not be unpacked.");
    case Case::invalidFileExtension: return QStringLiteral("The file has an extension that cannot be imported.");
    case Case::jsonParsingFailed: return QStringLiteral("The data file is not valid JSON.");
    case Case::dataConversionFailure: return QStringLiteral("The data could not be converted.");
    case Case::htmlParserCreationFailure: return QStringLiteral("The HTML reader could not be created.");
    }
    return {};
}

} // namespace ondrix

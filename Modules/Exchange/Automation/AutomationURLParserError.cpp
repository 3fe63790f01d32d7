/*
 * Gives a fixed English text for each refusal case of an automation URL, chosen by the stored case
 * alone.
 */
#include "Automation/AutomationURLParserError.h"

namespace ondrix {

QString AutomationURLParserError::description() const {
    // There is no default label, so a compiler with switch warnings on can point out an enumerator
    // added without a text.
    switch (m_case) {
    case Case::invalidURL: return QStringLiteral("An invalid URL was found");
    case Case::schemeIsNotOndrix: return QStringLiteral("The scheme used is not for Ondrix");
    case Case::hostIsNotXCallbackURL: return QStringLiteral("This is not an x-callback-url");
    case Case::unsupportedAction: return QStringLiteral("Unrecognized action");
    case Case::noTargetFound: return QStringLiteral("Could not find the target of the action");
    case Case::emptyAttachmentData: return QStringLiteral("No attachment data found");
    case Case::unsupportedAttachmentEncoding: return QStringLiteral("Could not recognize the attachment encoding");
    case Case::missingAttachmentFilename: return QStringLiteral("No filename provided for attachment");
    }
    // Reached only when m_case holds a value that is no enumerator; the result is then a null
    // QString.
    return {};
}

} // namespace ondrix

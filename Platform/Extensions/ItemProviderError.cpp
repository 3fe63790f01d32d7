/*
 * Builds an Error whose code is the number of the failure case and whose message is a fixed
 * sentence for that case, followed by the caller's detail.
 */
#include "Platform/Extensions/ItemProviderError.h"

namespace platform {

namespace {

QString describe(ItemProviderError::Case errorCase, const QString &detail) {
    QString text;
    switch (errorCase) {
    case ItemProviderError::Case::unknown:
        text = QStringLiteral("The item could not be loaded.");
        break;
    case ItemProviderError::Case::itemUnavailable:
        text = QStringLiteral("The item is not available.");
        break;
    case ItemProviderError::Case::unexpectedValueClass:
        text = QStringLiteral("The item is not of the expected kind.");
        break;
    case ItemProviderError::Case::unavailableCoercion:
        text = QStringLiteral("The item cannot be converted to the requested form.");
        break;
    }
    // A detail of "a.txt" with itemUnavailable gives "The item is not available. a.txt"; an empty
    // one leaves no trailing space.
    return detail.isEmpty() ? text : text + u' ' + detail;
}

} // namespace

// The enum's number goes to the base as the code, so itemUnavailable arrives as -1000.
ItemProviderError::ItemProviderError(Case errorCase, const QString &detail)
    : Error(errorDomain(), int(errorCase), describe(errorCase, detail)), m_case(errorCase) {}

ItemProviderError::~ItemProviderError() = default;

QString ItemProviderError::errorDomain() { return QStringLiteral("NSItemProviderErrorDomain"); }

} // namespace platform

#include "Platform/Text/StringComparison.h"

#include <unicode/coll.h>
#include <algorithm>
#include <memory>
#include "Platform/Core/IcuString.h"
#include "Platform/Core/Locale.h"

namespace platform {

namespace {

ComparisonResult resultOf(UCollationResult result) {
    switch (result) {
    case UCOL_LESS: return ComparisonResult::orderedAscending;
    case UCOL_GREATER: return ComparisonResult::orderedDescending;
    case UCOL_EQUAL: break;
    }
    return ComparisonResult::orderedSame;
}

/// The collators of one locale: the loose one (secondary strength: case and
/// width ignored) and the tie-breaker (tertiary strength), both numeric; and
/// the case-insensitive one, which compares digits as text.
struct Collators {
    QString localeIdentifier;
    std::unique_ptr<icu::Collator> loose;
    std::unique_ptr<icu::Collator> strict;
    std::unique_ptr<icu::Collator> caseInsensitive;
};

std::unique_ptr<icu::Collator> makeCollator(const icu::Locale &locale, icu::Collator::ECollationStrength strength,
                                            bool numeric = true) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            return nullptr;
    }
    collator->setStrength(strength);
    status = U_ZERO_ERROR;
    collator->setAttribute(UCOL_NUMERIC_COLLATION, numeric ? UCOL_ON : UCOL_OFF, status);
    return collator;
}

/// ICU collators are not meant to be shared while in use, so each thread
/// keeps its own, rebuilt when the current locale changes.
const Collators &collatorsForCurrentLocale() {
    thread_local Collators collators;
    const QString identifier = Locale::current().identifier();
    if (!collators.loose || collators.localeIdentifier != identifier) {
        const icu::Locale locale(identifier.toUtf8().constData());
        collators.localeIdentifier = identifier;
        collators.loose = makeCollator(locale, icu::Collator::SECONDARY);
        collators.strict = makeCollator(locale, icu::Collator::TERTIARY);
        collators.caseInsensitive = makeCollator(locale, icu::Collator::SECONDARY, false);
    }
    return collators;
}

ComparisonResult codeUnitCompare(const QString &a, const QString &b) {
    const int result = QString::compare(a, b, Qt::CaseSensitive);
    if (result < 0)
        return ComparisonResult::orderedAscending;
    if (result > 0)
        return ComparisonResult::orderedDescending;
    return ComparisonResult::orderedSame;
}

} // namespace

ComparisonResult localizedStandardCompare(const QString &receiver, const QString &other) {
    const Collators &collators = collatorsForCurrentLocale();
    if (!collators.loose || !collators.strict)
        return codeUnitCompare(receiver, other);
    const icu::UnicodeString a = detail::aliasUnicodeString(receiver);
    const icu::UnicodeString b = detail::aliasUnicodeString(other);
    UErrorCode status = U_ZERO_ERROR;
    ComparisonResult result = resultOf(collators.loose->compare(a, b, status));
    if (U_FAILURE(status))
        return codeUnitCompare(receiver, other);
    if (result != ComparisonResult::orderedSame)
        return result;
    status = U_ZERO_ERROR;
    result = resultOf(collators.strict->compare(a, b, status));
    if (U_SUCCESS(status) && result != ComparisonResult::orderedSame)
        return result;
    return codeUnitCompare(receiver, other);
}

ComparisonResult localizedCaseInsensitiveCompare(const QString &receiver, const QString &other) {
    const Collators &collators = collatorsForCurrentLocale();
    if (!collators.caseInsensitive)
        return codeUnitCompare(receiver.toCaseFolded(), other.toCaseFolded());
    UErrorCode status = U_ZERO_ERROR;
    const ComparisonResult result = resultOf(collators.caseInsensitive->compare(
        detail::aliasUnicodeString(receiver), detail::aliasUnicodeString(other), status));
    return U_SUCCESS(status) ? result : codeUnitCompare(receiver.toCaseFolded(), other.toCaseFolded());
}

bool unicodeScalarOrderPrecedes(const QString &a, const QString &b) {
    const QString first = a.normalized(QString::NormalizationForm_C);
    const QString second = b.normalized(QString::NormalizationForm_C);
    const auto firstScalars = first.toUcs4();
    const auto secondScalars = second.toUcs4();
    return std::lexicographical_compare(firstScalars.cbegin(), firstScalars.cend(), secondScalars.cbegin(),
                                        secondScalars.cend());
}

} // namespace platform

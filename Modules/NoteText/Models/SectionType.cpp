/*
 * Converts the list type of a note to and from its stored number and gives its case name and
 * display text. Both text functions return an empty string for a value outside the two cases,
 * which a plain cast from a number could produce.
 */
#include "Models/SectionType.h"

#include "Core/FoundationBundle.h"
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/Text/Localization.h"

namespace ondrix {

qint16 rawValue(SectionType type) { return qint16(type); }

std::optional<SectionType> fromRawValue(std::type_identity<SectionType>, qint16 rawValue) {
    return orvex::caseWithRawValue(rawValue, {SectionType::onTheOndrix, SectionType::regular});
}

QString caseName(SectionType type) {
    switch (type) {
    case SectionType::onTheOndrix: return QStringLiteral("onTheOndrix");
    case SectionType::regular: return QStringLiteral("regular");
    }
    return {};
}

QString description(SectionType type) {
    switch (type) {
    case SectionType::onTheOndrix:
        return orvex::localized(QStringLiteral("models.onTheOndrixSectionDescription"), foundationBundle());
    case SectionType::regular: return QStringLiteral("Regular");
    }
    return {};
}

} // namespace ondrix

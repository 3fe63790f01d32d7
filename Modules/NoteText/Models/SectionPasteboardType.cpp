/*
 * Maps the pasteboard type of a copied note to its identifier text and back, where a text that
 * matches no case gives no type.
 */
#include "Models/SectionPasteboardType.h"

#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

QString rawValue(SectionPasteboardType type) {
    switch (type) {
    case SectionPasteboardType::Item: return QStringLiteral("com.tarvelo.ondrix.section");
    }
    return {};
}

std::optional<SectionPasteboardType> fromRawValue(std::type_identity<SectionPasteboardType>, const QString &rawValue) {
    return orvex::caseWithRawValue(rawValue, {SectionPasteboardType::Item});
}

} // namespace ondrix

/*
 * Maps the source categories to texts and back, for messages such as the one of
 * ExportError::unsupportedConfiguration and for reading a category from text.
 */
#include "ImportExport/ExportSource.h"

#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

QString rawValue(ExportSource::Category category) {
    switch (category) {
    case ExportSource::Category::section: return QStringLiteral("section");
    case ExportSource::Category::sections: return QStringLiteral("sections");
    case ExportSource::Category::document: return QStringLiteral("document");
    case ExportSource::Category::documents: return QStringLiteral("documents");
    }
    return {};
}

std::optional<ExportSource::Category> fromRawValue(std::type_identity<ExportSource::Category>, const QString &rawValue) {
    using C = ExportSource::Category;
    // Has to list the same categories as the switch in rawValue, so that each text finds its way
    // back.
    return orvex::caseWithRawValue<C>(rawValue, {C::section, C::sections, C::document, C::documents});
}

} // namespace ondrix

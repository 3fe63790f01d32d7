/*
 * Converts a row to and from the dictionary form in which it is stored, and clears the values it
 * has cached. Writing and reading must agree on the property names and on the shape of the size, a
 * nested dictionary of width and height. Reading is lenient about the size: a malformed one is
 * passed over and does not fail the whole row.
 */
#include "DataSources/SectionList/SectionListItemViewModel.h"
#include <QHash>
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"

namespace ondrix {

namespace {

const QString widthKey = QStringLiteral("width");
const QString heightKey = QStringLiteral("height");

QVariantMap sizeDictionary(const QSizeF &size) { return {{widthKey, size.width()}, {heightKey, size.height()}}; }

// Tests the stored type and not whether a conversion would work, since QVariant also turns a
// string such as "320" into a number. A missing key gives an invalid variant, which is refused
// here too.
bool isNumber(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

/// A size only from a dictionary of two numbers.
std::optional<QSizeF> sizeFromDictionary(const QVariant &value) {
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap dictionary = value.toMap();
    const QVariant width = dictionary.value(widthKey);
    const QVariant height = dictionary.value(heightKey);
    // Both sides are needed: width 320 with height 64 gives a size of 320 by 64, while width 320
    // alone gives none.
    if (!isNumber(width) || !isNumber(height))
        return std::nullopt;
    return QSizeF(width.toDouble(), height.toDouble());
}

} // namespace

QString rawValue(SectionListItemViewModelProperty property) {
    switch (property) {
    case SectionListItemViewModelProperty::sectionIdentifier: return QStringLiteral("sectionIdentifier");
    case SectionListItemViewModelProperty::cachedSize: return QStringLiteral("cachedSize");
    case SectionListItemViewModelProperty::cachedDocumentTitle: return QStringLiteral("cachedDocumentTitle");
    }
    // Reached just for a value outside the enumerators. Without a default case, compilers can warn
    // when a new property is not handled above.
    return {};
}

std::shared_ptr<SectionListItemViewModel> SectionListItemViewModel::withPropertyDictionary(const QVariantMap &dictionary) {
    auto viewModel = std::make_shared<SectionListItemViewModel>();
    viewModel->setPropertyValues(dictionary);
    return viewModel;
}

QVariantMap SectionListItemViewModel::propertyDictionary() const {
    using P = SectionListItemViewModelProperty;
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::sectionIdentifier, m_sectionIdentifier);
    // An unmeasured size is handed over as an absent value, so it cannot be mistaken for a
    // measured size of 0 by 0.
    builder.add(P::cachedSize, m_cachedSize ? std::optional<QVariantMap>(sizeDictionary(*m_cachedSize)) : std::nullopt);
    builder.add(P::cachedDocumentTitle, m_cachedDocumentTitle);
    return builder.dictionary();
}

void SectionListItemViewModel::setPropertyValues(const QVariantMap &dictionary) {
    using P = SectionListItemViewModelProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    extractor.read(P::sectionIdentifier, m_sectionIdentifier);
    const QVariant size = dictionary.value(rawValue(P::cachedSize));
    // The contains test tells a stored nil from a missing key, for which value() gives an invalid
    // variant. A stored nil clears the size, a valid dictionary replaces it, and a missing or
    // malformed entry leaves it as it was.
    if (orvex::valueRepresentsNil(size) && dictionary.contains(rawValue(P::cachedSize)))
        m_cachedSize.reset();
    else if (const std::optional<QSizeF> read = sizeFromDictionary(size))
        m_cachedSize = read;
    extractor.read(P::cachedDocumentTitle, m_cachedDocumentTitle);
}

void SectionListItemViewModel::clearCachedValues(ViewModelCachedProperties properties) {
    // The two tests are independent, so a set naming both values clears both in one call.
    if (properties.contains(ViewModelCachedProperties::size))
        m_cachedSize.reset();
    if (properties.contains(ViewModelCachedProperties::documentTitle))
        m_cachedDocumentTitle.reset();
}

void SectionListItemViewModel::clearCachedSizes(const QList<std::shared_ptr<SectionListItemViewModel>> &in) {
    // Each pointer is dereferenced unchecked, so the list must hold no null rows.
    for (const auto &viewModel : in)
        viewModel->m_cachedSize.reset();
}

void SectionListItemViewModel::clearCachedDocumentTitles(const QList<std::shared_ptr<SectionListItemViewModel>> &in) {
    for (const auto &viewModel : in)
        viewModel->m_cachedDocumentTitle.reset();
}

QString SectionListItemViewModel::debugDescription() const {
    // Built from the stored form, so a property added to propertyDictionary shows up here as well.
    return orvex::debugDescription(QStringLiteral("SectionListItemViewModel"), propertyDictionary());
}

size_t qHash(const SectionListItemViewModel &viewModel, size_t seed) { return qHash(viewModel.sectionIdentifier(), seed); }

} // namespace ondrix

#pragma once
// The element lists of the change-set bundle payloads, read the same way for
// both: elements of the wrong kind are logged and left out, never fatal.
#include <QList>
#include <QString>
#include <QVariantList>
#include <type_traits>
#include <utility>
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"

namespace ondrix::changesetbundle {

/// The elements under `key` that read as `Raw`, each made into an `Element`
/// by `make`, in their order. The others are left out with one logged line
/// saying how many of the `elementsName` ("change sets") were skipped and
/// why (`skippedBecause`: "not dictionaries").
template <typename Raw, typename Property, typename Make>
[[nodiscard]] auto readElements(const orvex::DictionaryExtractor<Property> &extractor, Property key,
                                const QString &bundleIdentifier, const char *elementsName, const char *skippedBecause,
                                Make make) {
    using Element = std::decay_t<decltype(make(std::declval<Raw>()))>;
    QVariantList values;
    extractor.read(key, values);
    QList<Element> elements;
    elements.reserve(values.size());
    for (const QVariant &value : std::as_const(values)) {
        Raw raw;
        if (orvex::readPropertyValue(value, raw))
            elements.append(make(std::move(raw)));
    }
    if (const qsizetype skipped = values.size() - elements.size(); skipped > 0) {
        orvex::Log().error([&] {
            return QStringLiteral("Skipping %1 of %2 %3 of bundle '%4' that are %5")
                .arg(skipped)
                .arg(values.size())
                .arg(QString::fromUtf8(elementsName), bundleIdentifier, QString::fromUtf8(skippedBecause));
        });
    }
    return elements;
}

} // namespace ondrix::changesetbundle

#pragma once
#include "OndrixExchangeExport.h"
#include <QString>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "Models/Document.h"
#include "Models/Section.h"

namespace ondrix {

/// Where shared content goes: a project and a note in it. A destination that
/// names only a project carries a new, empty note.
class ONDRIX_EXCHANGE_EXPORT Destination {
public:
    enum class DestinationProperty { document, section };
    friend ONDRIX_EXCHANGE_EXPORT QString rawValue(DestinationProperty key);
    friend ONDRIX_EXCHANGE_EXPORT std::optional<DestinationProperty> fromRawValue(std::type_identity<DestinationProperty>,
                                                           const QString &rawValue);

    /// A new default project and a new default note.
    Destination();
    /// Without a note, a new default note.
    Destination(const Document &document, const std::optional<Section> &section);
    [[nodiscard]] static Destination withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] const Document &document() const { return m_document; }
    [[nodiscard]] const Section &section() const { return m_section; }

    /// The project under "document" and the note under "section", each as
    /// its own property dictionary.
    [[nodiscard]] QVariantMap propertyDictionary() const;
    /// Reads both back; a missing entry leaves its field as it was.
    void setPropertyValues(const QVariantMap &dictionary);

    [[nodiscard]] QString debugDescription() const;

    friend ONDRIX_EXCHANGE_EXPORT bool operator==(const Destination &a, const Destination &b);

private:
    Document m_document;
    Section m_section;
};

} // namespace ondrix

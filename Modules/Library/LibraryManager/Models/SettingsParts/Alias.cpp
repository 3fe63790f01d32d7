/*
 * Implements a value type that maps one record identifier to another and converts itself to and
 * from a property dictionary. The data sits in a reference-counted block behind `d`: copies share
 * it until a non-const member touches it, which first detaches a copy of its own. Writing, reading
 * back and comparing rely on the same keys, so the key enum, the fields, the builder calls and the
 * extractor calls must change together.
 */
#include "LibraryManager/Models/SettingsParts/Alias.h"

#include <QHashFunctions>
#include <QSharedData>
#include "LibraryManager/Models/SettingsParts/SettingsPart.h"
#include "Models/DocumentPart.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"

namespace ondrix {

// The switch has no `default`, so a compiler that checks enum switches can report a key added
// without a text. A value outside the enum ends in a null string.
QString rawValue(AliasProperty key) {
    switch (key) {
    case AliasProperty::identifier: return QStringLiteral("identifier");
    case AliasProperty::storeIdentifier: return QStringLiteral("storeIdentifier");
    case AliasProperty::originalIdentifier: return QStringLiteral("originalIdentifier");
    case AliasProperty::targetIdentifier: return QStringLiteral("targetIdentifier");
    }
    return {};
}

// The unnamed first argument only selects this overload, since functions cannot differ by return
// type alone. A new key must also be added to this list, which no switch warning covers.
std::optional<AliasProperty> fromRawValue(std::type_identity<AliasProperty>, const QString &rawValue) {
    using P = AliasProperty;
    return orvex::caseWithRawValue(rawValue, {P::identifier, P::storeIdentifier, P::originalIdentifier,
                                              P::targetIdentifier});
}

class AliasProperties : public QSharedData {
public:
    QString identifier = newRecordIdentifier();
    QString storeIdentifier = settingsStoreIdentifier();
    QString originalIdentifier = newRecordIdentifier();
    QString targetIdentifier = newRecordIdentifier();
};

Alias::Alias() : d(new AliasProperties) {}
Alias::Alias(const QString &originalIdentifier, const QString &targetIdentifier) : d(new AliasProperties) {
    d->originalIdentifier = originalIdentifier;
    d->targetIdentifier = targetIdentifier;
}
// The special members are defaulted here and not in the header because copying or deleting through
// `QSharedDataPointer` needs the complete `AliasProperties`.
Alias::Alias(const Alias &) = default;
Alias::Alias(Alias &&) noexcept = default;
Alias &Alias::operator=(const Alias &) = default;
Alias &Alias::operator=(Alias &&) noexcept = default;
Alias::~Alias() = default;

Alias Alias::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<Alias>(dictionary);
}

QString Alias::identifier() const { return d->identifier; }
void Alias::setIdentifier(const QString &identifier) { d->identifier = identifier; }
QString Alias::storeIdentifier() const { return d->storeIdentifier; }
void Alias::setStoreIdentifier(const QString &storeIdentifier) { d->storeIdentifier = storeIdentifier; }
QString Alias::originalIdentifier() const { return d->originalIdentifier; }
void Alias::setOriginalIdentifier(const QString &originalIdentifier) { d->originalIdentifier = originalIdentifier; }
QString Alias::targetIdentifier() const { return d->targetIdentifier; }
void Alias::setTargetIdentifier(const QString &targetIdentifier) { d->targetIdentifier = targetIdentifier; }

QVariantMap Alias::propertyDictionary() const {
    using P = AliasProperty;
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::identifier, d->identifier);
    builder.add(P::storeIdentifier, d->storeIdentifier);
    builder.add(P::originalIdentifier, d->originalIdentifier);
    builder.add(P::targetIdentifier, d->targetIdentifier);
    return std::move(builder).dictionary();
}

void Alias::setPropertyValues(const QVariantMap &dictionary) {
    using P = AliasProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    // Dereferencing the non-const `d` detaches once, up front, so other copies keep their old
    // values and the reads below write into storage that belongs to this alias alone.
    AliasProperties &p = *d;
    extractor.read(P::identifier, p.identifier);
    extractor.read(P::storeIdentifier, p.storeIdentifier);
    extractor.read(P::originalIdentifier, p.originalIdentifier);
    extractor.read(P::targetIdentifier, p.targetIdentifier);
}

QString Alias::description() const {
    return QStringLiteral("Alias - ") + d->identifier + QStringLiteral(": Original ") + d->originalIdentifier +
           QStringLiteral(" -> Target ") + d->targetIdentifier + QStringLiteral(".");
}

QString Alias::debugDescription() const { return orvex::debugDescription(*this); }

bool operator==(const Alias &a, const Alias &b) {
    if (a.d == b.d)
        return true;
    if (a.d->identifier != b.d->identifier)
        return false;
    // Equality sees only what `propertyDictionary` writes; a field missing there would be ignored
    // by this comparison.
    return orvex::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

// Equal aliases have equal identifiers, so they hash alike; aliases that differ only in other
// fields share a hash and are told apart by `==`.
size_t qHash(const Alias &alias, size_t seed) { return ::qHash(alias.identifier(), seed); }

} // namespace ondrix

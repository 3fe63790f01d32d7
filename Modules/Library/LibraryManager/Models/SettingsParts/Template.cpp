/*
 * Holds a template's data in implicitly shared storage and converts it to and from its dictionary
 * form. Copies share one TemplateProperties object until one of them is written to, which then
 * gets its own. Descriptions stay raw dictionaries until they are asked for; a lookup copies the
 * entry, stamps it with its identifiers and only then builds a typed description. The localisation
 * table and bundle travel with copies but have no dictionary key, so they must be set again after
 * a template is read from stored data.
 */
#include "LibraryManager/Models/SettingsParts/Template.h"

#include <QHashFunctions>
#include <QSharedData>
#include "Core/FoundationBundle.h"
#include "LibraryManager/Models/RecordOrdering.h"
#include "LibraryManager/Models/SettingsParts/DocumentDescription.h"
#include "LibraryManager/Models/SettingsParts/SectionDescription.h"
#include "LibraryManager/Models/SettingsParts/SettingsPart.h"
#include "Models/DocumentPart.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "Platform/Resources/Bundle.h"
#include "Platform/Values/Value.h"

namespace ondrix {

QString rawValue(TemplateProperty key) {
    switch (key) {
    case TemplateProperty::identifier: return QStringLiteral("identifier");
    case TemplateProperty::storeIdentifier: return QStringLiteral("storeIdentifier");
    case TemplateProperty::type: return QStringLiteral("type");
    case TemplateProperty::name: return QStringLiteral("name");
    case TemplateProperty::author: return QStringLiteral("author");
    case TemplateProperty::descriptions: return QStringLiteral("descriptions");
    case TemplateProperty::isBuiltIn: return QStringLiteral("isBuiltIn");
    case TemplateProperty::isHidden: return QStringLiteral("isHidden");
    case TemplateProperty::markedDeleted: return QStringLiteral("markedDeleted");
    }
    // Not reached for a declared key; any other number gives a null string.
    return {};
}

// The list names the keys offered for matching, so a key added to the enum has to be added here as
// well as in rawValue.
std::optional<TemplateProperty> fromRawValue(std::type_identity<TemplateProperty>, const QString &rawValue) {
    using P = TemplateProperty;
    return orvex::caseWithRawValue(rawValue, {P::identifier, P::storeIdentifier, P::type, P::name, P::author,
                                              P::descriptions, P::isBuiltIn, P::isHidden, P::markedDeleted});
}

// The data behind a Template's d pointer. QSharedData supplies the reference count, and the
// implicit copy constructor is what runs when a shared template is first written to.
class TemplateProperties : public QSharedData {
public:
    // A fresh identifier is drawn only on default construction. The copy made on detaching takes
    // over the existing one, so changing a copied template does not change its identity.
    QString identifier = newRecordIdentifier();
    QString storeIdentifier = settingsStoreIdentifier();
    TemplateType type = TemplateType::document;
    // The text is looked up once, at construction, and stored as plain text, unlike description
    // texts, which stay keys until something is made.
    QString name = orvex::localized(QStringLiteral("models.defaultTemplateName"), foundationBundle());
    std::optional<QString> author;
    // None and an empty map both mean that lookups find nothing, but description() prints them
    // differently.
    std::optional<QVariantMap> descriptions;
    bool isBuiltIn = false;
    bool isHidden = false;
    bool markedDeleted = false;
    // This and the bundle are run-time settings: neither propertyDictionary nor setPropertyValues
    // touches them.
    std::optional<orvex::LocalizationTable> localizationTable;
    std::optional<platform::Bundle> localizationBundle;
};

Template::Template() : d(new TemplateProperties) {}
Template::Template(const std::optional<QString> &identifier, const QString &name,
                   const std::optional<orvex::LocalizationTable> &localizationTable,
                   const std::optional<platform::Bundle> &localizationBundle)
    : d(new TemplateProperties) {
    // Without a given identifier the fresh one from TemplateProperties stays.
    if (identifier)
        d->identifier = *identifier;
    d->name = name;
    d->localizationTable = localizationTable;
    d->localizationBundle = localizationBundle;
}
// These members are defaulted here because QSharedDataPointer needs the complete
// TemplateProperties to copy or delete it, and the header only declares that class.
Template::Template(const Template &) = default;
// Moving leaves the source with a null d. It may then be assigned to or destroyed, but its getters
// and setters must not be called.
Template::Template(Template &&) noexcept = default;
Template &Template::operator=(const Template &) = default;
Template &Template::operator=(Template &&) noexcept = default;
Template::~Template() = default;

Template Template::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<Template>(dictionary);
}

Template Template::withJSON(const QByteArray &data, const std::optional<orvex::LocalizationTable> &localizationTable,
                            const std::optional<platform::Bundle> &localizationBundle) {
    // The one-argument overload does the parsing. If it throws, the lines below do not run and no
    // template is returned.
    Template result = withJSON(data);
    result.d->localizationTable = localizationTable;
    result.d->localizationBundle = localizationBundle;
    return result;
}

QString Template::identifier() const { return d->identifier; }
// In this and the other setters, d is not const, so the arrow first detaches shared storage. Other
// copies keep their value, and storage is split even when the new value equals the old one.
void Template::setIdentifier(const QString &identifier) { d->identifier = identifier; }
QString Template::storeIdentifier() const { return d->storeIdentifier; }
void Template::setStoreIdentifier(const QString &storeIdentifier) { d->storeIdentifier = storeIdentifier; }
TemplateType Template::type() const { return d->type; }
void Template::setType(TemplateType type) { d->type = type; }
QString Template::name() const { return d->name; }
void Template::setName(const QString &name) { d->name = name; }
std::optional<QString> Template::author() const { return d->author; }
void Template::setAuthor(const std::optional<QString> &author) { d->author = author; }
std::optional<QVariantMap> Template::descriptions() const { return d->descriptions; }
void Template::setDescriptions(const std::optional<QVariantMap> &descriptions) { d->descriptions = descriptions; }
bool Template::isBuiltIn() const { return d->isBuiltIn; }
void Template::setIsBuiltIn(bool isBuiltIn) { d->isBuiltIn = isBuiltIn; }
bool Template::isHidden() const { return d->isHidden; }
void Template::setIsHidden(bool isHidden) { d->isHidden = isHidden; }
bool Template::markedDeleted() const { return d->markedDeleted; }
void Template::setMarkedDeleted(bool markedDeleted) { d->markedDeleted = markedDeleted; }
std::optional<orvex::LocalizationTable> Template::localizationTable() const { return d->localizationTable; }
void Template::setLocalizationTable(const std::optional<orvex::LocalizationTable> &localizationTable) {
    d->localizationTable = localizationTable;
}
std::optional<platform::Bundle> Template::localizationBundle() const { return d->localizationBundle; }
void Template::setLocalizationBundle(const std::optional<platform::Bundle> &localizationBundle) {
    d->localizationBundle = localizationBundle;
}

// Common lookup for both kinds of description. The result is a copy with its stamps, so the stored
// entry stays as it was.
std::optional<QVariantMap> Template::stampedDescriptionDictionary(const std::optional<QString> &identifier) const {
    const QString key = identifier.value_or(d->identifier);
    if (!d->descriptions || d->descriptions->isEmpty())
        return std::nullopt;
    const auto entry = d->descriptions->constFind(key);
    // The type is checked first because toMap() would turn an entry of another type into an empty
    // map, which would then pass for a real description.
    if (entry == d->descriptions->cend() || platform::valueFamily(*entry) != platform::ValueFamily::map)
        return std::nullopt;
    QVariantMap dictionary = entry->toMap();
    // insert replaces existing values, so the stamps win over what the entry says. In template
    // "T", the entry "intro" gets the identifier "intro" and the template identifier "T"; the main
    // entry gets "T" for both.
    dictionary.insert(QStringLiteral("identifier"), key);
    dictionary.insert(QStringLiteral("templateIdentifier"), d->identifier);
    return dictionary;
}

std::optional<DocumentDescription> Template::documentDescription(const std::optional<QString> &withIdentifier) const {
    const std::optional<QVariantMap> dictionary = stampedDescriptionDictionary(withIdentifier);
    if (!dictionary)
        return std::nullopt;
    return DocumentDescription::withPropertyDictionary(*dictionary);
}

std::optional<SectionDescription> Template::sectionDescription(const std::optional<QString> &withIdentifier) const {
    const std::optional<QVariantMap> dictionary = stampedDescriptionDictionary(withIdentifier);
    if (!dictionary)
        return std::nullopt;
    return SectionDescription::withPropertyDictionary(*dictionary);
}

// "T" and "intro" give "T:intro", while "T" and "T" give just "T". nextSections takes the part
// after the last colon as the description identifier, so the separator and the order of the parts
// must match there.
QString Template::templateReference(const std::optional<QString> &templateIdentifier,
                                    const QString &descriptionIdentifier) {
    if (!templateIdentifier || *templateIdentifier == descriptionIdentifier)
        return descriptionIdentifier;
    return *templateIdentifier + QLatin1Char(':') + descriptionIdentifier;
}

QString Template::localizedText(const QString &key) const {
    // The main bundle is chosen on each call and not stored, so localizationBundle() still reports
    // none afterwards.
    const platform::Bundle bundle = d->localizationBundle.value_or(platform::Bundle::main());
    return orvex::localized(key, bundle, d->localizationTable);
}

QVariantMap Template::propertyDictionary() const {
    using P = TemplateProperty;
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::identifier, d->identifier);
    builder.add(P::storeIdentifier, d->storeIdentifier);
    builder.addRawValue(P::type, d->type);
    builder.add(P::name, d->name);
    builder.add(P::author, d->author);
    builder.add(P::isBuiltIn, d->isBuiltIn);
    builder.add(P::isHidden, d->isHidden);
    builder.add(P::markedDeleted, d->markedDeleted);
    // The order of these calls does not show in the result, since a QVariantMap keeps its entries
    // sorted by key.
    builder.add(P::descriptions, d->descriptions);
    return std::move(builder).dictionary();
}

void Template::setPropertyValues(const QVariantMap &dictionary) {
    using P = TemplateProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    // Dereferencing the non-const d detaches here, once, so all the reads below write into this
    // template's own storage and other copies are unaffected.
    TemplateProperties &p = *d;
    extractor.read(P::identifier, p.identifier);
    extractor.read(P::storeIdentifier, p.storeIdentifier);
    extractor.readRawValue(P::type, p.type);
    extractor.read(P::name, p.name);
    extractor.read(P::author, p.author);
    extractor.read(P::isBuiltIn, p.isBuiltIn);
    extractor.read(P::isHidden, p.isHidden);
    extractor.read(P::markedDeleted, p.markedDeleted);
    extractor.read(P::descriptions, p.descriptions);
}

// The makeDocument methods put this text into their error logs. A template "T" named "Plain"
// without descriptions reads: Template - T: 'Plain' - descriptions: 'nil'.
QString Template::description() const {
    const QString descriptions = d->descriptions
                                     ? QStringLiteral("Optional(") + platform::valueDescription(*d->descriptions) +
                                           QLatin1Char(')')
                                     : QStringLiteral("nil");
    return QStringLiteral("Template - ") + d->identifier + QStringLiteral(": '") + d->name +
           QStringLiteral("' - descriptions: '") + descriptions + QStringLiteral("'.");
}

QString Template::debugDescription() const { return orvex::debugDescription(*this); }

bool operator==(const Template &a, const Template &b) {
    // Compares the pointers, so two copies that still share storage are equal without building any
    // dictionary.
    if (a.d == b.d)
        return true;
    if (a.d->identifier != b.d->identifier)
        return false;
    // Two templates that differ only in their localisation table or bundle count as equal.
    return orvex::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

bool operator<(const Template &a, const Template &b) {
    // An optional holding false also ends the comparison; only an empty one passes the decision to
    // the identifiers.
    if (const std::optional<bool> byName = ordering::localizedStandardPrecedes(a.d->name, b.d->name))
        return *byName;
    return ordering::identifierPrecedes(a.d->identifier, b.d->identifier);
}

// Hashes the identifier alone, which agrees with equality because equal templates have equal
// identifiers.
size_t qHash(const Template &templateRecord, size_t seed) { return ::qHash(templateRecord.identifier(), seed); }

} // namespace ondrix

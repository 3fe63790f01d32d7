/*
 * Keeps a mentioned person as a value whose copies share one property block until one of them is
 * written to. The same properties go out through propertyDictionary and come back through
 * setPropertyValues, and equality is built on that dictionary as well. Hashing uses the identifier
 * alone, while sorting uses the alias first. Merging treats the person as one unit and goes field
 * by field only on a conflict.
 */
#include "Models/Person.h"

#include <QHashFunctions>
#include <QSharedData>
#include "Core/FoundationBundle.h"
#include "Models/DocumentPart.h"
#include "OrvexFoundation/Merging/ValueMerge.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Text/StringComparison.h"

namespace ondrix {

QString rawValue(PersonProperty key) {
    switch (key) {
    case PersonProperty::identifier: return QStringLiteral("identifier");
    case PersonProperty::storeIdentifier: return QStringLiteral("storeIdentifier");
    case PersonProperty::parentIdentifier: return QStringLiteral("parentIdentifier");
    case PersonProperty::sectionIdentifier: return QStringLiteral("sectionIdentifier");
    case PersonProperty::contactIdentifier: return QStringLiteral("contactIdentifier");
    case PersonProperty::alias: return QStringLiteral("alias");
    case PersonProperty::markedDeleted: return QStringLiteral("markedDeleted");
    }
    return {};
}

// The candidates are listed by hand, so a new case must be added here as well or its name will not
// be recognised.
std::optional<PersonProperty> fromRawValue(std::type_identity<PersonProperty>, const QString &rawValue) {
    using P = PersonProperty;
    return orvex::caseWithRawValue(rawValue, {P::identifier, P::storeIdentifier, P::parentIdentifier,
                                              P::sectionIdentifier, P::contactIdentifier, P::alias,
                                              P::markedDeleted});
}

// The initialisers run for a newly made block, not for one cloned on write, so a detached copy
// keeps its identifier. The default alias is stored as plain text and does not follow a later
// language change.
class PersonProperties : public QSharedData {
public:
    QString identifier = newRecordIdentifier();
    std::optional<QString> storeIdentifier;
    std::optional<QString> parentIdentifier;
    std::optional<QString> sectionIdentifier;
    std::optional<QString> contactIdentifier;
    QString alias = orvex::localized(QStringLiteral("models.defaultPersonAlias"), foundationBundle());
    bool markedDeleted = false;
};

Person::Person() : d(new PersonProperties) {}

// Delegates first, so an absent identifier leaves the fresh one in place. The store identifier is
// not taken here and stays absent until it is set.
Person::Person(const std::optional<QString> &identifier, const QString &alias,
               const std::optional<QString> &contactIdentifier, const std::optional<QString> &parentIdentifier,
               const std::optional<QString> &sectionIdentifier)
    : Person() {
    if (identifier)
        d->identifier = *identifier;
    d->alias = alias;
    d->parentIdentifier = parentIdentifier;
    d->sectionIdentifier = sectionIdentifier;
    d->contactIdentifier = contactIdentifier;
}

// Defaulted here because QSharedDataPointer needs the complete PersonProperties to copy and
// destroy the block, and the header only declares it.
Person::Person(const Person &) = default;
Person::Person(Person &&) noexcept = default;
Person &Person::operator=(const Person &) = default;
Person &Person::operator=(Person &&) noexcept = default;
Person::~Person() = default;

Person Person::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<Person>(dictionary);
}

QString Person::identifier() const { return d->identifier; }
// As in the other setters, writing through the non-const pointer first clones a block that other
// copies share, even when the value stays the same.
void Person::setIdentifier(const QString &identifier) { d->identifier = identifier; }
std::optional<QString> Person::storeIdentifier() const { return d->storeIdentifier; }
void Person::setStoreIdentifier(const std::optional<QString> &storeIdentifier) {
    d->storeIdentifier = storeIdentifier;
}
std::optional<QString> Person::parentIdentifier() const { return d->parentIdentifier; }
void Person::setParentIdentifier(const std::optional<QString> &parentIdentifier) {
    d->parentIdentifier = parentIdentifier;
}
std::optional<QString> Person::sectionIdentifier() const { return d->sectionIdentifier; }
void Person::setSectionIdentifier(const std::optional<QString> &sectionIdentifier) {
    d->sectionIdentifier = sectionIdentifier;
}
std::optional<QString> Person::contactIdentifier() const { return d->contactIdentifier; }
void Person::setContactIdentifier(const std::optional<QString> &contactIdentifier) {
    d->contactIdentifier = contactIdentifier;
}
QString Person::alias() const { return d->alias; }
void Person::setAlias(const QString &alias) { d->alias = alias; }
bool Person::markedDeleted() const { return d->markedDeleted; }
void Person::setMarkedDeleted(bool markedDeleted) { d->markedDeleted = markedDeleted; }

// Parent "p1" with section "s1" gives true; "s1" for both gives false, and so does a new person,
// where both are absent.
bool Person::isInline() const { return d->parentIdentifier != d->sectionIdentifier; }

QVariantMap Person::propertyDictionary() const {
    using P = PersonProperty;
    // operator== compares through this dictionary, so a property left out here would also go
    // unnoticed when two people differ in it.
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::identifier, d->identifier);
    builder.add(P::storeIdentifier, d->storeIdentifier);
    builder.add(P::parentIdentifier, d->parentIdentifier);
    builder.add(P::sectionIdentifier, d->sectionIdentifier);
    builder.add(P::contactIdentifier, d->contactIdentifier);
    builder.add(P::alias, d->alias);
    builder.add(P::markedDeleted, d->markedDeleted);
    return std::move(builder).dictionary();
}

void Person::setPropertyValues(const QVariantMap &dictionary) {
    using P = PersonProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    // Taking the mutable reference detaches a shared block once, before the first read, so other
    // copies keep their old values.
    PersonProperties &p = *d;
    extractor.read(P::identifier, p.identifier);
    extractor.read(P::storeIdentifier, p.storeIdentifier);
    extractor.read(P::parentIdentifier, p.parentIdentifier);
    extractor.read(P::sectionIdentifier, p.sectionIdentifier);
    extractor.read(P::contactIdentifier, p.contactIdentifier);
    extractor.read(P::alias, p.alias);
    extractor.read(P::markedDeleted, p.markedDeleted);
}

QString Person::description() const {
    return QStringLiteral("Person - ") + d->identifier + QStringLiteral(": ") + d->alias + QStringLiteral(")");
}

QString Person::debugDescription() const { return orvex::debugDescription(*this); }

Person Person::merged(const Person &counterpart, const Person &commonAncestor, orvex::MergeContext *context) const {
    const orvex::AtomicMergeResult<Person> whole = orvex::atomicallyMerged(*this, counterpart, commonAncestor);
    if (!whole.conflicted)
        return whole.value;
    // The identifier and the store, parent and section identifiers stay as the whole merge chose
    // them; only the three fields set below are reconsidered.
    Person result = whole.value;
    result.setContactIdentifier(
        orvex::merged(contactIdentifier(), counterpart.contactIdentifier(), commonAncestor.contactIdentifier(), context));
    result.setAlias(orvex::merged(alias(), counterpart.alias(), commonAncestor.alias(), context));
    // A deletion on either side wins: own renamed and counterpart deleted gives a person marked
    // deleted. The ancestor is not consulted, so in a conflict a mark cleared on one side returns
    // if the other still has it.
    result.setMarkedDeleted(counterpart.markedDeleted() || markedDeleted());
    return result;
}

void Person::deleteObsoleteValues(const Person &, orvex::MergeContext &) const {}

bool operator==(const Person &a, const Person &b) {
    if (a.d == b.d)
        return true;
    // A cheap test that avoids building two dictionaries; the identifier is in them too, so the
    // result is the same.
    if (a.d->identifier != b.d->identifier)
        return false;
    return orvex::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

bool operator<(const Person &a, const Person &b) {
    switch (platform::localizedStandardCompare(a.d->alias, b.d->alias)) {
    case platform::ComparisonResult::orderedAscending: return true;
    case platform::ComparisonResult::orderedDescending: return false;
    case platform::ComparisonResult::orderedSame: break;
    }
    // Settles equal aliases. Two versions with the same alias and identifier but different
    // contacts rank alike here, yet operator== tells them apart.
    return a.d->identifier < b.d->identifier;
}

// Agrees with operator==, since equal people have equal identifiers. Changing the alias or contact
// leaves the hash as it was.
size_t qHash(const Person &person, size_t seed) { return ::qHash(person.identifier(), seed); }

} // namespace ondrix

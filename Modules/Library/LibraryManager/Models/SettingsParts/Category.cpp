/*
 * Implements a copy-on-write value for a named, optionally coloured and nested group, with
 * conversion to and from a property dictionary, equality, hashing and a sort order. Const members
 * read the shared block behind `d`, while setters and dictionary loading detach it first. Equality
 * compares dictionaries, so it covers every key written there, whereas sorting looks only at
 * parent, priority, name and identifier. Two categories can therefore be unequal and yet neither
 * sorts before the other.
 */
#include "LibraryManager/Models/SettingsParts/Category.h"

#include <QHashFunctions>
#include <QSharedData>
#include "Core/FoundationBundle.h"
#include "LibraryManager/Models/RecordOrdering.h"
#include "LibraryManager/Models/SettingsParts/SettingsPart.h"
#include "Models/DocumentPart.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/Text/Localization.h"

namespace ondrix {

// These texts are the keys of the dictionary, so changing one cuts the link to dictionaries
// already written with the old spelling. A value outside the enum gives a null string.
QString rawValue(CategoryProperty key) {
    switch (key) {
    case CategoryProperty::identifier: return QStringLiteral("identifier");
    case CategoryProperty::storeIdentifier: return QStringLiteral("storeIdentifier");
    case CategoryProperty::parentIdentifier: return QStringLiteral("parentIdentifier");
    case CategoryProperty::name: return QStringLiteral("name");
    case CategoryProperty::color: return QStringLiteral("color");
    case CategoryProperty::priority: return QStringLiteral("priority");
    case CategoryProperty::isBuiltIn: return QStringLiteral("isBuiltIn");
    case CategoryProperty::isHidden: return QStringLiteral("isHidden");
    case CategoryProperty::markedDeleted: return QStringLiteral("markedDeleted");
    }
    return {};
}

// Looks through the listed keys only. A key added to the enum and to `rawValue` but not to this
// list would have a text that cannot be turned back into its key.
std::optional<CategoryProperty> fromRawValue(std::type_identity<CategoryProperty>, const QString &rawValue) {
    using P = CategoryProperty;
    return orvex::caseWithRawValue(rawValue, {P::identifier, P::storeIdentifier, P::parentIdentifier, P::name, P::color,
                                              P::priority, P::isBuiltIn, P::isHidden, P::markedDeleted});
}

class CategoryProperties : public QSharedData {
public:
    QString identifier = newRecordIdentifier();
    QString storeIdentifier = settingsStoreIdentifier();
    std::optional<QString> parentIdentifier;
    // Looked up for every new category, so a change of language reaches the next one.
    QString name = orvex::localized(QStringLiteral("models.defaultCategoryName"), foundationBundle());
    // Kept as text and not as a parsed colour, so a text that `colorValue` cannot read still
    // survives being loaded and written out again.
    std::optional<QString> color;
    float priority = 0;
    bool isBuiltIn = false;
    bool isHidden = false;
    bool markedDeleted = false;
};

Category::Category() : d(new CategoryProperties) {}
// The block's initialisers run first, so without a given identifier the freshly made one stays in
// place. The localised default name is looked up as well and then replaced by `name`.
Category::Category(const std::optional<QString> &identifier, const QString &name) : d(new CategoryProperties) {
    if (identifier)
        d->identifier = *identifier;
    d->name = name;
}
Category::Category(const Category &) = default;
// Moving leaves the source without a block, so a moved-from category may only be destroyed or
// assigned to; its getters would dereference null.
Category::Category(Category &&) noexcept = default;
Category &Category::operator=(const Category &) = default;
Category &Category::operator=(Category &&) noexcept = default;
Category::~Category() = default;

Category Category::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<Category>(dictionary);
}

QString Category::identifier() const { return d->identifier; }
// Like the other setters, this goes through the non-const `d` and detaches shared storage first:
// after `b = a`, setting a field of `b` leaves `a` as it was.
void Category::setIdentifier(const QString &identifier) { d->identifier = identifier; }
QString Category::storeIdentifier() const { return d->storeIdentifier; }
void Category::setStoreIdentifier(const QString &storeIdentifier) { d->storeIdentifier = storeIdentifier; }
std::optional<QString> Category::parentIdentifier() const { return d->parentIdentifier; }
void Category::setParentIdentifier(const std::optional<QString> &parentIdentifier) {
    d->parentIdentifier = parentIdentifier;
}
QString Category::name() const { return d->name; }
void Category::setName(const QString &name) { d->name = name; }
std::optional<QString> Category::color() const { return d->color; }
void Category::setColor(const std::optional<QString> &color) { d->color = color; }
float Category::priority() const { return d->priority; }
void Category::setPriority(float priority) { d->priority = priority; }
bool Category::isBuiltIn() const { return d->isBuiltIn; }
void Category::setIsBuiltIn(bool isBuiltIn) { d->isBuiltIn = isBuiltIn; }
bool Category::isHidden() const { return d->isHidden; }
void Category::setIsHidden(bool isHidden) { d->isHidden = isHidden; }
bool Category::markedDeleted() const { return d->markedDeleted; }
void Category::setMarkedDeleted(bool markedDeleted) { d->markedDeleted = markedDeleted; }

// Parses the stored text on each call and caches nothing, so the result follows `setColor` at
// once.
std::optional<orvex::Color> Category::colorValue() const {
    if (!d->color)
        return std::nullopt;
    return orvex::Color::withHexString(*d->color);
}

// The order of the `add` calls does not show in the result, because a `QVariantMap` is sorted by
// key.
QVariantMap Category::propertyDictionary() const {
    using P = CategoryProperty;
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::identifier, d->identifier);
    builder.add(P::storeIdentifier, d->storeIdentifier);
    builder.add(P::parentIdentifier, d->parentIdentifier);
    builder.add(P::name, d->name);
    builder.add(P::color, d->color);
    builder.add(P::isBuiltIn, d->isBuiltIn);
    builder.add(P::isHidden, d->isHidden);
    builder.add(P::priority, d->priority);
    builder.add(P::markedDeleted, d->markedDeleted);
    return std::move(builder).dictionary();
}

void Category::setPropertyValues(const QVariantMap &dictionary) {
    using P = CategoryProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    // One dereference detaches the block for all the reads below, even when the dictionary turns
    // out to change nothing.
    CategoryProperties &p = *d;
    extractor.read(P::identifier, p.identifier);
    extractor.read(P::storeIdentifier, p.storeIdentifier);
    extractor.read(P::parentIdentifier, p.parentIdentifier);
    extractor.read(P::name, p.name);
    extractor.read(P::color, p.color);
    extractor.read(P::isBuiltIn, p.isBuiltIn);
    extractor.read(P::isHidden, p.isHidden);
    extractor.read(P::priority, p.priority);
    extractor.read(P::markedDeleted, p.markedDeleted);
}

QString Category::description() const {
    return QStringLiteral("Category - ") + d->identifier + QStringLiteral(": '") + d->name +
           QStringLiteral("'. Parent: ") + d->parentIdentifier.value_or(QStringLiteral("-"));
}

QString Category::debugDescription() const { return orvex::debugDescription(*this); }

bool operator==(const Category &a, const Category &b) {
    if (a.d == b.d)
        return true;
    // A cheap way out before two whole dictionaries are built for the comparison.
    if (a.d->identifier != b.d->identifier)
        return false;
    return orvex::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

// Groups categories by parent but does not walk the tree, so a nested category can sort before its
// own parent. If "m" lies under "z", a child of "m" is compared by "m" against "z" and comes
// first.
bool operator<(const Category &a, const Category &b) {
    const std::optional<QString> &parentA = a.d->parentIdentifier;
    const std::optional<QString> &parentB = b.d->parentIdentifier;
    // Two absent parents compare equal as well, so top-level categories are ordered among
    // themselves as siblings.
    if (parentA == parentB) {
        // Each step returns only when it can decide. Priorities 1 and 2 settle it here; with equal
        // priorities "Item 2" goes before "Item 10" by name, and with equal names the identifier
        // decides.
        if (const std::optional<bool> byPriority = ordering::priorityPrecedes(a.d->priority, b.d->priority))
            return *byPriority;
        if (const std::optional<bool> byName = ordering::localizedStandardPrecedes(a.d->name, b.d->name))
            return *byName;
        return ordering::identifierPrecedes(a.d->identifier, b.d->identifier);
    }
    // Tests for an absent parent, not an empty one: a parent identifier that is present but empty
    // counts as a parent and sorts after the top level.
    if (!parentA)
        return true;
    if (!parentB)
        return false;
    // Both parents are present and different here, so this compares groups and never siblings.
    return ordering::identifierPrecedes(*parentA, *parentB);
}

size_t qHash(const Category &category, size_t seed) { return ::qHash(category.identifier(), seed); }

} // namespace ondrix

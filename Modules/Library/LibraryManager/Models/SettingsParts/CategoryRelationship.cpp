/*
 * Implements a copy-on-write record that places a document in a category, together with a
 * priority. It holds the two identifiers and not the objects, so it neither keeps them alive nor
 * notices when their identifiers change later. The state travels through a property dictionary
 * that serves loading, writing and equality alike, while ordering uses only priority and
 * identifier, and hashing only the identifier.
 */
#include "LibraryManager/Models/SettingsParts/CategoryRelationship.h"

#include <QHashFunctions>
#include <QSharedData>
#include "LibraryManager/Models/DescriptionTexts.h"
#include "LibraryManager/Models/RecordOrdering.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Models/SettingsParts/SettingsPart.h"
#include "Models/Document.h"
#include "Models/DocumentPart.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"

namespace ondrix {

// The spelled keys are shared by writing and reading, so both sides change together when a text
// changes here. A value outside the enum gives a null string.
QString rawValue(CategoryRelationshipProperty key) {
    switch (key) {
    case CategoryRelationshipProperty::identifier: return QStringLiteral("identifier");
    case CategoryRelationshipProperty::storeIdentifier: return QStringLiteral("storeIdentifier");
    case CategoryRelationshipProperty::categoryIdentifier: return QStringLiteral("categoryIdentifier");
    case CategoryRelationshipProperty::documentIdentifier: return QStringLiteral("documentIdentifier");
    case CategoryRelationshipProperty::priority: return QStringLiteral("priority");
    case CategoryRelationshipProperty::markedDeleted: return QStringLiteral("markedDeleted");
    }
    return {};
}

// The first argument carries no data and only picks the overload for this key type. The list has
// to name each key again, because an enum cannot be enumerated by itself.
std::optional<CategoryRelationshipProperty> fromRawValue(std::type_identity<CategoryRelationshipProperty>,
                                                         const QString &rawValue) {
    using P = CategoryRelationshipProperty;
    return orvex::caseWithRawValue(rawValue, {P::identifier, P::storeIdentifier, P::categoryIdentifier,
                                              P::documentIdentifier, P::priority, P::markedDeleted});
}

class CategoryRelationshipProperties : public QSharedData {
public:
    QString identifier = newRecordIdentifier();
    QString storeIdentifier = settingsStoreIdentifier();
    // Absent until set, so a default-made relationship links nothing yet; the two ends are
    // independent and one may be present without the other.
    std::optional<QString> categoryIdentifier;
    std::optional<QString> documentIdentifier;
    float priority = 0;
    bool markedDeleted = false;
};

CategoryRelationship::CategoryRelationship() : d(new CategoryRelationshipProperties) {}
// The new record gets an identifier of its own from the block's initialiser; it is not derived
// from the pair. Building it twice from the same category and document therefore gives two
// separate records, and nothing here looks for duplicates.
CategoryRelationship::CategoryRelationship(const Category &category, const Document &document, float priority)
    : d(new CategoryRelationshipProperties) {
    d->categoryIdentifier = category.identifier();
    d->documentIdentifier = document.identifier();
    d->priority = priority;
    // Replaces the default settings store, so that the relationship belongs to the same store as
    // its category. The document's store plays no part.
    d->storeIdentifier = category.storeIdentifier();
}
// Copying shares the block and only raises its reference count. These members are defined here
// because the block's type is incomplete in the header.
CategoryRelationship::CategoryRelationship(const CategoryRelationship &) = default;
CategoryRelationship::CategoryRelationship(CategoryRelationship &&) noexcept = default;
CategoryRelationship &CategoryRelationship::operator=(const CategoryRelationship &) = default;
CategoryRelationship &CategoryRelationship::operator=(CategoryRelationship &&) noexcept = default;
CategoryRelationship::~CategoryRelationship() = default;

CategoryRelationship CategoryRelationship::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<CategoryRelationship>(dictionary);
}

QString CategoryRelationship::identifier() const { return d->identifier; }
void CategoryRelationship::setIdentifier(const QString &identifier) { d->identifier = identifier; }
QString CategoryRelationship::storeIdentifier() const { return d->storeIdentifier; }
void CategoryRelationship::setStoreIdentifier(const QString &storeIdentifier) { d->storeIdentifier = storeIdentifier; }
std::optional<QString> CategoryRelationship::categoryIdentifier() const { return d->categoryIdentifier; }
// Passing none clears the link to the category and leaves the document side untouched.
void CategoryRelationship::setCategoryIdentifier(const std::optional<QString> &categoryIdentifier) {
    d->categoryIdentifier = categoryIdentifier;
}
std::optional<QString> CategoryRelationship::documentIdentifier() const { return d->documentIdentifier; }
void CategoryRelationship::setDocumentIdentifier(const std::optional<QString> &documentIdentifier) {
    d->documentIdentifier = documentIdentifier;
}
float CategoryRelationship::priority() const { return d->priority; }
void CategoryRelationship::setPriority(float priority) { d->priority = priority; }
bool CategoryRelationship::markedDeleted() const { return d->markedDeleted; }
void CategoryRelationship::setMarkedDeleted(bool markedDeleted) { d->markedDeleted = markedDeleted; }

QVariantMap CategoryRelationship::propertyDictionary() const {
    using P = CategoryRelationshipProperty;
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::identifier, d->identifier);
    builder.add(P::storeIdentifier, d->storeIdentifier);
    // An absent identifier is written as the nil marker, which reads back as absent.
    builder.add(P::categoryIdentifier, d->categoryIdentifier);
    builder.add(P::documentIdentifier, d->documentIdentifier);
    builder.add(P::priority, d->priority);
    builder.add(P::markedDeleted, d->markedDeleted);
    return std::move(builder).dictionary();
}

void CategoryRelationship::setPropertyValues(const QVariantMap &dictionary) {
    using P = CategoryRelationshipProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    // Taken once through the non-const `d`, so the detach happens before the first read and
    // relationships that shared the block keep their values.
    CategoryRelationshipProperties &p = *d;
    extractor.read(P::identifier, p.identifier);
    extractor.read(P::storeIdentifier, p.storeIdentifier);
    extractor.read(P::categoryIdentifier, p.categoryIdentifier);
    extractor.read(P::documentIdentifier, p.documentIdentifier);
    extractor.read(P::priority, p.priority);
    extractor.read(P::markedDeleted, p.markedDeleted);
}

// The optional ends use the debugging form, which keeps an absent identifier apart from one whose
// text is "nil". With identifier "r1", category "c1", no document and priority 1 the text is:
// CategoryRelationship - r1: Category Optional("c1") <-> Document nil - '1.0'.
QString CategoryRelationship::description() const {
    return QStringLiteral("CategoryRelationship - ") + d->identifier + QStringLiteral(": Category ") +
           descriptionTexts::optionalText(d->categoryIdentifier) + QStringLiteral(" <-> Document ") +
           descriptionTexts::optionalText(d->documentIdentifier) + QStringLiteral(" - '") +
           descriptionTexts::floatText(d->priority) + QStringLiteral("'.");
}

QString CategoryRelationship::debugDescription() const { return orvex::debugDescription(*this); }

bool operator==(const CategoryRelationship &a, const CategoryRelationship &b) {
    // Copies that have not been changed since still point to the same block, so they are equal
    // without a look at the fields.
    if (a.d == b.d)
        return true;
    if (a.d->identifier != b.d->identifier)
        return false;
    // Reached only with equal identifiers; it detects two differing states of the same record,
    // such as one with another priority.
    return orvex::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

// The category is not part of the order, so sorting a mixed list interleaves the relationships of
// different categories. Callers that want one category's documents in order have to select its
// relationships first.
bool operator<(const CategoryRelationship &a, const CategoryRelationship &b) {
    // Priority 1 sorts before 2 whatever the identifiers are. Equal priorities give no answer, and
    // neither do two that are not numbers, so the identifier decides below and the result does not
    // depend on the input order.
    if (const std::optional<bool> byPriority = ordering::priorityPrecedes(a.d->priority, b.d->priority))
        return *byPriority;
    return ordering::identifierPrecedes(a.d->identifier, b.d->identifier);
}

// Must use nothing that `==` could ignore. The identifier qualifies, since equal relationships
// have the same one. Changing the identifier of a copy changes its hash, so it no longer finds the
// entry stored under the old one.
size_t qHash(const CategoryRelationship &relationship, size_t seed) {
    return ::qHash(relationship.identifier(), seed);
}

} // namespace ondrix

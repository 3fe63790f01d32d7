/*
 * Implements a saved overview as a value type whose fields live in one implicitly shared block.
 * Copying an overview shares the block; the first write through a non-const access detaches it, so
 * the other copies keep their values. The dictionary methods carry the block's fields to and from
 * a QVariantMap, with the filter nested as a record. Equality uses the shared block as a shortcut
 * and otherwise falls back to the dictionaries, while ordering goes through priority, name and
 * identifier.
 */
#include "LibraryManager/Models/SettingsParts/SmartOverview.h"

#include <QHashFunctions>
#include <QSharedData>
#include "Core/FoundationBundle.h"
#include "Filter/CompoundFilter.h"
#include "LibraryManager/Models/RecordOrdering.h"
#include "LibraryManager/Models/SettingsParts/SettingsPart.h"
#include "Models/DocumentPart.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/Text/Localization.h"

namespace ondrix {

QString rawValue(SmartOverviewProperty key) {
    switch (key) {
    case SmartOverviewProperty::identifier: return QStringLiteral("identifier");
    case SmartOverviewProperty::storeIdentifier: return QStringLiteral("storeIdentifier");
    case SmartOverviewProperty::name: return QStringLiteral("name");
    case SmartOverviewProperty::filter: return QStringLiteral("filter");
    case SmartOverviewProperty::priority: return QStringLiteral("priority");
    case SmartOverviewProperty::isBuiltIn: return QStringLiteral("isBuiltIn");
    case SmartOverviewProperty::isHidden: return QStringLiteral("isHidden");
    case SmartOverviewProperty::markedDeleted: return QStringLiteral("markedDeleted");
    }
    // Reached only when key holds a value outside the enum; the result is then a null string.
    return {};
}

std::optional<SmartOverviewProperty> fromRawValue(std::type_identity<SmartOverviewProperty>, const QString &rawValue) {
    using P = SmartOverviewProperty;
    // Must name each property that rawValue can write, or a key present in a dictionary could not
    // be mapped back to its case.
    return orvex::caseWithRawValue(rawValue, {P::identifier, P::storeIdentifier, P::name, P::filter, P::priority,
                                              P::isBuiltIn, P::isHidden, P::markedDeleted});
}

// The block behind the shared pointer. QSharedData supplies the reference count, and the copy
// constructor that the compiler generates is what a detach uses, so a new field is copied along
// without further code. It still has to be added to both dictionary methods.
class SmartOverviewProperties : public QSharedData {
public:
    // These initialisers run for each newly made block but not when a block is copied on detach,
    // so a copied overview keeps its identifier and does not draw a new one.
    QString identifier = newRecordIdentifier();
    QString storeIdentifier = settingsStoreIdentifier();
    QString name = SmartOverview::defaultTitle();
    std::optional<CompoundFilter> filter;
    float priority = 0;
    bool isBuiltIn = false;
    bool isHidden = false;
    bool markedDeleted = false;
};

SmartOverview::SmartOverview() : d(new SmartOverviewProperties) {}
// The block first gets its defaults, including a generated identifier, which is replaced only when
// one was passed. A passed empty string counts as given and is kept; the name replaces the default
// even when it is empty.
SmartOverview::SmartOverview(const std::optional<QString> &identifier, const QString &name)
    : d(new SmartOverviewProperties) {
    if (identifier)
        d->identifier = *identifier;
    d->name = name;
}
// The copy, move and destroy operations are defaulted here and not in the header, because
// QSharedDataPointer needs the complete properties type for them and the header only declares it.
SmartOverview::SmartOverview(const SmartOverview &) = default;
SmartOverview::SmartOverview(SmartOverview &&) noexcept = default;
SmartOverview &SmartOverview::operator=(const SmartOverview &) = default;
SmartOverview &SmartOverview::operator=(SmartOverview &&) noexcept = default;
SmartOverview::~SmartOverview() = default;

SmartOverview SmartOverview::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<SmartOverview>(dictionary);
}

QString SmartOverview::defaultTitle() {
    // The static is initialised once, on the first call, and that is thread-safe in C++. A
    // language change later in the process does not alter the title.
    static const QString title = orvex::localized(QStringLiteral("models.defaultOverviewName"), foundationBundle());
    return title;
}

QString SmartOverview::identifier() const { return d->identifier; }
// In the setters d is non-const, so the arrow detaches a shared block before the write; in the
// const getters it does not. A setter therefore detaches even when the new value equals the old
// one.
void SmartOverview::setIdentifier(const QString &identifier) { d->identifier = identifier; }
QString SmartOverview::storeIdentifier() const { return d->storeIdentifier; }
void SmartOverview::setStoreIdentifier(const QString &storeIdentifier) { d->storeIdentifier = storeIdentifier; }
QString SmartOverview::name() const { return d->name; }
void SmartOverview::setName(const QString &name) { d->name = name; }
std::optional<CompoundFilter> SmartOverview::filter() const { return d->filter; }
void SmartOverview::setFilter(const std::optional<CompoundFilter> &filter) { d->filter = filter; }
float SmartOverview::priority() const { return d->priority; }
void SmartOverview::setPriority(float priority) { d->priority = priority; }
bool SmartOverview::isBuiltIn() const { return d->isBuiltIn; }
void SmartOverview::setIsBuiltIn(bool isBuiltIn) { d->isBuiltIn = isBuiltIn; }
bool SmartOverview::isHidden() const { return d->isHidden; }
void SmartOverview::setIsHidden(bool isHidden) { d->isHidden = isHidden; }
bool SmartOverview::markedDeleted() const { return d->markedDeleted; }
void SmartOverview::setMarkedDeleted(bool markedDeleted) { d->markedDeleted = markedDeleted; }

QVariantMap SmartOverview::propertyDictionary() const {
    using P = SmartOverviewProperty;
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::identifier, d->identifier);
    builder.add(P::storeIdentifier, d->storeIdentifier);
    builder.add(P::name, d->name);
    builder.add(P::priority, d->priority);
    builder.add(P::isBuiltIn, d->isBuiltIn);
    builder.add(P::isHidden, d->isHidden);
    builder.add(P::markedDeleted, d->markedDeleted);
    // The filter is optional and structured, so it is written as a nested record; readRecord in
    // setPropertyValues is its counterpart.
    builder.addRecord(P::filter, d->filter);
    return std::move(builder).dictionary();
}

void SmartOverview::setPropertyValues(const QVariantMap &dictionary) {
    using P = SmartOverviewProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    // Dereferencing the non-const pointer detaches once, up front. All reads then write through
    // this reference into a block of this overview's own, without a detach check for each field.
    SmartOverviewProperties &p = *d;
    extractor.read(P::identifier, p.identifier);
    extractor.read(P::storeIdentifier, p.storeIdentifier);
    extractor.read(P::name, p.name);
    extractor.read(P::priority, p.priority);
    extractor.read(P::isBuiltIn, p.isBuiltIn);
    extractor.read(P::isHidden, p.isHidden);
    extractor.read(P::markedDeleted, p.markedDeleted);
    extractor.readRecord(P::filter, p.filter);
}

QString SmartOverview::description() const {
    // For an overview with identifier "A1", name "Today" and no filter the text is: SmartOverview
    // - A1: 'Today' - filter: 'nil'.
    const QString filter =
        d->filter ? QStringLiteral("Optional(") + d->filter->debugDescription() + QLatin1Char(')') : QStringLiteral("nil");
    return QStringLiteral("SmartOverview - ") + d->identifier + QStringLiteral(": '") + d->name +
           QStringLiteral("' - filter: '") + filter + QStringLiteral("'.");
}

QString SmartOverview::debugDescription() const { return orvex::debugDescription(*this); }

bool operator==(const SmartOverview &a, const SmartOverview &b) {
    // Compares the block pointers, not the contents. Copies that have not been written to since
    // share a block and are equal without building any dictionary; separate blocks may still be
    // equal and go on to the checks below.
    if (a.d == b.d)
        return true;
    if (a.d->identifier != b.d->identifier)
        return false;
    return orvex::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

bool operator<(const SmartOverview &a, const SmartOverview &b) {
    // Each step returns an optional: a contained value, true or false, is final, and an empty one
    // passes the decision on. The name therefore matters only when the priorities do not decide,
    // and the identifier only when the name does not either.
    if (const std::optional<bool> byPriority = ordering::priorityPrecedes(a.d->priority, b.d->priority))
        return *byPriority;
    if (const std::optional<bool> byName = ordering::localizedStandardPrecedes(a.d->name, b.d->name))
        return *byName;
    return ordering::identifierPrecedes(a.d->identifier, b.d->identifier);
}

// Equality requires the same identifier, so equal overviews hash alike. The identifier must stay
// unchanged while an overview is a key in a hash container.
size_t qHash(const SmartOverview &overview, size_t seed) { return ::qHash(overview.identifier(), seed); }

} // namespace ondrix

// Building and reading the property dictionary of a record with many
// children, the way a note with its paragraphs is saved and loaded.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <benchmark/benchmark.h>
#include <optional>
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"

namespace {

// Turns a parent record with a list of child records into a QVariantMap, fills a parent from such
// a map, and compares two equal maps. Each record type has an enum of keys, a `rawValue` overload
// that gives a key its text, and a pair of methods that write and read the same keys through the
// builder and the extractor. The parent hands its children on as records, so one call on it covers
// the whole tree. `parentWithChildren` supplies the data for all three benchmarks.
enum class ChildProperty { identifier, storeIdentifier, sectionIdentifier, priority, isHidden, markedDeleted, note };

QString rawValue(ChildProperty key) {
    // Without a default case, a compiler that checks switches over enums can report an enumerator
    // that was added here without a text.
    switch (key) {
    case ChildProperty::identifier: return QStringLiteral("identifier");
    case ChildProperty::storeIdentifier: return QStringLiteral("storeIdentifier");
    case ChildProperty::sectionIdentifier: return QStringLiteral("sectionIdentifier");
    case ChildProperty::priority: return QStringLiteral("priority");
    case ChildProperty::isHidden: return QStringLiteral("isHidden");
    case ChildProperty::markedDeleted: return QStringLiteral("markedDeleted");
    case ChildProperty::note: return QStringLiteral("note");
    }
    // Reached only by a value that is none of the enumerators; the result is then a null string.
    return {};
}

// The fields mix plain text, optional text, a float and booleans, so the timing covers several
// value types. A new field needs an enumerator, a case in `rawValue` and a line in both methods
// below, or it is lost between writing and reading.
struct Child {
    QString identifier;
    std::optional<QString> storeIdentifier;
    std::optional<QString> sectionIdentifier;
    float priority = 0;
    bool isHidden = false;
    bool markedDeleted = false;
    std::optional<QString> note;

    [[nodiscard]] QVariantMap propertyDictionary() const {
        orvex::DictionaryBuilder<ChildProperty> builder;
        builder.add(ChildProperty::identifier, identifier);
        builder.add(ChildProperty::storeIdentifier, storeIdentifier);
        builder.add(ChildProperty::sectionIdentifier, sectionIdentifier);
        builder.add(ChildProperty::priority, priority);
        builder.add(ChildProperty::isHidden, isHidden);
        builder.add(ChildProperty::markedDeleted, markedDeleted);
        builder.add(ChildProperty::note, note);
        // The builder is given up as an rvalue here, so this must stay its last use.
        return std::move(builder).dictionary();
    }

    // The values arrive through the second argument of each `read`, so every key has to be paired
    // with the field that `propertyDictionary` wrote under it.
    void setPropertyValues(const QVariantMap &dictionary) {
        orvex::DictionaryExtractor<ChildProperty> extractor(dictionary);
        extractor.read(ChildProperty::identifier, identifier);
        extractor.read(ChildProperty::storeIdentifier, storeIdentifier);
        extractor.read(ChildProperty::sectionIdentifier, sectionIdentifier);
        extractor.read(ChildProperty::priority, priority);
        extractor.read(ChildProperty::isHidden, isHidden);
        extractor.read(ChildProperty::markedDeleted, markedDeleted);
        extractor.read(ChildProperty::note, note);
    }
};

enum class ParentProperty { identifier, title, editedDate, children };

QString rawValue(ParentProperty key) {
    switch (key) {
    case ParentProperty::identifier: return QStringLiteral("identifier");
    case ParentProperty::title: return QStringLiteral("title");
    case ParentProperty::editedDate: return QStringLiteral("editedDate");
    case ParentProperty::children: return QStringLiteral("children");
    }
    return {};
}

struct Parent {
    QString identifier = QStringLiteral("PARENT");
    QString title = QStringLiteral("A long note");
    // A fixed moment rather than the current time, so two parents built one after the other hold
    // equal dates, which the comparison benchmark depends on.
    std::optional<QDateTime> editedDate = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    QList<Child> children;

    [[nodiscard]] QVariantMap propertyDictionary() const {
        orvex::DictionaryBuilder<ParentProperty> builder;
        builder.add(ParentProperty::identifier, identifier);
        builder.add(ParentProperty::title, title);
        builder.add(ParentProperty::editedDate, editedDate);
        // Children are records and not single values, so they go through `addRecords`;
        // `readRecords` is its counterpart in `setPropertyValues`.
        builder.addRecords(ParentProperty::children, children);
        return std::move(builder).dictionary();
    }

    void setPropertyValues(const QVariantMap &dictionary) {
        orvex::DictionaryExtractor<ParentProperty> extractor(dictionary);
        extractor.read(ParentProperty::identifier, identifier);
        extractor.read(ParentProperty::title, title);
        extractor.read(ParentProperty::editedDate, editedDate);
        extractor.readRecords(ParentProperty::children, children);
    }
};

// The result depends only on the count, so two calls with the same count give equal parents. A
// count of zero gives a parent without children.
Parent parentWithChildren(int count) {
    Parent parent;
    for (int i = 0; i < count; ++i) {
        Child child;
        child.identifier = QStringLiteral("CHILD-%1").arg(i);
        child.storeIdentifier = QStringLiteral("STORE");
        child.sectionIdentifier = parent.identifier;
        child.priority = float(i);
        // Children 0, 4, 8 and so on get a note and the others keep an empty optional: of 1,000
        // children, 250 have one. Both cases of an optional field are timed this way.
        if (i % 4 == 0)
            child.note = QStringLiteral("note %1").arg(i);
        parent.children.append(child);
    }
    return parent;
}

void BM_BuildPropertyDictionary(benchmark::State &state) {
    const Parent parent = parentWithChildren(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(parent.propertyDictionary());
    // An item is one child, so the reported rate is children per second; the parent's own fields
    // are not counted.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildPropertyDictionary)->Arg(1000);

void BM_ReadPropertyDictionary(benchmark::State &state) {
    const QVariantMap dictionary = parentWithChildren(int(state.range(0))).propertyDictionary();
    for (auto _ : state) {
        // A new parent for each pass means the children are read into an empty list, not over
        // those of the pass before. Its creation is part of the measured time.
        Parent parent;
        parent.setPropertyValues(dictionary);
        benchmark::DoNotOptimize(parent);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadPropertyDictionary)->Arg(1000);

void BM_CompareEqualPropertyDictionaries(benchmark::State &state) {
    const QVariantMap a = parentWithChildren(int(state.range(0))).propertyDictionary();
    // Built separately because a copy of the first map would share its data, and Qt can call such
    // maps equal without looking at their entries. As the contents are equal, no difference can
    // end the comparison early.
    const QVariantMap b = parentWithChildren(int(state.range(0))).propertyDictionary();
    for (auto _ : state)
        benchmark::DoNotOptimize(orvex::dictionariesEqual(a, b));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CompareEqualPropertyDictionaries)->Arg(1000);

} // namespace

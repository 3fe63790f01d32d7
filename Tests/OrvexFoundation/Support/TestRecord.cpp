#include "OrvexFoundation/Support/TestRecord.h"

#include <QUuid>
#include "OrvexFoundation/Merging/ValueMerge.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"

namespace testrecords {

qint16 rawValue(Shade shade) {
    return qint16(shade);
}

std::optional<Shade> fromRawValue(std::type_identity<Shade>, qint16 rawValue) {
    return orvex::caseWithRawValue(rawValue, {Shade::plain, Shade::striped});
}

QString rawValue(Mood mood) {
    switch (mood) {
    case Mood::calm: return QStringLiteral("calm");
    case Mood::busy: return QStringLiteral("busy");
    }
    return {};
}

std::optional<Mood> fromRawValue(std::type_identity<Mood>, const QString &rawValue) {
    return orvex::caseWithRawValue(rawValue, {Mood::calm, Mood::busy});
}

std::optional<Label> Label::withStringValue(const QString &text) {
    if (text.isEmpty())
        return std::nullopt;
    return Label{text};
}

QString rawValue(TestChildProperty key) {
    switch (key) {
    case TestChildProperty::identifier: return QStringLiteral("identifier");
    case TestChildProperty::title: return QStringLiteral("title");
    case TestChildProperty::priority: return QStringLiteral("priority");
    case TestChildProperty::markedDeleted: return QStringLiteral("markedDeleted");
    case TestChildProperty::note: return QStringLiteral("note");
    }
    return {};
}

std::optional<TestChildProperty> fromRawValue(std::type_identity<TestChildProperty>, const QString &rawValue) {
    return orvex::caseWithRawValue(rawValue, {TestChildProperty::identifier, TestChildProperty::title,
                                              TestChildProperty::priority, TestChildProperty::markedDeleted,
                                              TestChildProperty::note});
}

TestChild::TestChild() : m_identifier(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {}

TestChild::TestChild(QString identifier, QString title, float priority)
    : m_identifier(std::move(identifier)), m_title(std::move(title)), m_priority(priority) {}

TestChild TestChild::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<TestChild>(dictionary);
}

QVariantMap TestChild::propertyDictionary() const {
    orvex::DictionaryBuilder<TestChildProperty> builder;
    builder.add(TestChildProperty::identifier, m_identifier);
    builder.add(TestChildProperty::title, m_title);
    builder.add(TestChildProperty::priority, m_priority);
    builder.add(TestChildProperty::markedDeleted, m_markedDeleted);
    builder.add(TestChildProperty::note, m_note);
    return builder.dictionary();
}

void TestChild::setPropertyValues(const QVariantMap &dictionary) {
    orvex::DictionaryExtractor<TestChildProperty> extractor(dictionary);
    extractor.read(TestChildProperty::identifier, m_identifier);
    extractor.read(TestChildProperty::title, m_title);
    extractor.read(TestChildProperty::priority, m_priority);
    extractor.read(TestChildProperty::markedDeleted, m_markedDeleted);
    extractor.read(TestChildProperty::note, m_note);
}

TestChild TestChild::merged(const TestChild &counterpart, const TestChild &commonAncestor,
                            orvex::MergeContext *context) const {
    TestChild result = *this;
    result.m_title = orvex::merged(m_title, counterpart.m_title, commonAncestor.m_title, context);
    result.m_priority = orvex::merged(m_priority, counterpart.m_priority, commonAncestor.m_priority, context);
    result.m_markedDeleted = m_markedDeleted || counterpart.m_markedDeleted;
    result.m_note = orvex::merged(m_note, counterpart.m_note, commonAncestor.m_note, context);
    return result;
}

void TestChild::deleteObsoleteValues(const TestChild &, orvex::MergeContext &) const {}

bool operator==(const TestChild &a, const TestChild &b) {
    return a.m_identifier == b.m_identifier && orvex::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

QString rawValue(TestRecordProperty key) {
    switch (key) {
    case TestRecordProperty::identifier: return QStringLiteral("identifier");
    case TestRecordProperty::title: return QStringLiteral("title");
    case TestRecordProperty::priority: return QStringLiteral("priority");
    case TestRecordProperty::weight: return QStringLiteral("weight");
    case TestRecordProperty::count: return QStringLiteral("count");
    case TestRecordProperty::isHidden: return QStringLiteral("isHidden");
    case TestRecordProperty::createdDate: return QStringLiteral("createdDate");
    case TestRecordProperty::note: return QStringLiteral("note");
    case TestRecordProperty::dueDate: return QStringLiteral("dueDate");
    case TestRecordProperty::shade: return QStringLiteral("shade");
    case TestRecordProperty::flags: return QStringLiteral("flags");
    case TestRecordProperty::mood: return QStringLiteral("mood");
    case TestRecordProperty::link: return QStringLiteral("link");
    case TestRecordProperty::label: return QStringLiteral("label");
    case TestRecordProperty::payload: return QStringLiteral("payload");
    case TestRecordProperty::extra: return QStringLiteral("extra");
    case TestRecordProperty::words: return QStringLiteral("words");
    case TestRecordProperty::featured: return QStringLiteral("featured");
    case TestRecordProperty::children: return QStringLiteral("children");
    }
    return {};
}

std::optional<TestRecordProperty> fromRawValue(std::type_identity<TestRecordProperty>, const QString &rawValue) {
    using P = TestRecordProperty;
    return orvex::caseWithRawValue(rawValue, {P::identifier, P::title, P::priority, P::weight, P::count, P::isHidden,
                                              P::createdDate, P::note, P::dueDate, P::shade, P::flags, P::mood,
                                              P::link, P::label, P::payload, P::extra, P::words, P::featured,
                                              P::children});
}

TestRecord::TestRecord() : identifier(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {}

TestRecord TestRecord::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<TestRecord>(dictionary);
}

QVariantMap TestRecord::propertyDictionary() const {
    using P = TestRecordProperty;
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::identifier, identifier);
    builder.add(P::title, title);
    builder.add(P::priority, priority);
    builder.add(P::weight, weight);
    builder.add(P::count, count);
    builder.add(P::isHidden, isHidden);
    builder.add(P::createdDate, createdDate);
    builder.add(P::note, note);
    builder.add(P::dueDate, dueDate);
    builder.addRawValue(P::shade, shade);
    builder.addRawValue(P::flags, flags);
    builder.addRawValue(P::mood, mood);
    builder.addURL(P::link, link);
    builder.addStringValue(P::label, label);
    builder.add(P::payload, payload);
    builder.add(P::extra, extra);
    builder.add(P::words, words);
    builder.addRecord(P::featured, featured);
    builder.addRecords(P::children, children);
    return builder.dictionary();
}

void TestRecord::setPropertyValues(const QVariantMap &dictionary) {
    using P = TestRecordProperty;
    orvex::DictionaryExtractor<P> extractor(dictionary);
    extractor.read(P::identifier, identifier);
    extractor.read(P::title, title);
    extractor.read(P::priority, priority);
    extractor.read(P::weight, weight);
    extractor.read(P::count, count);
    extractor.read(P::isHidden, isHidden);
    extractor.read(P::createdDate, createdDate);
    extractor.read(P::note, note);
    extractor.read(P::dueDate, dueDate);
    extractor.readRawValue(P::shade, shade);
    extractor.readRawValue(P::flags, flags);
    extractor.readRawValue(P::mood, mood);
    extractor.readURL(P::link, link);
    extractor.readStringValue(P::label, label);
    extractor.read(P::payload, payload);
    extractor.read(P::extra, extra);
    extractor.read(P::words, words);
    extractor.readRecord(P::featured, featured);
    extractor.readRecords(P::children, children);
}

bool operator==(const TestRecord &a, const TestRecord &b) {
    return a.identifier == b.identifier && orvex::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

TestRecord filledTestRecord() {
    TestRecord record;
    record.identifier = QStringLiteral("RECORD-1");
    record.title = QStringLiteral("Weekly review ✓");
    record.priority = 0.1f;
    record.weight = 2.5;
    record.count = 9007199254740993;   // 2^53 + 1: not representable as a double
    record.isHidden = true;
    record.createdDate = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    record.note = QStringLiteral("bring \"notes\"\nand pens");
    record.dueDate = QDateTime::fromMSecsSinceEpoch(1700086400000, Qt::UTC);
    record.shade = Shade::striped;
    record.flags = Flag::pinned | Flag::footnote;
    record.mood = Mood::busy;
    record.link = QUrl(QStringLiteral("https://example.org/a%20b?q=1&r=%C3%A9#frag"));
    record.label = Label{QStringLiteral("urgent")};
    record.payload = QByteArray("\x00\x01\xfe\xff", 4);
    record.extra = QVariantMap{{QStringLiteral("nested"), QVariantMap{{QStringLiteral("depth"), 2}}},
                               {QStringLiteral("list"), QVariantList{1, QStringLiteral("two"), 3.5}}};
    record.words = {QStringLiteral("alpha"), QStringLiteral("beta")};
    TestChild featured(QStringLiteral("CHILD-F"), QStringLiteral("Featured"), 3);
    featured.setNote(QStringLiteral("shown first"));
    record.featured = featured;
    record.children = {TestChild(QStringLiteral("CHILD-A"), QStringLiteral("First"), 0),
                       TestChild(QStringLiteral("CHILD-B"), QStringLiteral("Second"), 1)};
    return record;
}

} // namespace testrecords

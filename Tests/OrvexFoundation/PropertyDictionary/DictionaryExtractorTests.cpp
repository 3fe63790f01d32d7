/*
 * Checks how typed fields are read out of a property dictionary, and above all when a field must
 * keep the value it had. The helpers build a dictionary with at most one entry, let the extractor
 * read it into a copy of a starting value, and return that copy. Each table row therefore shows
 * whether the entry was accepted, refused or, for optionals, taken as a request to clear. Later
 * tests use the extractor directly for records, URLs, text forms and untyped access, and end with
 * a whole record read from a foreign dictionary.
 */
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"

#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include <QDateTime>
#include <QTimeZone>
#include <QUrl>
#include <limits>
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "OrvexFoundation/Support/TestRecord.h"
#include "Platform/Dates/Date.h"
#include "Platform/Values/Value.h"
#include "Support/TestSupport.h"

using namespace testrecords;
using orvex::DictionaryExtractor;
using P = TestRecordProperty;

namespace {

// Must be the key that P::title reads. With another key the rows that expect the old value would
// still pass, because they could not be told from a missing key.
const QString entryKey = QStringLiteral("title");

/// No entry at all: distinct from any QVariant the dictionary could hold.
const std::optional<QVariant> missing;

// An empty optional gives an empty dictionary, whereas an optional holding an invalid QVariant
// still inserts the key. The tables rely on this to keep the missing key and invalid value rows
// apart.
QVariantMap dictionaryWith(const std::optional<QVariant> &entry) {
    QVariantMap dictionary;
    if (entry)
        dictionary.insert(entryKey, *entry);
    return dictionary;
}

template <typename T>
T readPlain(const std::optional<QVariant> &entry, T value) {
    // The extractor writes into the by-value parameter, so a refused entry returns the caller's
    // starting value. A starting value should differ from what a wrong conversion would give, or
    // the refusal goes unnoticed.
    DictionaryExtractor<P>(dictionaryWith(entry)).read(P::title, value);
    return value;
}

// T is the type inside the optional. A call that starts from std::nullopt has to name T, since it
// cannot be deduced from nullopt.
template <typename T>
std::optional<T> readOptional(const std::optional<QVariant> &entry, std::optional<T> value) {
    DictionaryExtractor<P>(dictionaryWith(entry)).read(P::title, value);
    return value;
}

// One template serves plain enums, optional enums and flag sets, because readRawValue is chosen by
// the type of the field passed in.
template <typename T>
T readRaw(const std::optional<QVariant> &entry, T value) {
    DictionaryExtractor<P>(dictionaryWith(entry)).readRawValue(P::title, value);
    return value;
}

QVariant nilMarker() {
    return orvex::nilPlaceholder();
}

} // namespace

TEST(DictionaryExtractorTests, TextReadsOnlyTexts) {
    const QString old = QStringLiteral("old");
    // QVariant itself would turn the number 5 into "5" and the bytes into "new", so these rows
    // show that the stored kind decides and not convertibility. Empty text is a real value and
    // replaces the old one.
    const struct { const char *what; std::optional<QVariant> entry; QString expected; } cases[] = {
        {"missing key", missing, old},
        {"text", QVariant(QStringLiteral("new")), QStringLiteral("new")},
        {"empty text", QVariant(QString()), QString()},
        {"number", QVariant(5), old},
        {"data", QVariant(QByteArray("new")), old},
        {"nil marker", nilMarker(), old},
        {"invalid value", QVariant(), old},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readPlain(c.entry, old), c.expected) << c.what;
}

TEST(DictionaryExtractorTests, BooleansAreNotNumbers) {
    // The field starts as false because QVariant::toBool would make the integer 1 and the text
    // "true" true; a false result proves that neither was converted.
    const struct { const char *what; std::optional<QVariant> entry; bool expected; } cases[] = {
        {"missing key", missing, false},
        {"true", QVariant(true), true},
        {"integer one", QVariant(1), false},
        {"text", QVariant(QStringLiteral("true")), false},
        {"nil marker", nilMarker(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readPlain(c.entry, false), c.expected) << c.what;
}

TEST(DictionaryExtractorTests, NumbersReadAcrossIntegerAndFloatingKinds) {
    // -1 marks a refused entry, as no accepted row yields it. Narrowing 0.1 to the nearest float
    // is allowed, but Booleans and numeric text are not read as numbers.
    const struct { const char *what; std::optional<QVariant> entry; float expected; } floats[] = {
        {"missing key", missing, -1.0f},
        {"integer", QVariant(2), 2.0f},
        {"double", QVariant(2.5), 2.5f},
        {"double rounded to float", QVariant(0.1), 0.1f},
        {"float", QVariant::fromValue(0.25f), 0.25f},
        {"unsigned integer", QVariant::fromValue(quint64(7)), 7.0f},
        {"Boolean", QVariant(true), -1.0f},
        {"text", QVariant(QStringLiteral("3")), -1.0f},
        {"nil marker", nilMarker(), -1.0f},
    };
    for (const auto &c : floats)
        EXPECT_EQ(readPlain(c.entry, -1.0f), c.expected) << c.what;

    // Widening keeps the float's own value, about 0.10000000149, and does not round it back to the
    // double 0.1.
    const struct { const char *what; std::optional<QVariant> entry; double expected; } doubles[] = {
        {"integer", QVariant(qint64(7)), 7.0},
        {"float keeps its exact value", QVariant::fromValue(0.1f), double(0.1f)},
        {"text", QVariant(QStringLiteral("1.5")), -1.0},
    };
    for (const auto &c : doubles)
        EXPECT_EQ(readPlain(c.entry, -1.0), c.expected) << c.what;

    // A double is taken only if it is whole and fits: 2.5 leaves -1 and is not cut to 2.
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it would come back changed if
    // integers passed through double. Casting 1e30 or NaN to qint64 is undefined in C++, so the
    // range has to be checked before the cast.
    const struct { const char *what; std::optional<QVariant> entry; qint64 expected; } integers[] = {
        {"integral double", QVariant(2.0), 2},
        {"fractional double", QVariant(2.5), -1},
        {"exact 64-bit integer", QVariant(qint64(9007199254740993)), 9007199254740993},
        {"double out of range", QVariant(1e30), -1},
        {"NaN", QVariant(std::numeric_limits<double>::quiet_NaN()), -1},
        {"Boolean", QVariant(true), -1},
        {"text", QVariant(QStringLiteral("5")), -1},
    };
    for (const auto &c : integers)
        EXPECT_EQ(readPlain(c.entry, qint64(-1)), c.expected) << c.what;
}

TEST(DictionaryExtractorTests, IntegersOutsideTheFieldRangeLeaveIt) {
    // 40000 exceeds the qint16 maximum of 32767 and would wrap to -25536 if it were simply cast.
    EXPECT_EQ(readPlain(QVariant(40000), qint16(-1)), qint16(-1));
    EXPECT_EQ(readPlain(QVariant(-5), qint16(-1)), qint16(-5));
    // A cast would turn -1 into the largest quint64. The next check reads that same largest value
    // as a legitimate entry, so unsigned integers must not be squeezed through qint64 on the way.
    EXPECT_EQ(readPlain(QVariant(-1), quint64(3)), quint64(3));
    EXPECT_EQ(readPlain(QVariant::fromValue(std::numeric_limits<quint64>::max()), quint64(3)),
              std::numeric_limits<quint64>::max());
    // 300 would wrap to 44 in eight bits.
    EXPECT_EQ(readPlain(QVariant(qint64(300)), quint8(1)), quint8(1));
}

TEST(DictionaryExtractorTests, DatesReadAsTheSameMomentInUTC) {
    const QDateTime old = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    const QDateTime sameMomentElsewhere = moment.toTimeZone(QTimeZone(QByteArrayLiteral("Asia/Tokyo")));
    EXPECT_EQ(readPlain(QVariant(moment), old), moment);
    // QDateTime equality compares moments and ignores the zone, so the time spec needs a check of
    // its own: the Tokyo time has to come back expressed in UTC.
    const QDateTime read = readPlain(QVariant(sameMomentElsewhere), old);
    EXPECT_EQ(read.toMSecsSinceEpoch(), moment.toMSecsSinceEpoch());
    EXPECT_EQ(read.timeSpec(), Qt::UTC);
    // Neither ISO text nor a count of seconds is parsed as a date, even though both could name a
    // moment.
    EXPECT_EQ(readPlain(QVariant(QStringLiteral("2023-11-14T22:13:20Z")), old), old);
    EXPECT_EQ(readPlain(QVariant(700000000.0), old), old);
}

TEST(DictionaryExtractorTests, PlatformDatesTravelAsDates) {
    using platform::Date;
    // A quarter of a second is exact in binary and equals 250 whole milliseconds, so the value
    // survives the trip through QDateTime, which counts milliseconds.
    const Date moment = Date::withTimeIntervalSinceReferenceDate(721692000.25);
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::createdDate, moment);
    builder.add(P::dueDate, std::optional<Date>());
    const QVariantMap dictionary = builder.dictionary();
    EXPECT_EQ(dictionary.value(QStringLiteral("createdDate")).typeId(), QMetaType::QDateTime);

    DictionaryExtractor<P> extractor(dictionary);
    Date read;
    extractor.read(P::createdDate, read);
    EXPECT_EQ(read, moment);
    // Starts out set on purpose. A missing key would leave the optional alone, so ending up empty
    // shows that the builder wrote an entry for the empty optional it was given.
    std::optional<Date> due = moment;
    extractor.read(P::dueDate, due);
    EXPECT_FALSE(due);
    EXPECT_EQ(readPlain(QVariant(721692000.25), Date()), Date());   // a number is no date
}

TEST(DictionaryExtractorTests, ListOfTextsNeedsEveryElementToBeText) {
    const QStringList old{QStringLiteral("old")};
    EXPECT_EQ(readPlain(QVariant(QVariantList{QStringLiteral("a"), QStringLiteral("b")}), old),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(readPlain(QVariant(QStringList{QStringLiteral("c")}), old), QStringList{QStringLiteral("c")});
    // One element that is not text refuses the whole list; no shortened list holding just "a" is
    // produced. Lists of records behave differently and skip such elements.
    EXPECT_EQ(readPlain(QVariant(QVariantList{QStringLiteral("a"), 2}), old), old);
    // QVariant would convert a single text to a list of one, which must not happen here.
    EXPECT_EQ(readPlain(QVariant(QStringLiteral("a")), old), old);
}

TEST(DictionaryExtractorTests, NilMarkerClearsAnOptionalAndNothingElseDoes) {
    const std::optional<QString> old = QStringLiteral("old");
    // An invalid QVariant stored under the key clears an optional just as the nil marker does,
    // while a plain text field keeps its value for both. A missing key or a wrong kind leaves the
    // optional as it was.
    const struct { const char *what; std::optional<QVariant> entry; std::optional<QString> expected; } cases[] = {
        {"missing key", missing, old},
        {"nil marker", nilMarker(), std::nullopt},
        {"invalid value", QVariant(), std::nullopt},
        {"wrong kind", QVariant(12), old},
        {"text", QVariant(QStringLiteral("new")), QStringLiteral("new")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readOptional(c.entry, old), c.expected) << c.what;
    // Once the optional is set, the value follows the rules for plain fields, so the whole double
    // 3.0 becomes the integer 3.
    EXPECT_EQ(readOptional<qint64>(QVariant(3.0), std::nullopt), 3);
    EXPECT_EQ(readOptional<QVariantMap>(QVariant(QVariantMap{{QStringLiteral("a"), 1}}), std::nullopt),
              (QVariantMap{{QStringLiteral("a"), 1}}));
}

TEST(DictionaryExtractorTests, RawValuesNamingNoCaseLeaveTheField) {
    // 65586 is 65536 + 50, so cutting it to 16 bits would give 50 and wrongly select striped. The
    // range check must therefore come before the lookup of the case.
    const struct { const char *what; std::optional<QVariant> entry; Shade expected; } shades[] = {
        {"missing key", missing, Shade::plain},
        {"known raw value", QVariant(50), Shade::striped},
        {"integral double", QVariant(50.0), Shade::striped},
        {"unknown raw value", QVariant(51), Shade::plain},
        {"out of the raw type's range", QVariant(65586), Shade::plain},
        {"text", QVariant(QStringLiteral("50")), Shade::plain},
        {"nil marker", nilMarker(), Shade::plain},
    };
    for (const auto &c : shades)
        EXPECT_EQ(readRaw(c.entry, Shade::plain), c.expected) << c.what;

    // An unknown text and the nil marker part ways here: the first keeps calm, the second empties
    // the optional.
    const struct { const char *what; std::optional<QVariant> entry; std::optional<Mood> expected; } moods[] = {
        {"missing key", missing, Mood::calm},
        {"known raw value", QVariant(QStringLiteral("busy")), Mood::busy},
        {"raw values are case-sensitive", QVariant(QStringLiteral("Busy")), Mood::calm},
        {"unknown raw value", QVariant(QStringLiteral("sleepy")), Mood::calm},
        {"nil marker", nilMarker(), std::nullopt},
    };
    for (const auto &c : moods)
        EXPECT_EQ(readRaw(c.entry, std::optional<Mood>(Mood::calm)), c.expected) << c.what;

    // 5 is the combination of the bits for pinned and footnote. The low 32 bits of 1 << 40 are
    // zero, so truncating that entry would silently clear completed instead of leaving it.
    EXPECT_EQ(readRaw(QVariant(5), Flags()), Flags(Flag::pinned | Flag::footnote));
    EXPECT_EQ(readRaw(QVariant(qint64(1) << 40), Flags(Flag::completed)), Flags(Flag::completed));
}

TEST(DictionaryExtractorTests, NestedRecordsAndListsOfRecords) {
    const TestChild child(QStringLiteral("C1"), QStringLiteral("One"), 4);
    const QVariant childDictionary = child.propertyDictionary();

    const struct { const char *what; std::optional<QVariant> entry; std::optional<QString> expectedIdentifier; } nested[] = {
        {"missing key", missing, QStringLiteral("OLD")},
        {"dictionary", childDictionary, QStringLiteral("C1")},
        {"wrong kind", QVariant(QStringLiteral("C1")), QStringLiteral("OLD")},
        {"nil marker", nilMarker(), std::nullopt},
    };
    for (const auto &c : nested) {
        // Created anew for each row, so that a record read or cleared by one row cannot affect the
        // next.
        std::optional<TestChild> value = TestChild(QStringLiteral("OLD"), QString());
        DictionaryExtractor<P>(dictionaryWith(c.entry)).readRecord(P::title, value);
        EXPECT_EQ(value ? std::optional<QString>(value->identifier()) : std::nullopt, c.expectedIdentifier) << c.what;
    }

    // An entry that is no list at all leaves the existing children in place; skipping applies only
    // to elements inside a list.
    QList<TestChild> children{TestChild(QStringLiteral("OLD"), QString())};
    DictionaryExtractor<P>(dictionaryWith(QVariant(QStringLiteral("x")))).readRecords(P::title, children);
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children.first().identifier(), QStringLiteral("OLD"));

    // Elements that are not dictionaries cannot be records and are skipped.
    const QVariantList list{childDictionary, 5, TestChild(QStringLiteral("C2"), QString()).propertyDictionary()};
    std::vector<TestChild> vectorOfChildren;
    DictionaryExtractor<P>(dictionaryWith(QVariant(list))).readRecords(P::title, vectorOfChildren);
    // Asserted before indexing, because the test must stop if the count is wrong. Three elements
    // minus the number 5 leave two, in their original order.
    ASSERT_EQ(vectorOfChildren.size(), 2u);
    EXPECT_EQ(vectorOfChildren[0], child);
    EXPECT_EQ(vectorOfChildren[1].identifier(), QStringLiteral("C2"));
}

TEST(DictionaryExtractorTests, URLsAndTextFormsReadFromTheirTexts) {
    const std::optional<QUrl> old = QUrl(QStringLiteral("https://old.example"));
    const QUrl url(QStringLiteral("https://example.org/path?q=1"));
    // Empty text does not count as a URL and keeps the old one; only the nil marker row empties
    // the field. A QUrl stored as such is accepted as well as its text.
    const struct { const char *what; std::optional<QVariant> entry; std::optional<QUrl> expected; } urls[] = {
        {"missing key", missing, old},
        {"text", QVariant(url.toString()), url},
        {"URL value", QVariant(url), url},
        {"empty text", QVariant(QString()), old},
        {"number", QVariant(3), old},
        {"nil marker", nilMarker(), std::nullopt},
    };
    for (const auto &c : urls) {
        std::optional<QUrl> value = old;
        DictionaryExtractor<P>(dictionaryWith(c.entry)).readURL(P::title, value);
        EXPECT_EQ(value, c.expected) << c.what;
    }

    const std::optional<Label> oldLabel = Label{QStringLiteral("old")};
    // The type decides what it can read: Label refuses empty text, and a refusal keeps the old
    // label rather than clearing it.
    const struct { const char *what; std::optional<QVariant> entry; std::optional<Label> expected; } labels[] = {
        {"missing key", missing, oldLabel},
        {"readable text", QVariant(QStringLiteral("new")), Label{QStringLiteral("new")}},
        {"text the type cannot read", QVariant(QString()), oldLabel},
        {"wrong kind", QVariant(true), oldLabel},
        {"nil marker", nilMarker(), std::nullopt},
    };
    for (const auto &c : labels) {
        std::optional<Label> value = oldLabel;
        DictionaryExtractor<P>(dictionaryWith(c.entry)).readStringValue(P::title, value);
        EXPECT_EQ(value, c.expected) << c.what;
    }
}

TEST(DictionaryExtractorTests, UntypedValueHidesTheNilMarker) {
    DictionaryExtractor<P> extractor(QVariantMap{{QStringLiteral("title"), nilMarker()},
                                                 {QStringLiteral("note"), 2.5}});
    // value() returns an invalid QVariant both for a nil marker and for a missing key, so
    // contains() is needed to tell a cleared entry from an absent one.
    EXPECT_FALSE(extractor.value(P::title).isValid());
    EXPECT_TRUE(extractor.contains(P::title));
    EXPECT_TRUE(platform::valuesEqual(extractor.value(P::note), 2.5));
    EXPECT_FALSE(extractor.value(P::count).isValid());
    EXPECT_FALSE(extractor.contains(P::count));
}

TEST(DictionaryExtractorTests, RecordFromForeignDictionaryKeepsDefaultsForWhatItLacks) {
    const TestRecord defaults;
    // A wrong kind under a known key and an unknown key are both ignored without an error, so
    // count keeps its default.
    const TestRecord read = TestRecord::withPropertyDictionary(QVariantMap{
        {QStringLiteral("title"), QStringLiteral("Imported")},
        {QStringLiteral("count"), QStringLiteral("not a number")},
        {QStringLiteral("unknownKey"), 1},
    });
    EXPECT_EQ(read.title, QStringLiteral("Imported"));
    EXPECT_EQ(read.count, defaults.count);
    EXPECT_EQ(read.identifier.size(), 36);   // the fresh identifier stays
    EXPECT_NE(read.identifier, defaults.identifier);
}

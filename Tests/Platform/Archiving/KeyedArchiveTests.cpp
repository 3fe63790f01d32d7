#include <QDateTime>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/Font.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/TextStyles/TextParagraphStyle.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Archiving/KeyedArchive.h"
#include "Platform/Values/PropertyList.h"
#include "Platform/Values/Value.h"
#include "Support/TestSupport.h"

using namespace platform;

namespace {

QVariantMap reference(qint64 index) {
    return {{"CF$UID", index}};
}

QByteArray archiveOf(const QVariantList &objects, qint64 root = 1) {
    return writePropertyList(QVariantMap{{"$archiver", "NSKeyedArchiver"},
                                         {"$version", 100000},
                                         {"$top", QVariantMap{{"root", reference(root)}}},
                                         {"$objects", objects}},
                             PropertyListFormat::binary);
}

QVariantMap classNamed(const QString &name) {
    return {{"$classname", name}, {"$classes", QStringList{name, "NSObject"}}};
}

KeyedArchiveError::Case failureOf(const QByteArray &data) {
    try {
        (void)KeyedArchive::unarchivedObject(data);
    } catch (const KeyedArchiveError &error) {
        return error.errorCase();
    }
    ADD_FAILURE() << "the archive was read";
    return KeyedArchiveError::Case::malformed;
}

} // namespace

TEST(KeyedArchiveTests, AttributedStringsRoundTripWithTheirAttributeKinds) {
    TextParagraphStyle style;
    style.firstLineHeadIndent = 10;
    style.alignment = TextAlignment::center;
    style.tabStops = {TextTab{TextAlignment::left, 28}};
    MutableAttributedString text(QStringLiteral("bold → ünïcode\nsecond"));
    text.addAttribute(TextAttributeName::paragraphStyle, QVariant::fromValue(style), text.wholeRange());
    text.addAttribute(QStringLiteral("bold"), true, Range(0, 4));
    text.addAttribute(QStringLiteral("paragraphPriority"), QVariant(0.5f), Range(5, 3));
    text.addAttribute(QStringLiteral("count"), qint64(-7), Range(9, 2));
    text.addAttribute(QStringLiteral("size"), 12.25, Range(9, 2));
    text.addAttribute(QStringLiteral("table"),
                      QVariantMap{{"identifier", "T"}, {"cells", QVariantList{1, "two", QByteArray("\x00\x01", 2)}}},
                      Range(15, 6));
    text.addAttribute(TextAttributeName::font, QVariant::fromValue(Font(QStringLiteral("Lato"), 14)), Range(0, 2));
    text.addAttribute(TextAttributeName::foregroundColor, QVariant::fromValue(Color::deviceRGB(0.1, 0.2, 0.3, 0.5)), Range(2, 2));
    text.addAttribute(QStringLiteral("when"), QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC), Range(3, 1));

    const QByteArray data = KeyedArchive::archivedData(QVariant::fromValue(AttributedString(text)));
    EXPECT_EQ(data, KeyedArchive::archivedData(QVariant::fromValue(AttributedString(text))));
    const std::optional<AttributedString> back = attributedStringValue(KeyedArchive::unarchivedObject(data));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, text);
    for (qsizetype at = 0; at < text.length(); ++at) {
        const Attributes expected = text.attributes(at);
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
            EXPECT_TRUE(valuesEqual(back->attribute(it.key(), at), it.value())) << it.key().toStdString() << " at " << at << ": " << back->attribute(it.key(), at).typeName() << " "
                << valueDescription(back->attribute(it.key(), at)).toStdString() << " vs " << valueDescription(it.value()).toStdString();
    }
    EXPECT_EQ(back->attribute(QStringLiteral("paragraphPriority"), 5).typeId(), QMetaType::Float);
    EXPECT_EQ(back->attribute(QStringLiteral("count"), 9).typeId(), QMetaType::LongLong);
    EXPECT_EQ(attributedStringValue(KeyedArchive::unarchivedObject(
                  KeyedArchive::archivedData(QVariant::fromValue(AttributedString())))),
              AttributedString());
}

TEST(KeyedArchiveTests, OutsideArchivesAreReadOnlyWithinTheirBounds) {
    const QVariantMap stringClass = classNamed("NSAttributedString");
    struct Case {
        const char *name;
        QByteArray data;
        KeyedArchiveError::Case expected;
    };
    QVariantList deep{"$null"};
    for (int level = 0; level < 200; ++level)
        deep.append(QVariantMap{{"NS.objects", QVariantList{reference(level + 2)}}, {"$class", reference(1000)}});
    deep.append("leaf");
    while (deep.size() < 1000)
        deep.append("pad");
    deep.append(classNamed("NSArray"));
    QVariantList many{"$null"};
    for (int index = 0; index <= KeyedArchive::maximumObjectCount; ++index)
        many.append(QString());

    const QList<Case> cases{
        {"not a property list", "garbage", KeyedArchiveError::Case::malformed},
        {"no archiver", writePropertyList(QVariantMap{{"$objects", QVariantList{}}}, PropertyListFormat::binary),
         KeyedArchiveError::Case::malformed},
        {"root out of range", archiveOf({"$null", "x"}, 5), KeyedArchiveError::Case::malformed},
        {"negative reference", archiveOf({"$null", "x"}, -1), KeyedArchiveError::Case::malformed},
        {"foreign class",
         archiveOf({"$null", QVariantMap{{"$class", reference(2)}}, classNamed("NSTask")}),
         KeyedArchiveError::Case::disallowedClass},
        {"array that contains itself",
         archiveOf({"$null", QVariantMap{{"NS.objects", QVariantList{reference(1)}}, {"$class", reference(2)}},
                    classNamed("NSArray")}),
         KeyedArchiveError::Case::cycle},
        {"runs past the text",
         archiveOf({"$null",
                    QVariantMap{{"NSString", reference(2)}, {"NSRunLengths", QVariantList{5}},
                                {"NSAttributes", QVariantList{reference(3)}}, {"$class", reference(4)}},
                    "abc", QVariantMap{{"NS.keys", QVariantList{}}, {"NS.objects", QVariantList{}}, {"$class", reference(5)}},
                    stringClass, classNamed("NSDictionary")}),
         KeyedArchiveError::Case::malformed},
        {"member missing", archiveOf({"$null", QVariantMap{{"$class", reference(2)}}, stringClass}),
         KeyedArchiveError::Case::malformed},
        {"nesting too deep", archiveOf(deep), KeyedArchiveError::Case::tooLarge},
        {"too many objects", archiveOf(many), KeyedArchiveError::Case::tooLarge},
    };
    for (const Case &c : cases)
        EXPECT_EQ(failureOf(c.data), c.expected) << c.name;
}

TEST(KeyedArchiveTests, SharedObjectsCountAsOftenAsTheyAreReferredTo) {
    // Each level refers to the next twice: n levels stand for 2^n objects.
    const auto doubling = [](int levels) {
        QVariantList objects{"$null"};
        for (int level = 0; level < levels; ++level)
            objects.append(QVariantMap{{"NS.objects", QVariantList{reference(level + 2), reference(level + 2)}},
                                       {"$class", reference(100)}});
        objects.append("leaf");
        while (objects.size() < 100)
            objects.append("pad");
        objects.append(classNamed("NSArray"));
        return archiveOf(objects);
    };
    const QVariant small = KeyedArchive::unarchivedObject(doubling(8));
    EXPECT_EQ(small.toList().size(), 2);
    EXPECT_EQ(failureOf(doubling(40)), KeyedArchiveError::Case::tooLarge);
}

TEST(KeyedArchiveTests, ValuesWithoutAnArchivedFormAreRefusedAtTheTop) {
    EXPECT_THROW((void)KeyedArchive::archivedData(QVariant(QUrl(QStringLiteral("https://example.org")))), KeyedArchiveError);
}

TEST(KeyedArchiveTests, ReadsArchivesWhoseReferencesAreBinaryUIDs) {
    // Written with Python's plistlib from Fixtures/make-uid-archive.py: every
    // reference a UID object, one and two bytes wide.
    QFile file(qEnvironmentVariable("ONDRIX_TEST_SOURCE_DIR") + "/Tests/Platform/Archiving/Fixtures/uid-references.archive");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QVariant root = KeyedArchive::unarchivedObject(file.readAll());

    const QVariantMap dictionary = root.toMap();
    EXPECT_EQ(dictionary.value("title").toString(), QStringLiteral("Groceries"));
    EXPECT_TRUE(valuesEqual(dictionary.value("count"), qint64(3))) << valueDescription(dictionary.value("count")).toStdString();
    EXPECT_TRUE(valuesEqual(dictionary.value("items"), QVariantList{"milk", "eggs"}));
    MutableAttributedString note(QStringLiteral("Buy milk"));
    note.addAttribute(QStringLiteral("bold"), true, Range(0, 3));
    EXPECT_EQ(attributedStringValue(dictionary.value("note")), AttributedString(note));

    // What this writer makes of the value reads back the same.
    EXPECT_TRUE(valuesEqual(KeyedArchive::unarchivedObject(KeyedArchive::archivedData(root)), root));
}

/*
 * Checks mirrors as values, with their dictionary form, equality and order, and then the property
 * list file in which a list of them is kept. The dictionary is the common ground: absent values
 * are left out of it, and values of the wrong kind are ignored when it is read. The written file
 * is read back by the library and also by Python's plistlib, so python3 must be installed. Reading
 * tells three outcomes apart: mirrors, none because there is no file, and a refusal that is
 * logged.
 */
#include "LibraryManager/Services/MirrorService/LibraryMirror.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <algorithm>
#include <gtest/gtest.h>
#include "LibraryManager/Services/MirrorService/MirrorConfiguration.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Support/TestSupport.h"

using namespace ondrix;

namespace {

using testsupport::s;

std::shared_ptr<LibraryMirror> mirror(const char *identifier, const char *label, const char *url,
                                      IOComponentType type, std::optional<QVariantMap> options = std::nullopt) {
    return std::make_shared<LibraryMirror>(s(identifier), s(label), QUrl::fromLocalFile(s(url)), type, options);
}

// What Python's own property-list reader makes of the file, as JSON.
QVariant readWithPlistlib(const QString &path) {
    // Each value comes back as a pair of Python's type name and the value, "M1" for example as
    // ["str", "M1"], so the tests can see which property list type was written. The format is
    // fixed to XML, so a binary property list would fail to load.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, json, plistlib\n"
                                 "with open(sys.argv[1], 'rb') as f:\n"
                                 "    root = plistlib.load(f, fmt=plistlib.FMT_XML)\n"
                                 "print(json.dumps([{k: [type(v).__name__, v] for k, v in e.items()} for e in root]))"),
                  path});
    // ASSERT cannot be used in a function that returns a value, so a failure is recorded and the
    // function goes on.
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // Output that is not JSON gives a null variant, whose list is empty, so the caller's check of
    // the number of entries fails too.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).toVariant();
}

/// Collects what is logged while it lives.
class LibraryMirrorLogCapture {
public:
    // The folder is declared before the path and thus exists when the path is made from it.
    LibraryMirrorLogCapture() : m_path(m_folder.filePath(QStringLiteral("log.txt"))) { orvex::Log().setLogFilePath(m_path); }
    // The body of a destructor runs before the members go, so the logger lets go of the file
    // before its folder is removed. Logging to a file is switched off, not set back to an earlier
    // path, so two captures must not overlap.
    ~LibraryMirrorLogCapture() { orvex::Log().setLogFilePath(std::nullopt); }
    // A file that cannot be opened, such as one never created because nothing was logged, reads as
    // empty text.
    [[nodiscard]] QString text() const {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    testsupport::ScratchFolder m_folder;
    QString m_path;
};

} // namespace

TEST(LibraryMirrorTests, AFreshMirrorHasAnUpperCaseUuidAndNothingElse) {
    const LibraryMirror fresh;
    // 32 hexadecimal digits and four hyphens make 36 characters, so there are no braces around the
    // UUID.
    EXPECT_EQ(fresh.identifier().size(), 36);
    EXPECT_EQ(fresh.identifier(), fresh.identifier().toUpper());
    EXPECT_NE(fresh.identifier(), LibraryMirror().identifier());
    EXPECT_EQ(fresh.propertyDictionary(), (QVariantMap{{s("identifier"), fresh.identifier()}}));
}

TEST(LibraryMirrorTests, DictionaryLeavesOutAbsentValuesAndRoundTrips) {
    const auto full = mirror("M1", "Notes", "/home/u/Notes Mirror", IOComponentType::markdown,
                             QVariantMap{{s("flag"), true}});
    const QVariantMap dictionary = full->propertyDictionary();
    // The type is stored as its number in a 64-bit integer, 20 for markdown. Files already written
    // depend on these numbers.
    EXPECT_EQ(dictionary.value(s("libraryComponentType")), QVariant(qint64(20)));
    // The URL is stored in encoded form, with the space as "%20".
    EXPECT_EQ(dictionary.value(s("url")), QVariant(s("file:///home/u/Notes%20Mirror")));
    EXPECT_EQ(LibraryMirror::withPropertyDictionary(dictionary), *full);

    LibraryMirror bare;
    bare.setIdentifier(s("M2"));
    EXPECT_EQ(bare.propertyDictionary().keys(), QStringList{s("identifier")});
    EXPECT_EQ(LibraryMirror::withPropertyDictionary(bare.propertyDictionary()), bare);
}

TEST(LibraryMirrorTests, ValuesOfTheWrongKindOrUnknownTypesAreNotTaken) {
    // Each case adds one entry to a dictionary that has an identifier and states which type and
    // label must come out of it; none means the value was not taken.
    const struct {
        const char *name;
        QVariant value;
        std::optional<IOComponentType> type;
        std::optional<QString> label;
    } cases[] = {
        {"libraryComponentType", qint64(20), IOComponentType::markdown, std::nullopt},
        {"libraryComponentType", qint64(0), IOComponentType::ondrix, std::nullopt},
        {"libraryComponentType", qint64(25), std::nullopt, std::nullopt},
        {"libraryComponentType", qint64(1) << 40, std::nullopt, std::nullopt},
        {"libraryComponentType", s("20"), std::nullopt, std::nullopt},
        {"libraryComponentType", true, std::nullopt, std::nullopt},
        {"label", qint64(7), std::nullopt, std::nullopt},
        {"label", s("Work"), std::nullopt, s("Work")},
    };
    // The kind of a value is checked, not converted: the text "20" and true could both be turned
    // into numbers, yet neither gives a type. 1 << 40 has only zeros in its lower 32 bits, so
    // cutting it to an int would give 0, which is a real type. A refused value leaves the
    // identifier intact.
    for (const auto &c : cases) {
        const LibraryMirror read = LibraryMirror::withPropertyDictionary({{s("identifier"), s("M")}, {s(c.name), c.value}});
        EXPECT_EQ(read.libraryComponentType(), c.type) << c.name << " " << c.value.toString().toStdString();
        EXPECT_EQ(read.label(), c.label) << c.name;
        EXPECT_EQ(read.identifier(), s("M"));
    }
    // Without an identifier each read makes a new one.
    EXPECT_NE(LibraryMirror::withPropertyDictionary({}).identifier(), LibraryMirror::withPropertyDictionary({}).identifier());
}

TEST(LibraryMirrorTests, EqualityNeedsEqualPropertiesHashAndOrderOnlyTheIdentifier) {
    const auto a = mirror("M1", "Notes", "/m", IOComponentType::markdown);
    const auto sameAgain = mirror("M1", "Notes", "/m", IOComponentType::markdown);
    const auto relabelled = mirror("M1", "Other", "/m", IOComponentType::markdown);
    EXPECT_EQ(*a, *sameAgain);
    EXPECT_FALSE(*a == *relabelled);
    // Mirrors with the same identifier share a hash even when they are unequal. That is allowed,
    // since only equal values must have equal hashes.
    EXPECT_EQ(qHash(*a), qHash(*relabelled));

    // The order goes by character code: "A" is 65, "B" 66 and "a" 97, so capitals come before
    // small letters, where a dictionary order would keep "a" next to "A".
    QList<std::shared_ptr<LibraryMirror>> sorted{mirror("B", "", "/b", IOComponentType::ondrix),
                                                 mirror("a", "", "/a", IOComponentType::ondrix),
                                                 mirror("A", "", "/A", IOComponentType::ondrix)};
    std::sort(sorted.begin(), sorted.end(), [](const auto &x, const auto &y) { return *x < *y; });
    QStringList order;
    for (const auto &each : sorted)
        order.append(each->identifier());
    EXPECT_EQ(order, (QStringList{s("A"), s("B"), s("a")}));
    EXPECT_TRUE(*sorted[0] <= *sorted[0] && *sorted[0] >= *sorted[0] && *sorted[1] > *sorted[0]);
}

TEST(LibraryMirrorConfigurationTests, WrittenFileIsAPlainPropertyListOthersRead) {
    const testsupport::ScratchFolder folder;
    const QUrl url = QUrl::fromLocalFile(folder.filePath(QStringLiteral("mirrors.plist")));
    LibraryMirror bare;
    bare.setIdentifier(s("M2"));
    // One mirror with every property and one with only an identifier, so both present and absent
    // values pass through the file.
    ASSERT_TRUE(writeMirrorConfiguration(url, {mirror("M1", "Notes", "/m", IOComponentType::evernote,
                                                      QVariantMap{{s("depth"), qint64(2)}}),
                                               std::make_shared<LibraryMirror>(bare)}));

    const QVariantList entries = readWithPlistlib(url.toLocalFile()).toList();
    ASSERT_EQ(entries.size(), 2);
    const QVariantMap first = entries[0].toMap();
    EXPECT_EQ(first.value(s("identifier")).toList(), (QVariantList{s("str"), s("M1")}));
    EXPECT_EQ(first.value(s("label")).toList(), (QVariantList{s("str"), s("Notes")}));
    EXPECT_EQ(first.value(s("url")).toList(), (QVariantList{s("str"), s("file:///m")}));
    EXPECT_EQ(first.value(s("libraryComponentType")).toList().value(0), QVariant(s("int")));
    // Read with toInt, so that it does not matter which number type the JSON value became.
    EXPECT_EQ(first.value(s("libraryComponentType")).toList().value(1).toInt(), 40);
    EXPECT_EQ(first.value(s("options")).toList().value(0), QVariant(s("dict")));
    // Absent properties have no key at all; they are not written as empty strings.
    EXPECT_EQ(entries[1].toMap().keys(), QStringList{s("identifier")});

    const auto readBack = readMirrorConfiguration(url);
    ASSERT_TRUE(readBack);
    ASSERT_EQ(readBack->size(), 2);
    // The pointers are dereferenced because the mirrors read back are new objects; comparing the
    // pointers would always fail.
    EXPECT_EQ(*readBack->at(0), *mirror("M1", "Notes", "/m", IOComponentType::evernote, QVariantMap{{s("depth"), qint64(2)}}));
    EXPECT_EQ(*readBack->at(1), bare);
}

TEST(LibraryMirrorConfigurationTests, OnlyAnArrayOfDictionariesIsAConfiguration) {
    const testsupport::ScratchFolder folder;
    const struct {
        const char *content;
        std::optional<int> mirrors;   // none: refused with the message
    } cases[] = {
        {"<plist version=\"1.0\"><array/></plist>", 0},
        {"<plist version=\"1.0\"><array><dict><key>identifier</key><string>X</string></dict></array></plist>", 1},
        {"<plist version=\"1.0\"><dict/></plist>", std::nullopt},
        {"<plist version=\"1.0\"><array><string>X</string></array></plist>", std::nullopt},
        {"<plist version=\"1.0\"><array><dict><key>identifier</key>", std::nullopt},
        {"\xff\xfe garbage", std::nullopt},
    };
    for (const auto &c : cases) {
        const QString path = testsupport::writtenFile(folder.filePath(QStringLiteral("mirrors.plist")), QByteArray(c.content));
        ASSERT_FALSE(path.isEmpty());
        // Made anew before each read, so a message from an earlier case cannot count for this one.
        const LibraryMirrorLogCapture log;
        const auto read = readMirrorConfiguration(QUrl::fromLocalFile(path));
        // An empty array gives 0, which is a valid configuration, and differs from none, a refused
        // file.
        EXPECT_EQ(read ? std::optional<int>(int(read->size())) : std::nullopt, c.mirrors) << c.content;
        // The message must appear exactly when the file is refused. "!c.mirrors" asks whether the
        // optional is empty, so an expected 0 counts as accepted.
        EXPECT_EQ(log.text().contains(s("Failed to read the MirrorService Configuration.plist at '")), !c.mirrors)
            << c.content;
    }
    // A file that does not exist is no failure: the result is there and holds no mirrors.
    const auto missing = readMirrorConfiguration(QUrl::fromLocalFile(folder.filePath(QStringLiteral("none.plist"))));
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->isEmpty());
}

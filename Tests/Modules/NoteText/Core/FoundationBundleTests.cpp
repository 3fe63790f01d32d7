/*
 * Checks the resource bundle built into the program and its English string table. The first tests
 * go through foundationBundle() and the localized lookup as callers do, while the last reads the
 * raw JSON, because key order in the file is lost once it is parsed. A new text must therefore be
 * added at its sorted place.
 */
#include "Core/FoundationBundle.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Resources/Bundle.h"
#include "Support/TestSupport.h"

using namespace ondrix;

TEST(FoundationBundleTests, IsTheCompiledInFrameworkBundle) {
    const platform::Bundle &bundle = foundationBundle();
    EXPECT_FALSE(bundle.isEmpty());
    // Comparing addresses shows that repeated calls hand out one shared bundle, not equal copies.
    EXPECT_EQ(&bundle, &foundationBundle());
    // The ":/" prefix is a Qt resource path, so the bundle needs no file on disk.
    EXPECT_EQ(bundle.bundlePath(), ":/bundles/OndrixFoundation");
    EXPECT_EQ(bundle.bundleName(), "OndrixFoundation");
    EXPECT_TRUE(bundle.bundleIdentifier().has_value());
}

TEST(FoundationBundleTests, EveryModelKeyHasAnEnglishText) {
    const char *keys[] = {
        "models.aboutToEndRelativeDate", "models.aboutToStartRelativeDate", "models.absoluteDateRange",
        "models.anonymousAuthor", "models.attachmentDefaultName", "models.dayRangeStartTimeRelativeDate",
        "models.defaultDocumentTitle", "models.defaultNoteTitle", "models.defaultPersonAlias",
        "models.doneSectionStatus", "models.earliestDayFirstDisplayOrder", "models.endedEarlierTodayRelativeDate",
        "models.endsTodayRelativeDate", "models.footnoteAndCompletedSectionStatus", "models.footnoteSectionStatus",
        "models.justEndedRelativeDate", "models.latestDateFirstDisplayOrder",
        "models.longerThanEightHoursRelativeDate", "models.onNowEndingAnotherDayRelativeDate",
        "models.onNowEndingSoonRelativeDate", "models.onTheOndrixSectionDescription",
        "models.ongoingEndsAtTimeRelativeDate", "models.pinnedToTopAndCompletedSectionStatus",
        "models.pinnedToTopSectionStatus", "models.singleDayRelativeDate", "models.todayDate",
        "models.todayEndsAtTimeRelativeDate", "models.todayRelativeDate", "models.withinEightHoursRelativeDate",
    };
    for (const char *key : keys) {
        const QString text = orvex::localized(QString::fromUtf8(key), foundationBundle());
        // A text equal to its key counts as a missing entry.
        EXPECT_NE(text, QString::fromUtf8(key));
        EXPECT_FALSE(text.isEmpty()) << key;
    }
}

TEST(FoundationBundleTests, TwoArgumentFormatsTakeTheirArgumentsInOrder) {
    for (const char *key : {"models.absoluteDateRange", "models.dayRangeStartTimeRelativeDate",
                            "models.onNowEndingAnotherDayRelativeDate", "models.singleDayRelativeDate"}) {
        const QString text = orvex::localized(QString::fromUtf8(key), {QStringLiteral("FIRST"), QStringLiteral("SECOND")},
                                              foundationBundle());
        // indexOf gives -1 for a missing argument, so a text without FIRST would pass this check
        // alone. The next one rules that out, and together they prove that both arguments appear.
        EXPECT_LT(text.indexOf("FIRST"), text.indexOf("SECOND")) << key << ": " << text.toStdString();
        EXPECT_GE(text.indexOf("FIRST"), 0) << key;
    }
}

TEST(FoundationBundleTests, StringTableIsOneObjectSortedByKey) {
    QFile file(":/bundles/OndrixFoundation/Localizable.strings.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    ASSERT_TRUE(document.isObject());

    // The members in the order the file lists them.
    QStringList keys;
    // The multiline option lets ^ match at each line start, so this finds one key per line,
    // provided the member begins that line.
    const QRegularExpression member(QStringLiteral("^\\s*\"([^\"]+)\"\\s*:"), QRegularExpression::MultilineOption);
    for (auto match = member.globalMatch(QString::fromUtf8(data)); match.hasNext();)
        keys.append(match.next().captured(1));
    // The parsed object holds each key once. A repeated key makes the list longer than the object,
    // and two members on one line make it shorter.
    EXPECT_EQ(keys.size(), document.object().size());
    QStringList sorted = keys;
    // Case-sensitive order compares character codes, so capitals come before small letters:
    // "models.onTheOndrixSectionDescription" sorts before "models.ongoingEndsAtTimeRelativeDate".
    sorted.sort(Qt::CaseSensitive);
    EXPECT_EQ(keys, sorted);
}

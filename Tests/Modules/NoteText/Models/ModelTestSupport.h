#pragma once
// Pins what the model records read from the world: the present moment, the
// current time zone and the current locale, restored when the test ends.
#include <QFile>
#include <QString>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include "Models/Section.h"
#include "Models/TagValue.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/ValueJson.h"
#include "Platform/Dates/Date.h"
#include "Platform/Core/Locale.h"
#include "Platform/Dates/TimeZone.h"

namespace ondrix {
/// Lets GoogleTest print tag values and sections in failure messages.
inline void PrintTo(const TagValue &value, std::ostream *os) { *os << value.debugDescription().toStdString(); }
inline void PrintTo(const Section &section, std::ostream *os) { *os << section.description().toStdString(); }
} // namespace ondrix

namespace modeltests {

class PinnedWorld {
public:
    explicit PinnedWorld(platform::Date now, const QString &timeZone = QStringLiteral("Europe/Berlin"),
                         const QString &locale = QStringLiteral("en_US")) {
        pin(now);
        platform::TimeZone::setDefault(platform::TimeZone::withIdentifier(timeZone));
        platform::Locale::setCurrent(platform::Locale(locale));
    }
    PinnedWorld(const PinnedWorld &) = delete;
    PinnedWorld &operator=(const PinnedWorld &) = delete;
    ~PinnedWorld() {
        platform::Date::setNowProvider({});
        platform::TimeZone::setDefault(std::nullopt);
        platform::Locale::setCurrent(std::nullopt);
    }

    void pin(platform::Date now) {
        platform::Date::setNowProvider([now] { return now; });
    }
};

/// 2021-03-04 09:00:00 UTC (10:00 in Berlin), a Thursday.
inline platform::Date thursdayMorning() { return platform::Date::withTimeIntervalSince1970(1614848400.0); }

/// The stored dictionary of one record, kept under Fixtures/Records/ as the
/// JSON form of its values (written once by the record itself).
inline QString recordFixturePath(const QString &record) {
    return qEnvironmentVariable("ONDRIX_TEST_SOURCE_DIR") + QStringLiteral("/Tests/Modules/NoteText/Models/Fixtures/Records/")
           + record + QStringLiteral(".json");
}

/// A record's stored dictionary must read, and the record must write it back
/// unchanged: the same keys, kinds and values, and the same file text. That
/// pins the stored format: renaming a key, changing a value's kind or
/// dropping a field fails here.
template <typename Record>
void expectStoredDictionaryReadsAndWritesBackUnchanged(const QString &record) {
    QFile file(recordFixturePath(record));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QByteArray text = file.readAll();
    const std::optional<QVariant> stored = platform::valueFromJsonValue(platform::readJson(text));
    ASSERT_TRUE(stored && stored->typeId() == QMetaType::QVariantMap) << record.toStdString();
    const QVariantMap dictionary = stored->toMap();

    const QVariantMap written = Record::withPropertyDictionary(dictionary).propertyDictionary();
    EXPECT_EQ(written.keys(), dictionary.keys()) << record.toStdString();
    EXPECT_TRUE(orvex::dictionariesEqual(written, dictionary)) << record.toStdString();
    EXPECT_EQ(QString::fromUtf8(platform::writeJson(platform::jsonValue(written), platform::JsonWritingOption::prettyPrinted)),
              QString::fromUtf8(text))
        << record.toStdString();
}

} // namespace modeltests

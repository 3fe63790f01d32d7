/*
 * Checks the record that describes one device using a library, from its defaults to its refresh
 * from the running machine. Most of its values are optional, and the tests follow them through
 * property dictionaries and through binary and XML property lists, where absence has to survive.
 * Equality compares the values while the hash rests on the identifier, and sorting goes by
 * localized name with unnamed devices last. The update tests use a fixture, because the app
 * version comes from the main bundle, which is state shared by the whole process.
 */
#include "LibraryManager/Models/SettingsParts/Device.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QUuid>
#include <algorithm>
#include "Core/FoundationBundle.h"
#include "LibraryManager/Models/SettingsParts/CurrentMachine.h"
#include "OrvexFoundation/Core/Sysctl.h"
#include "OrvexFoundation/PropertyDictionary/PropertyValue.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/Resources/Bundle.h"
#include "Platform/Values/PropertyList.h"
#include "Platform/Values/PropertyListError.h"
#include "Support/TestSupport.h"
#include "Modules/Library/LibraryManager/Models/EnglishLocale.h"

using namespace ondrix;

namespace {

// Gives each value something other than its default, so a value lost on the way through a
// dictionary or property list makes the result unequal. The tests rely on these literals, such as
// Studio and app version 3.2.
Device filledDevice() {
    Device device(QStringLiteral("DEVICE-1"));
    device.setName(QStringLiteral("Studio"));
    device.setModel(QStringLiteral("MacBookPro18,3"));
    device.setPlatform(DevicePlatform::macOS);
    device.setPlatformVersion(QStringLiteral("Version 14.1"));
    device.setAppVersion(QStringLiteral("3.2"));
    device.setModelVersion(8);
    device.setLibraryOwner(QStringLiteral("Ada Lovelace"));
    device.setLibraryCreationDate(platform::Date::withTimeIntervalSinceReferenceDate(700000000.0));
    return device;
}

// Looks the text up the way the expected description needs it, so the test doesn't depend on the
// wording or language of the resource.
QString defaultDeviceName() {
    return orvex::localized(QStringLiteral("models.defaultDeviceName"), foundationBundle());
}

} // namespace

TEST(DeviceTests, NewDeviceHasOnlyItsIdentityStoreAndModelVersion) {
    const Device device;
    EXPECT_FALSE(QUuid::fromString(device.identifier()).isNull());
    // QUuid itself writes small letters, so this pins the capital spelling of generated
    // identifiers. They are compared as text, where case matters.
    EXPECT_EQ(device.identifier(), device.identifier().toUpper());
    EXPECT_NE(device.identifier(), Device().identifier());
    EXPECT_EQ(device.storeIdentifier(), QStringLiteral("Settings"));
    // A new device starts at model version 1, not at Device::currentModelVersion, which is 8.
    EXPECT_EQ(device.modelVersion(), 1);
    EXPECT_EQ(device.name(), std::nullopt);
    EXPECT_EQ(device.model(), std::nullopt);
    EXPECT_EQ(device.platform(), std::nullopt);
    EXPECT_EQ(device.platformVersion(), std::nullopt);
    EXPECT_EQ(device.appVersion(), std::nullopt);
    EXPECT_EQ(device.libraryOwner(), std::nullopt);
    EXPECT_EQ(device.libraryCreationDate(), std::nullopt);
    // Absent values still give a complete description: the localized default name stands in for
    // the name, and the word other for the platform. The platform itself stays absent.
    EXPECT_EQ(device.description(), defaultDeviceName() + QStringLiteral(" - ") + device.identifier() +
                                        QStringLiteral(" - other"));
    EXPECT_EQ(Device(QStringLiteral("X")).identifier(), QStringLiteral("X"));
}

TEST(DeviceTests, DescriptionNamesTheDeviceAndItsPlatform) {
    EXPECT_EQ(filledDevice().description(), QStringLiteral("Studio - DEVICE-1 - macOS"));
}

TEST(DeviceTests, CompatibleUpToTheCurrentModelVersion) {
    // The rule is a single upper bound: 8 is still compatible and 9 no longer is. There is no
    // lower bound, so even -1 passes.
    const struct {
        qint64 modelVersion;
        bool compatible;
    } cases[] = {{1, true}, {7, true}, {8, true}, {9, false}, {100, false}, {-1, true}};
    for (const auto &c : cases) {
        Device device;
        device.setModelVersion(c.modelVersion);
        EXPECT_EQ(device.isCompatible(), c.compatible) << c.modelVersion;
    }
    EXPECT_EQ(Device::currentModelVersion, 8);
    // If the number in the dictionary were ignored, the version would stay at its default of 1 and
    // the device would count as compatible. The negative result proves that 9 was read.
    const Device newer = Device::withPropertyDictionary({{QStringLiteral("modelVersion"), 9}});
    EXPECT_FALSE(newer.isCompatible());
}

TEST(DeviceTests, PlatformIsReadByItsExactRawValue) {
    // Text that matches no platform gives no value; it doesn't fall back to DevicePlatform::other,
    // which needs the exact text other. Different case or a trailing blank is enough to miss.
    const struct {
        const char *text;
        std::optional<DevicePlatform> expected;
    } cases[] = {
        {"macOS", DevicePlatform::macOS}, {"iOS", DevicePlatform::iOS},     {"watchOS", DevicePlatform::watchOS},
        {"android", DevicePlatform::android}, {"other", DevicePlatform::other}, {"macos", std::nullopt},
        {"MacOS", std::nullopt},          {"ios ", std::nullopt},           {"", std::nullopt},
    };
    for (const auto &c : cases) {
        const Device device = Device::withPropertyDictionary({{QStringLiteral("platform"), QString::fromUtf8(c.text)}});
        EXPECT_EQ(device.platform(), c.expected) << c.text;
    }
    // The dictionary holds the platform as plain text and not as an enum value, which lets it go
    // into a property list.
    EXPECT_EQ(filledDevice().propertyDictionary().value(QStringLiteral("platform")), QVariant(QStringLiteral("macOS")));
}

TEST(DeviceTests, RoundTripsThroughItsPropertyDictionary) {
    for (const Device &device : {Device(), filledDevice()}) {
        const QVariantMap dictionary = device.propertyDictionary();
        // Ten entries are expected for the new device as well, where most of the values are
        // absent.
        EXPECT_EQ(dictionary.size(), 10);
        const Device read = Device::withPropertyDictionary(dictionary);
        EXPECT_EQ(read, device) << device.debugDescription().toStdString();
        // The device that was read has storage of its own, so the equality above comes from
        // comparing the values and not from two handles to the same data.
        EXPECT_FALSE(read.sharesStorage(device));
    }
}

TEST(DeviceTests, RoundTripsThroughItsPropertyListInBothFormats) {
    for (const platform::PropertyListFormat format : {platform::PropertyListFormat::binary, platform::PropertyListFormat::xml}) {
        // A new device is mostly absent values: the writer leaves their nil
        // markers out and the reader takes the missing keys as absent.
        for (const Device &device : {Device(), filledDevice()}) {
            const std::optional<QByteArray> data = device.propertyList(format);
            // The next line dereferences the optional, so missing data has to end the test here.
            ASSERT_TRUE(data.has_value()) << device.description().toStdString();
            EXPECT_EQ(Device::withPropertyList(*data), device) << device.description().toStdString();
        }
    }
}

TEST(DeviceTests, ReadingAPropertyListClearsWhatItDoesNotHold) {
    Device device = filledDevice();
    // The copy loses its name and creation date, so the list written from it has no entries for
    // them. Reading that list into the filled device must clear both values; if missing keys were
    // skipped, Studio and the old date would remain.
    Device withoutName = device;
    withoutName.setName(std::nullopt);
    withoutName.setLibraryCreationDate(std::nullopt);
    device.setPropertyValuesFromPropertyList(*withoutName.propertyList());
    EXPECT_EQ(device.name(), std::nullopt);
    EXPECT_EQ(device.libraryCreationDate(), std::nullopt);
    EXPECT_EQ(device, withoutName);
}

TEST(DeviceTests, BadPropertyListDataThrowsAndChangesNothing) {
    Device device = filledDevice();
    // The copy serves as a snapshot: any write to the device detaches its storage, so a partial
    // change made before the exception would show as an inequality.
    const Device before = device;
    EXPECT_THROW(device.setPropertyValuesFromPropertyList(QByteArray("not a property list")), platform::PropertyListError);
    EXPECT_EQ(device, before);
    // This data is a well-formed property list, but its root is an array. A device needs a
    // dictionary at the root, so the call must throw here as well.
    const QByteArray listRoot = platform::writePropertyList(QVariantList{1, 2}, platform::PropertyListFormat::xml);
    EXPECT_THROW((void)Device::withPropertyList(listRoot), platform::PropertyListError);
}

TEST(DeviceTests, EqualityComparesEveryValueButHashingOnlyTheIdentifier) {
    const Device device = filledDevice();
    Device other = device;
    EXPECT_TRUE(other.sharesStorage(device));
    other.setAppVersion(QStringLiteral("3.3"));
    EXPECT_FALSE(other.sharesStorage(device));
    EXPECT_EQ(device.appVersion(), QStringLiteral("3.2"));
    EXPECT_NE(other, device);
    EXPECT_EQ(qHash(other), qHash(device));
    // Equality holds across separate storage as long as the values match. Changing nothing but the
    // identifier then breaks it, so the identifier takes part in the comparison too.
    Device sameValues = Device::withPropertyDictionary(device.propertyDictionary());
    EXPECT_EQ(sameValues, device);
    sameValues.setIdentifier(QStringLiteral("DEVICE-2"));
    EXPECT_NE(sameValues, device);
}

TEST(DeviceTests, NamedDevicesSortByNameWithNumbersByValueAndUnnamedLast) {
    // Mac 9 before mac 10 and small before capital letters are results of the locale's rules, so
    // the locale must stay pinned until the last comparison.
    const testsupport::EnglishLocale english;
    // Fixed identifiers make the tie-breaks predictable; std::nullopt leaves the device unnamed.
    auto named = [](const char *identifier, std::optional<QString> name) {
        Device device{QString::fromUtf8(identifier)};
        device.setName(name);
        return device;
    };
    const Device mac10 = named("A", QStringLiteral("Mac 10"));
    const Device mac9 = named("B", QStringLiteral("Mac 9"));
    const Device lowerMac9 = named("C", QStringLiteral("mac 9"));
    const Device unnamed1 = named("D", std::nullopt);
    const Device unnamed2 = named("E", std::nullopt);
    EXPECT_TRUE(mac9 < mac10);
    EXPECT_TRUE(mac10 < unnamed1);
    EXPECT_FALSE(unnamed1 < mac10);
    // Two unnamed devices are equivalent: neither is less, although their identifiers differ. That
    // is why both >= and <= hold for them below. The identifier settles ties between equal names
    // only.
    EXPECT_FALSE(unnamed1 < unnamed2);
    EXPECT_FALSE(unnamed2 < unnamed1);
    EXPECT_TRUE(unnamed1 >= unnamed2);
    EXPECT_TRUE(unnamed1 <= unnamed2);

    QList<Device> devices{unnamed1, mac10, lowerMac9, unnamed2, mac9};
    // A stable sort keeps equivalent elements in their input order. The unnamed D and E are such a
    // pair, so std::sort could return them either way round.
    std::stable_sort(devices.begin(), devices.end());
    QStringList order;
    for (const Device &device : devices)
        order.append(device.identifier());
    // C comes before B because mac 9 and Mac 9 differ only in case and the small letter goes
    // first; a tie settled by identifiers would give B before C. Both precede Mac 10, since 9 is
    // less than 10.
    EXPECT_EQ(order, (QStringList{"C", "B", "A", "D", "E"}));

    // Equal names fall back to the identifiers.
    EXPECT_TRUE(named("A", QStringLiteral("Same")) < named("B", QStringLiteral("Same")));
    EXPECT_FALSE(named("A", QStringLiteral("Same")) < named("A", QStringLiteral("Same")));
}

TEST(DeviceTests, ModelDescriptionNeedsAModel) {
    EXPECT_EQ(Device().modelDescription(), std::nullopt);
    EXPECT_EQ(filledDevice().modelDescription(), QStringLiteral("MacBook Pro (14-inch, 2021)"));
    // An identifier that isn't in the table falls back to its family, so a model unknown to the
    // table still gets a usable but less precise text.
    Device unknown;
    unknown.setModel(QStringLiteral("MacBookAir99,9"));
    EXPECT_EQ(unknown.modelDescription(), QStringLiteral("MacBook Air"));
}

// Lets a test choose the Info.plist that the app version is read from, by installing a main bundle
// over a scratch folder. The bundle is global, so it has to be replaced again after each test.
class DeviceUpdateTests : public ::testing::Test {
protected:
    // GoogleTest calls this even when an assertion has ended the test early, so the next test
    // doesn't inherit a bundle that points into this test's folder.
    void TearDown() override { platform::Bundle::setMain(platform::Bundle()); }

    // Writes the file before making the bundle, so that the information is there however early the
    // bundle reads it.
    void useMainBundleWithInfo(const QVariantMap &info) {
        platform::writePropertyListFile(m_folder.filePath(QStringLiteral("Info.plist")), info,
                                        platform::PropertyListFormat::xml);
        platform::Bundle::setMain(platform::Bundle::withResourcePrefix(m_folder.path()));
    }

    // GoogleTest builds a new fixture object for each test, so each one has its own folder, and
    // the folder object lives until after TearDown.
    testsupport::ScratchFolder m_folder;
};

TEST_F(DeviceUpdateTests, FillsWhatTheMachineReportsAndKeepsTheRecordsOwnValues) {
    useMainBundleWithInfo({{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("4.5.6")}});
    Device device = filledDevice();
    // Both values are set to something the machine wouldn't report for itself. The platform must
    // change from iOS to macOS, while the model version must stay at 3 and not be raised to 8.
    device.setPlatform(DevicePlatform::iOS);
    device.setModelVersion(3);
    const Device before = device;
    device.updateForCurrentMac();

    EXPECT_EQ(device.identifier(), before.identifier());
    EXPECT_EQ(device.storeIdentifier(), before.storeIdentifier());
    EXPECT_EQ(device.name(), before.name());
    EXPECT_EQ(device.modelVersion(), 3);
    EXPECT_EQ(device.libraryCreationDate(), before.libraryCreationDate());
    // The expected values come from the same sources the update is meant to use, since they differ
    // from one machine to the next.
    EXPECT_EQ(device.model(), orvex::Sysctl::model());
    EXPECT_EQ(device.platform(), DevicePlatform::macOS);
    EXPECT_EQ(device.platformVersion(), CurrentMachine::operatingSystemVersionString());
    EXPECT_FALSE(device.platformVersion()->isEmpty());
    EXPECT_EQ(device.appVersion(), QStringLiteral("4.5.6"));
    // Two optionals are compared, so a machine without a full user name passes too. Even then the
    // earlier owner, Ada Lovelace, must be gone.
    EXPECT_EQ(device.libraryOwner(), CurrentMachine::fullUserName());
}

TEST_F(DeviceUpdateTests, AppVersionIsAbsentWithoutATextShortVersion) {
    // Three ways to have no usable version: no keys at all, a short version that is a number and
    // not a text, and a build version alone. The number isn't converted to text, and
    // CFBundleVersion doesn't stand in for the short version.
    const QVariantMap infos[] = {
        {},
        {{QStringLiteral("CFBundleShortVersionString"), 12}},
        {{QStringLiteral("CFBundleVersion"), QStringLiteral("77")}},
    };
    for (const QVariantMap &info : infos) {
        // Each round gets its own folder, so an Info.plist from the round before can't affect the
        // result.
        testsupport::ScratchFolder folder;
        platform::writePropertyListFile(folder.filePath(QStringLiteral("Info.plist")), info,
                                        platform::PropertyListFormat::xml);
        platform::Bundle::setMain(platform::Bundle::withResourcePrefix(folder.path()));
        // The device starts with app version 3.2, so an absent version afterwards means that the
        // update cleared it and didn't merely skip it.
        Device device = filledDevice();
        device.updateForCurrentMac();
        EXPECT_EQ(device.appVersion(), std::nullopt);
        EXPECT_EQ(device.name(), QStringLiteral("Studio"));
    }
    // The last case is a main bundle without any folder behind it. It also replaces the bundle of
    // the last round, whose folder object has gone out of scope.
    platform::Bundle::setMain(platform::Bundle());
    Device device = filledDevice();
    device.updateForCurrentMac();
    EXPECT_EQ(device.appVersion(), std::nullopt);
}

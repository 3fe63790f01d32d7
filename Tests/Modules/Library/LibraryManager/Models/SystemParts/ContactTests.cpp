/*
 * Checks Contact values: defaults, construction, dictionary round trip with binary card data,
 * sorting, equality and hashing. It also holds the compile-time checks that the system types, not
 * just Contact, satisfy SystemPart.
 */
#include "LibraryManager/Models/SystemParts/Contact.h"

#include <gtest/gtest.h>
#include <algorithm>
#include "LibraryManager/Models/SystemParts/CalendarEvent.h"
#include "LibraryManager/Models/SystemParts/Reminder.h"
#include "LibraryManager/Models/SystemParts/SystemCalendar.h"
#include "LibraryManager/Models/SystemParts/SystemPart.h"
#include "LibraryManager/Models/SystemParts/SystemRelationship.h"
#include "Support/TestSupport.h"
#include "Modules/Library/LibraryManager/Models/EnglishLocale.h"

using namespace ondrix;

// Kept together so that a change to SystemPart or to one of these types fails the build here.
static_assert(SystemPart<Contact>);
static_assert(SystemPart<SystemCalendar>);
static_assert(SystemPart<CalendarEvent>);
static_assert(SystemPart<Reminder>);
static_assert(SystemPart<SystemRelationship>);

TEST(ContactTests, NewContactIsAnonymousInTheSystemStore) {
    const Contact contact;
    EXPECT_EQ(contact.storeIdentifier(), QStringLiteral("System"));
    EXPECT_EQ(contact.name(), QStringLiteral("Anonymous"));
    EXPECT_EQ(contact.deviceIdentifier(), std::nullopt);
    EXPECT_EQ(contact.localIdentifier(), std::nullopt);
    EXPECT_EQ(contact.alias(), std::nullopt);
    EXPECT_EQ(contact.email(), std::nullopt);
    EXPECT_EQ(contact.vcardData(), std::nullopt);
    EXPECT_FALSE(contact.markedDeleted());
    EXPECT_EQ(contact.identifier().size(), 36);
}

TEST(ContactTests, IdentifierAndNameInitialiser) {
    // An empty name is a given name and is kept. The default "Anonymous" appears when the name is
    // missing, as in the dictionary below that holds nothing but an email.
    const Contact fresh(std::nullopt, QString());
    EXPECT_EQ(fresh.identifier().size(), 36);
    EXPECT_EQ(fresh.name(), QString());
    EXPECT_EQ(Contact(QStringLiteral("K"), QStringLiteral("Kim")).identifier(), QStringLiteral("K"));
    EXPECT_EQ(Contact::withPropertyDictionary({{QStringLiteral("email"), QStringLiteral("a@b")}}).name(),
              QStringLiteral("Anonymous"));
}

TEST(ContactTests, CardBytesAndEveryFieldRoundTrip) {
    Contact contact(QStringLiteral("K"), QStringLiteral("Kim"));
    contact.setDeviceIdentifier(QStringLiteral("D"));
    contact.setLocalIdentifier(QStringLiteral("L"));
    contact.setAlias(QStringLiteral("kim"));
    // The text is no valid address, yet it must be stored and returned unchanged.
    contact.setEmail(QStringLiteral("not an address"));
    static const char cardBytes[] = "BEGIN:VCARD\r\nFN:Kim\r\n\0\xff\r\nEND:VCARD\r\n";
    // The length comes from sizeof, less one for the closing NUL. Measuring it as a C string would
    // stop at the NUL inside the data and lose the rest.
    const QByteArray card(cardBytes, qsizetype(sizeof cardBytes - 1)); // a NUL and a byte that is no UTF-8 inside
    contact.setVcardData(card);
    contact.setMarkedDeleted(true);
    const QVariantMap dictionary = contact.propertyDictionary();
    EXPECT_EQ(dictionary.size(), 9);
    // The card must travel as bytes: decoding it as UTF-8 text would not preserve 0xff.
    EXPECT_EQ(dictionary.value(QStringLiteral("vcardData")).toByteArray(), card);
    const Contact read = Contact::withPropertyDictionary(dictionary);
    EXPECT_EQ(read.vcardData(), card);
    EXPECT_EQ(read, contact);
    // An unset card reads back as nullopt, not as an empty byte array.
    EXPECT_EQ(Contact::withPropertyDictionary(Contact().propertyDictionary()).vcardData(), std::nullopt);
}

TEST(ContactTests, SortsByNameWithNumbersByValueThenIdentifier) {
    const testsupport::EnglishLocale english;
    // The names mix upper and lower case, numbers of different length and equal names. Compared by
    // character code, "anna" would land after "Bert", and "Anna 10" ahead of "Anna 9".
    QList<Contact> contacts{Contact(QStringLiteral("1"), QStringLiteral("Bert")),
                            Contact(QStringLiteral("2"), QStringLiteral("Anna 10")),
                            Contact(QStringLiteral("3"), QStringLiteral("anna")),
                            Contact(QStringLiteral("4"), QStringLiteral("Anna 9")),
                            Contact(QStringLiteral("6"), QStringLiteral("Bert")),
                            Contact(QStringLiteral("5"), QStringLiteral("Bert"))};
    // std::sort does not keep equal elements in their input order, so the three "Bert" entries
    // come out as 1, 5, 6 only because the identifier breaks the tie.
    std::sort(contacts.begin(), contacts.end());
    QStringList order;
    for (const Contact &c : contacts)
        order.append(c.name() + QLatin1Char('/') + c.identifier());
    EXPECT_EQ(order, (QStringList{"anna/3", "Anna 9/4", "Anna 10/2", "Bert/1", "Bert/5", "Bert/6"}));
}

TEST(ContactTests, EqualityHashingAndDescription) {
    Contact a(QStringLiteral("K"), QStringLiteral("Anonymous"));
    Contact b = a;
    EXPECT_EQ(a, b);
    b.setEmail(QStringLiteral("k@example.org"));
    // Writing to the copy must not reach the contact it was copied from.
    EXPECT_EQ(a.email(), std::nullopt);
    EXPECT_NE(a, b);
    // The email counts for equality but not for the hash, which stays valid since unequal values
    // may collide.
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_EQ(a.description(), QStringLiteral("Contact - K: 'Anonymous'."));
}

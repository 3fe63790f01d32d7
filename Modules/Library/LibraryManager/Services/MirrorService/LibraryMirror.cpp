/*
 * Keeps the state of one mirror behind a mutex and turns it into a property dictionary and back.
 * Getters copy a field out and setters replace it under the lock, so no caller holds a reference
 * into the object. Code that holds the lock reads the fields directly, because the mutex is not
 * recursive and calling a getter there would deadlock. Loading runs from withPropertyDictionary
 * through setPropertyValues; debug text and equality are built on propertyDictionary.
 */
#include "LibraryManager/Services/MirrorService/LibraryMirror.h"

#include <QHashFunctions>
#include <QUuid>
#include <limits>
#include "OrvexFoundation/Core/RawRepresentable.h"
#include "OrvexFoundation/PropertyDictionary/PropertyDictionaryTransformable.h"
#include "Platform/Values/Value.h"

namespace ondrix {

using MirrorKey = LibraryMirrorProperty;

// These texts are the keys of stored dictionaries, so changing one makes setPropertyValues pass
// over values written earlier.
QString rawValue(LibraryMirrorProperty key) {
    switch (key) {
    case MirrorKey::identifier: return QStringLiteral("identifier");
    case MirrorKey::label: return QStringLiteral("label");
    case MirrorKey::url: return QStringLiteral("url");
    case MirrorKey::libraryComponentType: return QStringLiteral("libraryComponentType");
    case MirrorKey::options: return QStringLiteral("options");
    }
    return {};
}

std::optional<LibraryMirrorProperty> fromRawValue(std::type_identity<LibraryMirrorProperty>, const QString &rawValue) {
    // A new key has to join this list as well as the switch in rawValue, or its text finds no
    // case.
    return orvex::caseWithRawValue(rawValue, {MirrorKey::identifier, MirrorKey::label, MirrorKey::url,
                                              MirrorKey::libraryComponentType, MirrorKey::options});
}

LibraryMirror::LibraryMirror() : m_identifier(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {}

// Delegates first, so the given identifier overwrites the UUID made by the default constructor.
// Label and URL end up present even when empty; only the options can be absent.
LibraryMirror::LibraryMirror(const QString &identifier, const QString &label, const QUrl &url,
                             IOComponentType libraryComponentType, const std::optional<QVariantMap> &options)
    : LibraryMirror() {
    m_identifier = identifier;
    m_label = label;
    m_url = url;
    m_libraryComponentType = libraryComponentType;
    m_options = options;
}

// The fields are assigned in the body because member initialisers would read the other mirror
// before its lock is taken. The copy gets a mutex of its own but keeps the identifier, so both
// hash alike.
LibraryMirror::LibraryMirror(const LibraryMirror &other) {
    const std::lock_guard lock(other.m_mutex);
    m_identifier = other.m_identifier;
    m_label = other.m_label;
    m_url = other.m_url;
    m_libraryComponentType = other.m_libraryComponentType;
    m_options = other.m_options;
}

LibraryMirror &LibraryMirror::operator=(const LibraryMirror &other) {
    if (this == &other)
        return *this;
    // Takes both mutexes with deadlock avoidance, so a = b and b = a may run on two threads at
    // once. Self-assignment has to leave earlier, since it would lock one mutex twice.
    const std::scoped_lock lock(m_mutex, other.m_mutex);
    m_identifier = other.m_identifier;
    m_label = other.m_label;
    m_url = other.m_url;
    m_libraryComponentType = other.m_libraryComponentType;
    m_options = other.m_options;
    return *this;
}

LibraryMirror::~LibraryMirror() = default;

LibraryMirror LibraryMirror::withPropertyDictionary(const QVariantMap &dictionary) {
    // The new UUID stays when the dictionary has no text under the identifier key, so loading such
    // a dictionary twice gives two different mirrors.
    LibraryMirror mirror;
    mirror.setPropertyValues(dictionary);
    return mirror;
}

QString LibraryMirror::identifier() const {
    const std::lock_guard lock(m_mutex);
    return m_identifier;
}

void LibraryMirror::setIdentifier(const QString &identifier) {
    const std::lock_guard lock(m_mutex);
    m_identifier = identifier;
}

std::optional<QString> LibraryMirror::label() const {
    const std::lock_guard lock(m_mutex);
    return m_label;
}

void LibraryMirror::setLabel(const std::optional<QString> &label) {
    const std::lock_guard lock(m_mutex);
    m_label = label;
}

std::optional<QUrl> LibraryMirror::url() const {
    const std::lock_guard lock(m_mutex);
    return m_url;
}

void LibraryMirror::setUrl(const std::optional<QUrl> &url) {
    const std::lock_guard lock(m_mutex);
    m_url = url;
}

std::optional<IOComponentType> LibraryMirror::libraryComponentType() const {
    const std::lock_guard lock(m_mutex);
    return m_libraryComponentType;
}

void LibraryMirror::setLibraryComponentType(const std::optional<IOComponentType> &type) {
    const std::lock_guard lock(m_mutex);
    m_libraryComponentType = type;
}

std::optional<QVariantMap> LibraryMirror::options() const {
    const std::lock_guard lock(m_mutex);
    return m_options;
}

void LibraryMirror::setOptions(const std::optional<QVariantMap> &options) {
    const std::lock_guard lock(m_mutex);
    m_options = options;
}

QVariantMap LibraryMirror::propertyDictionary() const {
    const std::lock_guard lock(m_mutex);
    // Absent values are left out rather than marked: the dictionary goes into
    // a property list, which has no null.
    QVariantMap dictionary;
    dictionary.insert(rawValue(MirrorKey::identifier), m_identifier);
    if (m_label)
        dictionary.insert(rawValue(MirrorKey::label), *m_label);
    if (m_url)
        dictionary.insert(rawValue(MirrorKey::url), m_url->toString(QUrl::FullyEncoded));
    if (m_libraryComponentType)
        dictionary.insert(rawValue(MirrorKey::libraryComponentType), qint64(rawValue(*m_libraryComponentType)));
    if (m_options)
        dictionary.insert(rawValue(MirrorKey::options), *m_options);
    return dictionary;
}

void LibraryMirror::setPropertyValues(const QVariantMap &dictionary) {
    // The configuration file is outside input: a value of the wrong kind is
    // passed over like a missing key.
    const auto entry = [&](MirrorKey key) { return dictionary.value(rawValue(key)); };
    // One lock spans all the fields, so propertyDictionary on another thread shows the mirror
    // before or after the whole change. A missing key yields an invalid QVariant, which fails the
    // type tests below like a wrong kind.
    const std::lock_guard lock(m_mutex);
    if (const QVariant value = entry(MirrorKey::identifier); value.typeId() == QMetaType::QString)
        m_identifier = value.toString();
    if (const QVariant value = entry(MirrorKey::label); value.typeId() == QMetaType::QString)
        m_label = value.toString();
    if (const QVariant value = entry(MirrorKey::url); value.typeId() == QMetaType::QString) {
        // Text that is empty or does not parse strictly leaves the earlier URL in place.
        const QUrl url(value.toString(), QUrl::StrictMode);
        if (url.isValid() && !url.isEmpty())
            m_url = url;
    }
    if (const QVariant value = entry(MirrorKey::libraryComponentType); value.isValid()) {
        // The range is tested on the 64-bit number because the cast would wrap: 65537 would turn
        // into 1 and could name a real format. A number with a fraction has no integer value and
        // clears the type.
        const std::optional<qint64> number = platform::isBoolean(value) ? std::nullopt : platform::integerValue(value);
        if (number && *number >= std::numeric_limits<qint16>::min() && *number <= std::numeric_limits<qint16>::max())
            m_libraryComponentType = fromRawValue(std::type_identity<IOComponentType>(), qint16(*number));
        else if (!number && platform::isNumber(value))
            m_libraryComponentType.reset();
    }
    if (const QVariant value = entry(MirrorKey::options); value.typeId() == QMetaType::QVariantMap)
        m_options = value.toMap();
}

QString LibraryMirror::debugDescription() const {
    return orvex::debugDescription(QStringLiteral("LibraryMirror"), propertyDictionary());
}

bool operator==(const LibraryMirror &a, const LibraryMirror &b) {
    if (&a == &b)
        return true;
    // Each call releases one mirror's lock before the next is taken, so comparing a with b and b
    // with a on two threads cannot deadlock.
    return a.identifier() == b.identifier() && platform::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

bool operator<(const LibraryMirror &a, const LibraryMirror &b) { return a.identifier() < b.identifier(); }

// Equal mirrors have equal identifiers and so equal hashes, as a QHash or QSet needs.
size_t qHash(const LibraryMirror &mirror, size_t seed) { return qHash(mirror.identifier(), seed); }

} // namespace ondrix

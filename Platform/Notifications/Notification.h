#pragma once
#include "OndrixPlatformExport.h"
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <cstddef>
#include <type_traits>

namespace platform {

/// The identity of a notification's poster or of an observer's object filter:
/// a pointer, compared by identity and never dereferenced. A pointer to a
/// QObject subclass is taken as its QObject, so a poster passing `this` from a
/// class with several bases matches an observer that filters on the same
/// object passed as a QObject.
class ONDRIX_PLATFORM_EXPORT NotificationObject {
public:
    NotificationObject(std::nullptr_t = nullptr) {}
    template <typename T>
    NotificationObject(const T *object) {
        if constexpr (std::is_base_of_v<QObject, T>)
            m_pointer = static_cast<const QObject *>(object);
        else
            m_pointer = object;
    }
    [[nodiscard]] const void *pointer() const { return m_pointer; }
    [[nodiscard]] bool isNull() const { return m_pointer == nullptr; }
    friend bool operator==(const NotificationObject &, const NotificationObject &) = default;

private:
    const void *m_pointer = nullptr;
};

/// One posted notification: its name, the object that posted it and its user
/// information.
///
/// The object comes in two forms. `object()` is the poster's identity, a
/// pointer compared by identity when observers filter (never dereferenced by
/// the centre). `objectValue()` is an object that travels as a value: the text
/// object of a cross-process notification, or a stored value that a
/// notification re-posted from another process carries. A notification has
/// either, both or neither.
class ONDRIX_PLATFORM_EXPORT Notification {
public:
    Notification() = default;
    explicit Notification(QString name, NotificationObject object = nullptr, QVariantMap userInfo = {});

    /// A notification whose object travels as a value.
    static Notification withObjectValue(QString name, QVariant objectValue, QVariantMap userInfo = {});

    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] NotificationObject object() const { return m_object; }
    [[nodiscard]] QVariant objectValue() const { return m_objectValue; }
    [[nodiscard]] QVariantMap userInfo() const { return m_userInfo; }

private:
    QString m_name;
    NotificationObject m_object;
    QVariant m_objectValue;
    QVariantMap m_userInfo;
};

/// Names one observer registration; give it back to the centre that issued it
/// to end the registration. Tokens are unique in the process, so a token of
/// one centre never removes an observer of another. A default-made token is
/// invalid and removing it does nothing.
class ONDRIX_PLATFORM_EXPORT NotificationToken {
public:
    NotificationToken() = default;
    [[nodiscard]] bool isValid() const { return m_identifier != 0; }
    [[nodiscard]] quint64 identifier() const { return m_identifier; }
    friend bool operator==(const NotificationToken &, const NotificationToken &) = default;

    /// A new token, unique in the process.
    static NotificationToken make();

private:
    explicit NotificationToken(quint64 identifier) : m_identifier(identifier) {}
    quint64 m_identifier = 0;
};

} // namespace platform

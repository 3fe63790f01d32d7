#pragma once
// A small record type that uses the property-dictionary and merge machinery
// the way the model records do: a key enumeration, plain, optional,
// raw-valued, text-represented and nested fields, and a child list.
#include <QDateTime>
#include <QFlags>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "OrvexFoundation/PropertyDictionary/JSONTransformable.h"
#include "OrvexFoundation/PropertyDictionary/PropertyListTransformable.h"

namespace orvex {
class MergeContext;
}

namespace testrecords {

enum class Shade : qint16 { plain = 0, striped = 50 };
qint16 rawValue(Shade shade);
std::optional<Shade> fromRawValue(std::type_identity<Shade>, qint16 rawValue);

enum class Mood { calm, busy };
QString rawValue(Mood mood);
std::optional<Mood> fromRawValue(std::type_identity<Mood>, const QString &rawValue);

enum class Flag { pinned = 1, completed = 2, footnote = 4 };
Q_DECLARE_FLAGS(Flags, Flag)
Q_DECLARE_OPERATORS_FOR_FLAGS(Flags)

/// A value with a text form; the empty text reads as none.
struct Label {
    QString text;
    [[nodiscard]] QString stringValue() const { return text; }
    static std::optional<Label> withStringValue(const QString &text);
    friend bool operator==(const Label &, const Label &) = default;
};

enum class TestChildProperty { identifier, title, priority, markedDeleted, note };
QString rawValue(TestChildProperty key);
std::optional<TestChildProperty> fromRawValue(std::type_identity<TestChildProperty>, const QString &rawValue);

/// A child record: identifiable, prioritized, soft-deletable, mergeable.
class TestChild {
public:
    TestChild();
    TestChild(QString identifier, QString title, float priority = 0);
    static TestChild withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    [[nodiscard]] float priority() const { return m_priority; }
    void setPriority(float priority) { m_priority = priority; }
    [[nodiscard]] bool markedDeleted() const { return m_markedDeleted; }
    void setMarkedDeleted(bool markedDeleted) { m_markedDeleted = markedDeleted; }
    [[nodiscard]] std::optional<QString> note() const { return m_note; }
    void setNote(const std::optional<QString> &note) { m_note = note; }

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);

    [[nodiscard]] TestChild merged(const TestChild &counterpart, const TestChild &commonAncestor,
                                   orvex::MergeContext *context = nullptr) const;
    void deleteObsoleteValues(const TestChild &ancestor, orvex::MergeContext &context) const;

    friend bool operator==(const TestChild &a, const TestChild &b);

private:
    QString m_identifier;
    QString m_title;
    float m_priority = 0;
    bool m_markedDeleted = false;
    std::optional<QString> m_note;
};

enum class TestRecordProperty {
    identifier, title, priority, weight, count, isHidden, createdDate, note, dueDate, shade, flags, mood,
    link, label, payload, extra, words, featured, children,
};
QString rawValue(TestRecordProperty key);
std::optional<TestRecordProperty> fromRawValue(std::type_identity<TestRecordProperty>, const QString &rawValue);

/// A record with a field of every kind the builder and extractor handle, with
/// JSON and property-list forms.
struct TestRecord : orvex::JSONTransformable<TestRecord>, orvex::PropertyListTransformable<TestRecord> {
    TestRecord();
    static TestRecord withPropertyDictionary(const QVariantMap &dictionary);

    QString identifier;
    QString title;
    float priority = 0;
    double weight = 0;
    qint64 count = 0;
    bool isHidden = false;
    QDateTime createdDate;
    std::optional<QString> note;
    std::optional<QDateTime> dueDate;
    Shade shade = Shade::plain;
    Flags flags;
    std::optional<Mood> mood;
    std::optional<QUrl> link;
    std::optional<Label> label;
    std::optional<QByteArray> payload;
    std::optional<QVariantMap> extra;
    QStringList words;
    std::optional<TestChild> featured;
    QList<TestChild> children;

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);

    friend bool operator==(const TestRecord &a, const TestRecord &b);
};

/// A record with every field set to something other than its default.
TestRecord filledTestRecord();

} // namespace testrecords

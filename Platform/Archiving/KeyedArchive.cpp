#include "Platform/Archiving/KeyedArchive.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTimeZone>
#include <cmath>
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/Font.h"
#include "Platform/TextStyles/TextParagraphStyle.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/PropertyList.h"
#include "Platform/Values/PropertyListError.h"

namespace platform {

namespace {

const QString uidKey = QStringLiteral("CF$UID");
const QString classKey = QStringLiteral("$class");
const QString classNameKey = QStringLiteral("$classname");
const QString classesKey = QStringLiteral("$classes");
const QString objectsKey = QStringLiteral("NS.objects");
const QString keysKey = QStringLiteral("NS.keys");
const QString nullObject = QStringLiteral("$null");

QString describe(KeyedArchiveError::Case errorCase, const QString &detail) {
    switch (errorCase) {
    case KeyedArchiveError::Case::malformed:
        return QStringLiteral("The archive is malformed: %1").arg(detail);
    case KeyedArchiveError::Case::disallowedClass:
        return QStringLiteral("The archive holds an object of a class that is not read: %1").arg(detail);
    case KeyedArchiveError::Case::tooLarge:
        return QStringLiteral("The archive is too large: %1").arg(detail);
    case KeyedArchiveError::Case::cycle:
        return QStringLiteral("The archive holds an object that contains itself: %1").arg(detail);
    case KeyedArchiveError::Case::unsupportedValue:
        return QStringLiteral("The value cannot be archived: %1").arg(detail);
    }
    return detail;
}

[[noreturn]] void fail(KeyedArchiveError::Case errorCase, const QString &detail) {
    throw KeyedArchiveError(errorCase, detail);
}

QVariantMap uid(qsizetype index) {
    return {{uidKey, qint64(index)}};
}

const QDateTime &referenceDate() {
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

// The class chain written for each class name, most specific first.
QStringList classChain(const QString &name) {
    static const QHash<QString, QStringList> chains{
        {QStringLiteral("NSAttributedString"), {QStringLiteral("NSAttributedString"), QStringLiteral("NSObject")}},
        {QStringLiteral("NSDictionary"), {QStringLiteral("NSDictionary"), QStringLiteral("NSObject")}},
        {QStringLiteral("NSArray"), {QStringLiteral("NSArray"), QStringLiteral("NSObject")}},
        {QStringLiteral("NSDate"), {QStringLiteral("NSDate"), QStringLiteral("NSObject")}},
        {QStringLiteral("NSNumber"), {QStringLiteral("NSNumber"), QStringLiteral("NSValue"), QStringLiteral("NSObject")}},
        {QStringLiteral("NSParagraphStyle"), {QStringLiteral("NSParagraphStyle"), QStringLiteral("NSObject")}},
        {QStringLiteral("NSTextTab"), {QStringLiteral("NSTextTab"), QStringLiteral("NSObject")}},
        {QStringLiteral("NSFont"), {QStringLiteral("NSFont"), QStringLiteral("NSObject")}},
        {QStringLiteral("NSColor"), {QStringLiteral("NSColor"), QStringLiteral("NSObject")}},
    };
    return chains.value(name);
}

// The classes a reader makes, by the name an archive gives them.
enum class ArchivedClass { attributedString, dictionary, array, date, number, paragraphStyle, textTab, font, color };

std::optional<ArchivedClass> allowedClass(const QString &name) {
    static const QHash<QString, ArchivedClass> classes{
        {QStringLiteral("NSAttributedString"), ArchivedClass::attributedString},
        {QStringLiteral("NSMutableAttributedString"), ArchivedClass::attributedString},
        {QStringLiteral("NSDictionary"), ArchivedClass::dictionary},
        {QStringLiteral("NSMutableDictionary"), ArchivedClass::dictionary},
        {QStringLiteral("NSArray"), ArchivedClass::array},
        {QStringLiteral("NSMutableArray"), ArchivedClass::array},
        {QStringLiteral("NSDate"), ArchivedClass::date},
        {QStringLiteral("NSNumber"), ArchivedClass::number},
        {QStringLiteral("NSParagraphStyle"), ArchivedClass::paragraphStyle},
        {QStringLiteral("NSMutableParagraphStyle"), ArchivedClass::paragraphStyle},
        {QStringLiteral("NSTextTab"), ArchivedClass::textTab},
        {QStringLiteral("NSFont"), ArchivedClass::font},
        {QStringLiteral("NSColor"), ArchivedClass::color},
    };
    const auto it = classes.constFind(name);
    return it == classes.constEnd() ? std::nullopt : std::optional<ArchivedClass>(*it);
}

class Archiver {
public:
    QByteArray archive(const QVariant &root) {
        m_objects.append(nullObject);
        const qsizetype rootIndex = add(root, true);
        const QVariantMap archive{{QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver")},
                                  {QStringLiteral("$version"), qint64(100000)},
                                  {QStringLiteral("$top"), QVariantMap{{QStringLiteral("root"), uid(rootIndex)}}},
                                  {QStringLiteral("$objects"), m_objects}};
        return writePropertyList(archive, PropertyListFormat::binary);
    }

private:
    // The index of a new object; plain values are written inline.
    qsizetype add(const QVariant &value, bool required) {
        if (std::optional<qsizetype> index = addValue(value))
            return *index;
        if (required)
            fail(KeyedArchiveError::Case::unsupportedValue, QString::fromLatin1(value.typeName()));
        return -1;
    }

    qsizetype append(const QVariant &object) {
        m_objects.append(object);
        return m_objects.size() - 1;
    }

    qsizetype classIndex(const QString &name) {
        const auto it = m_classIndices.constFind(name);
        if (it != m_classIndices.constEnd())
            return *it;
        const qsizetype index = append(QVariantMap{{classNameKey, name}, {classesKey, QVariant(classChain(name))}});
        m_classIndices.insert(name, index);
        return index;
    }

    // A compound object: reserves its slot first so parents precede children.
    template <typename Fill>
    qsizetype compound(const QString &className, Fill fill) {
        const qsizetype index = append(QVariant());
        QVariantMap object;
        fill(object);
        object.insert(classKey, uid(classIndex(className)));
        m_objects[index] = object;
        return index;
    }

    QVariantList uids(const QVariantList &values) {
        QVariantList list;
        for (const QVariant &value : values) {
            const qsizetype index = add(value, false);
            if (index >= 0)
                list.append(uid(index));
        }
        return list;
    }

    std::optional<qsizetype> addValue(const QVariant &value) {
        switch (value.typeId()) {
        case QMetaType::QString:
            return value.toString().isNull() ? append(QString(QLatin1String(""))) : append(value.toString());
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Double:
        case QMetaType::Float:
            return append(value);
        case QMetaType::ULongLong:
            if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
                return std::nullopt;
            return append(qint64(value.toULongLong()));
        case QMetaType::QByteArray:
            return append(value);
        case QMetaType::QDateTime:
            return compound(QStringLiteral("NSDate"), [&](QVariantMap &object) {
                object.insert(QStringLiteral("NS.time"),
                              double(referenceDate().msecsTo(value.toDateTime())) / 1000.0);
            });
        case QMetaType::QVariantList:
            return compound(QStringLiteral("NSArray"),
                            [&](QVariantMap &object) { object.insert(objectsKey, uids(value.toList())); });
        case QMetaType::QVariantMap:
            return dictionary(value.toMap());
        default:
            break;
        }
        if (const std::optional<AttributedString> string = attributedStringValue(value))
            return attributedString(*string);
        if (value.metaType() == QMetaType::fromType<TextParagraphStyle>())
            return paragraphStyle(value.value<TextParagraphStyle>());
        if (value.metaType() == QMetaType::fromType<Font>()) {
            const Font font = value.value<Font>();
            return compound(QStringLiteral("NSFont"), [&](QVariantMap &object) {
                object.insert(QStringLiteral("NSName"), font.family());
                object.insert(QStringLiteral("NSSize"), font.pointSize());
                object.insert(QStringLiteral("NSTraits"), qint64(font.traits().toInt()));
                object.insert(QStringLiteral("NSWeight"), font.weight());
            });
        }
        if (value.metaType() == QMetaType::fromType<Color>()) {
            const Color color = value.value<Color>();
            return compound(QStringLiteral("NSColor"), [&](QVariantMap &object) {
                object.insert(QStringLiteral("NSRed"), color.red());
                object.insert(QStringLiteral("NSGreen"), color.green());
                object.insert(QStringLiteral("NSBlue"), color.blue());
                object.insert(QStringLiteral("NSAlpha"), color.alpha());
            });
        }
        return std::nullopt;
    }

    qsizetype dictionary(const QVariantMap &map) {
        return compound(QStringLiteral("NSDictionary"), [&](QVariantMap &object) {
            QVariantList keys;
            QVariantList values;
            for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
                const qsizetype valueIndex = add(it.value(), false);
                if (valueIndex < 0)
                    continue;
                keys.append(uid(append(it.key())));
                values.append(uid(valueIndex));
            }
            object.insert(keysKey, keys);
            object.insert(objectsKey, values);
        });
    }

    qsizetype attributedString(const AttributedString &string) {
        return compound(QStringLiteral("NSAttributedString"), [&](QVariantMap &object) {
            object.insert(QStringLiteral("NSString"), uid(append(string.string())));
            QVariantList lengths;
            QVariantList attributes;
            for (const AttributeRun &run : string.runs()) {
                lengths.append(qint64(run.range.length));
                attributes.append(uid(dictionary(run.attributes)));
            }
            object.insert(QStringLiteral("NSRunLengths"), lengths);
            object.insert(QStringLiteral("NSAttributes"), attributes);
        });
    }

    qsizetype paragraphStyle(const TextParagraphStyle &style) {
        return compound(QStringLiteral("NSParagraphStyle"), [&](QVariantMap &object) {
            object.insert(QStringLiteral("NSLineSpacing"), style.lineSpacing);
            object.insert(QStringLiteral("NSParagraphSpacing"), style.paragraphSpacing);
            object.insert(QStringLiteral("NSParagraphSpacingBefore"), style.paragraphSpacingBefore);
            object.insert(QStringLiteral("NSHeadIndent"), style.headIndent);
            object.insert(QStringLiteral("NSFirstLineHeadIndent"), style.firstLineHeadIndent);
            object.insert(QStringLiteral("NSTailIndent"), style.tailIndent);
            object.insert(QStringLiteral("NSMinimumLineHeight"), style.minimumLineHeight);
            object.insert(QStringLiteral("NSMaximumLineHeight"), style.maximumLineHeight);
            object.insert(QStringLiteral("NSAlignment"), qint64(style.alignment));
            object.insert(QStringLiteral("NSDefaultTabInterval"), style.defaultTabInterval);
            QVariantList tabs;
            for (const TextTab &tab : style.tabStops)
                tabs.append(uid(compound(QStringLiteral("NSTextTab"), [&](QVariantMap &tabObject) {
                    tabObject.insert(QStringLiteral("NSAlignment"), qint64(tab.alignment));
                    tabObject.insert(QStringLiteral("NSLocation"), tab.location);
                })));
            object.insert(QStringLiteral("NSTabStops"), tabs);
        });
    }

    QVariantList m_objects;
    QHash<QString, qsizetype> m_classIndices;
};

class Unarchiver {
public:
    explicit Unarchiver(const QVariantList &objects) : m_objects(objects) {}

    QVariant object(const QVariant &reference, int depth) {
        const qsizetype index = uidIndex(reference);
        if (depth > KeyedArchive::maximumNestingDepth)
            fail(KeyedArchiveError::Case::tooLarge, QStringLiteral("nesting deeper than %1").arg(KeyedArchive::maximumNestingDepth));
        if (m_inProgress.contains(index))
            fail(KeyedArchiveError::Case::cycle, QStringLiteral("object %1").arg(index));
        // Shared objects are decoded once, but count as often as they are
        // referred to: a few objects that each refer to the next twice
        // would otherwise stand for a value of exponential size.
        const auto done = m_decoded.constFind(index);
        if (done != m_decoded.constEnd()) {
            grow(m_weights.value(index));
            return *done;
        }
        m_inProgress.insert(index);
        const qint64 start = m_expanded;
        grow(1);
        const QVariant value = decode(m_objects.at(index), depth);
        m_inProgress.remove(index);
        m_decoded.insert(index, value);
        m_weights.insert(index, m_expanded - start);
        return value;
    }

private:
    void grow(qint64 by) {
        m_expanded += by;
        if (m_expanded > KeyedArchive::maximumObjectCount)
            fail(KeyedArchiveError::Case::tooLarge, QStringLiteral("more than %1 objects once expanded").arg(KeyedArchive::maximumObjectCount));
    }

    qsizetype uidIndex(const QVariant &reference) const {
        const QVariantMap map = reference.toMap();
        if (reference.typeId() != QMetaType::QVariantMap || map.size() != 1 || !map.contains(uidKey))
            fail(KeyedArchiveError::Case::malformed, QStringLiteral("a reference is expected"));
        const QVariant raw = map.value(uidKey);
        if (raw.typeId() != QMetaType::LongLong && raw.typeId() != QMetaType::Int && raw.typeId() != QMetaType::ULongLong)
            fail(KeyedArchiveError::Case::malformed, QStringLiteral("a reference is not an integer"));
        const qint64 index = raw.toLongLong();
        if (index < 0 || index >= m_objects.size() || raw.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            fail(KeyedArchiveError::Case::malformed, QStringLiteral("reference %1 lies outside the archive").arg(index));
        return qsizetype(index);
    }

    QVariant member(const QVariantMap &object, const QString &key) const {
        if (!object.contains(key))
            fail(KeyedArchiveError::Case::malformed, QStringLiteral("member \"%1\" is missing").arg(key));
        return object.value(key);
    }

    double number(const QVariantMap &object, const QString &key) const {
        const QVariant value = member(object, key);
        switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::LongLong:
        case QMetaType::Int:
            return value.toDouble();
        default:
            fail(KeyedArchiveError::Case::malformed, QStringLiteral("member \"%1\" is not a number").arg(key));
        }
    }

    QVariantList list(const QVariantMap &object, const QString &key) const {
        const QVariant value = member(object, key);
        if (value.typeId() != QMetaType::QVariantList)
            fail(KeyedArchiveError::Case::malformed, QStringLiteral("member \"%1\" is not a list").arg(key));
        return value.toList();
    }

    QString string(const QVariant &reference, int depth) {
        const QVariant value = object(reference, depth);
        if (value.typeId() != QMetaType::QString)
            fail(KeyedArchiveError::Case::malformed, QStringLiteral("a string is expected"));
        return value.toString();
    }

    QVariantMap dictionary(const QVariantMap &object, int depth) {
        const QVariantList keys = list(object, keysKey);
        const QVariantList values = list(object, objectsKey);
        if (keys.size() != values.size())
            fail(KeyedArchiveError::Case::malformed, QStringLiteral("a dictionary's keys and values differ in number"));
        QVariantMap map;
        for (qsizetype i = 0; i < keys.size(); ++i)
            map.insert(string(keys.at(i), depth + 1), this->object(values.at(i), depth + 1));
        return map;
    }

    QVariant decode(const QVariant &stored, int depth) {
        switch (stored.typeId()) {
        case QMetaType::QString:
            if (stored.toString() == nullObject)
                return QVariant();
            return stored;
        case QMetaType::Bool:
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::QByteArray:
            return stored;
        case QMetaType::QVariantMap:
            break;
        default:
            fail(KeyedArchiveError::Case::malformed, QStringLiteral("an object of kind %1").arg(QString::fromLatin1(stored.typeName())));
        }
        const QVariantMap object = stored.toMap();
        const ArchivedClass archivedClass = classOf(object);
        switch (archivedClass) {
        case ArchivedClass::dictionary:
            return dictionary(object, depth);
        case ArchivedClass::array: {
            QVariantList values;
            for (const QVariant &reference : list(object, objectsKey))
                values.append(this->object(reference, depth + 1));
            return values;
        }
        case ArchivedClass::number: {
            const QVariant value = member(object, QStringLiteral("NS.number"));
            switch (value.typeId()) {
            case QMetaType::Bool:
            case QMetaType::LongLong:
            case QMetaType::Int:
            case QMetaType::Double:
            case QMetaType::Float:
                return value;
            default:
                fail(KeyedArchiveError::Case::malformed, QStringLiteral("a number of another kind"));
            }
        }
        case ArchivedClass::date: {
            const double seconds = number(object, QStringLiteral("NS.time"));
            if (!std::isfinite(seconds) || std::fabs(seconds) > 1e13)
                fail(KeyedArchiveError::Case::malformed, QStringLiteral("a date out of range"));
            return referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0)));
        }
        case ArchivedClass::attributedString:
            return QVariant::fromValue(attributedString(object, depth));
        case ArchivedClass::paragraphStyle:
            return QVariant::fromValue(paragraphStyle(object));
        case ArchivedClass::textTab:
            fail(KeyedArchiveError::Case::malformed, QStringLiteral("a tab stop outside a paragraph style"));
        case ArchivedClass::font: {
            const QVariant family = member(object, QStringLiteral("NSName"));
            if (family.typeId() != QMetaType::QString)
                fail(KeyedArchiveError::Case::malformed, QStringLiteral("a font without a name"));
            const double size = number(object, QStringLiteral("NSSize"));
            const qint64 traits = qint64(number(object, QStringLiteral("NSTraits")));
            return QVariant::fromValue(Font(family.toString(), size, FontTraits::fromInt(int(traits & 0xffff)),
                                            number(object, QStringLiteral("NSWeight"))));
        }
        case ArchivedClass::color:
            return QVariant::fromValue(Color::deviceRGB(number(object, QStringLiteral("NSRed")),
                                                        number(object, QStringLiteral("NSGreen")),
                                                        number(object, QStringLiteral("NSBlue")),
                                                        number(object, QStringLiteral("NSAlpha"))));
        }
        return QVariant();
    }

    ArchivedClass classOf(const QVariantMap &object) const {
        const QVariant classReference = member(object, classKey);
        const QVariant classObject = m_objects.at(uidIndex(classReference));
        const QVariantMap classMap = classObject.toMap();
        if (classObject.typeId() != QMetaType::QVariantMap || classMap.value(classNameKey).typeId() != QMetaType::QString)
            fail(KeyedArchiveError::Case::malformed, QStringLiteral("a class without a name"));
        const QString name = classMap.value(classNameKey).toString();
        const std::optional<ArchivedClass> allowed = allowedClass(name);
        if (!allowed)
            fail(KeyedArchiveError::Case::disallowedClass, name);
        return *allowed;
    }

    AttributedString attributedString(const QVariantMap &object, int depth) {
        const QString text = string(member(object, QStringLiteral("NSString")), depth + 1);
        const QVariantList lengths = list(object, QStringLiteral("NSRunLengths"));
        const QVariantList attributes = list(object, QStringLiteral("NSAttributes"));
        if (lengths.size() != attributes.size())
            fail(KeyedArchiveError::Case::malformed, QStringLiteral("runs and attributes differ in number"));
        MutableAttributedString result(text);
        qsizetype location = 0;
        for (qsizetype i = 0; i < lengths.size(); ++i) {
            const QVariant length = lengths.at(i);
            if (length.typeId() != QMetaType::LongLong && length.typeId() != QMetaType::Int)
                fail(KeyedArchiveError::Case::malformed, QStringLiteral("a run length is not an integer"));
            const qint64 count = length.toLongLong();
            if (count <= 0 || count > text.size() - location)
                fail(KeyedArchiveError::Case::malformed, QStringLiteral("runs do not cover the text"));
            const QVariant runAttributes = this->object(attributes.at(i), depth + 1);
            if (runAttributes.typeId() != QMetaType::QVariantMap)
                fail(KeyedArchiveError::Case::malformed, QStringLiteral("run attributes are not a dictionary"));
            result.setAttributes(runAttributes.toMap(), Range(location, qsizetype(count)));
            location += qsizetype(count);
        }
        if (location != text.size())
            fail(KeyedArchiveError::Case::malformed, QStringLiteral("runs do not cover the text"));
        return result;
    }

    TextTab textTab(const QVariantMap &object) const {
        TextTab tab;
        tab.alignment = alignment(object);
        tab.location = number(object, QStringLiteral("NSLocation"));
        return tab;
    }

    TextAlignment alignment(const QVariantMap &object) const {
        const double raw = number(object, QStringLiteral("NSAlignment"));
        if (!(raw >= 0 && raw <= 4) || raw != std::floor(raw))
            fail(KeyedArchiveError::Case::malformed, QStringLiteral("an unknown alignment"));
        return TextAlignment(int(raw));
    }

    TextParagraphStyle paragraphStyle(const QVariantMap &object) {
        TextParagraphStyle style;
        style.lineSpacing = number(object, QStringLiteral("NSLineSpacing"));
        style.paragraphSpacing = number(object, QStringLiteral("NSParagraphSpacing"));
        style.paragraphSpacingBefore = number(object, QStringLiteral("NSParagraphSpacingBefore"));
        style.headIndent = number(object, QStringLiteral("NSHeadIndent"));
        style.firstLineHeadIndent = number(object, QStringLiteral("NSFirstLineHeadIndent"));
        style.tailIndent = number(object, QStringLiteral("NSTailIndent"));
        style.minimumLineHeight = number(object, QStringLiteral("NSMinimumLineHeight"));
        style.maximumLineHeight = number(object, QStringLiteral("NSMaximumLineHeight"));
        style.alignment = alignment(object);
        style.defaultTabInterval = number(object, QStringLiteral("NSDefaultTabInterval"));
        for (const QVariant &reference : list(object, QStringLiteral("NSTabStops"))) {
            const QVariant tab = m_objects.at(uidIndex(reference));
            if (tab.typeId() != QMetaType::QVariantMap || classOf(tab.toMap()) != ArchivedClass::textTab)
                fail(KeyedArchiveError::Case::malformed, QStringLiteral("a tab stop is expected"));
            style.tabStops.append(textTab(tab.toMap()));
        }
        return style;
    }

    const QVariantList &m_objects;
    QSet<qsizetype> m_inProgress;
    QHash<qsizetype, QVariant> m_decoded;
    QHash<qsizetype, qint64> m_weights;
    qint64 m_expanded = 0;
};

} // namespace

KeyedArchiveError::KeyedArchiveError(Case errorCase, const QString &detail)
    : Error(QStringLiteral("platform.KeyedArchiveError"), int(errorCase), describe(errorCase, detail)), m_case(errorCase) {}

KeyedArchiveError::~KeyedArchiveError() = default;

namespace KeyedArchive {

QByteArray archivedData(const QVariant &rootObject) {
    return Archiver().archive(rootObject);
}

QVariant unarchivedObject(const QByteArray &data) {
    QVariant archive;
    try {
        archive = readPropertyList(data);
    } catch (const PropertyListError &error) {
        fail(KeyedArchiveError::Case::malformed, error.detail());
    }
    const QVariantMap map = archive.toMap();
    if (archive.typeId() != QMetaType::QVariantMap || map.value(QStringLiteral("$archiver")) != QStringLiteral("NSKeyedArchiver"))
        fail(KeyedArchiveError::Case::malformed, QStringLiteral("no keyed archive"));
    const QVariant objects = map.value(QStringLiteral("$objects"));
    if (objects.typeId() != QMetaType::QVariantList)
        fail(KeyedArchiveError::Case::malformed, QStringLiteral("no object list"));
    const QVariantList list = objects.toList();
    if (list.size() > maximumObjectCount)
        fail(KeyedArchiveError::Case::tooLarge, QStringLiteral("%1 objects").arg(list.size()));
    const QVariantMap top = map.value(QStringLiteral("$top")).toMap();
    if (!top.contains(QStringLiteral("root")))
        fail(KeyedArchiveError::Case::malformed, QStringLiteral("no root object"));
    return Unarchiver(list).object(top.value(QStringLiteral("root")), 0);
}

} // namespace KeyedArchive

} // namespace platform

/*
 * Converts widget lists to and from JSON by way of QVariant maps and lists. Decoding goes from the
 * top-level array through each list to its notes, with a reader per object that checks types and
 * extends the path used in errors; the first fault throws, and no partial result is returned.
 * Encoding builds the same shape in the other direction. The key strings are written out
 * separately on both sides, so a renamed key has to change in both.
 */
#include "OndrixWidgetKit/Model/WidgetNoteListCoding.h"

#include <QVariantList>
#include <QVariantMap>
#include "Core/DecodingError.h"
#include "OndrixWidgetKit/Model/WidgetListSourceError.h"
#include "OndrixWidgetKit/Model/WidgetNoteList.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/Value.h"

namespace ondrix {

namespace {

/// Typed reads from one JSON object, naming each value by its path so a
/// failure says where the file went wrong.
class ObjectReader {
public:
    ObjectReader(QVariantMap object, QString path) : m_object(std::move(object)), m_path(std::move(path)) {}

    // The type is tested before toString(), which would otherwise turn the number 5 into "5" and
    // let a malformed file through.
    [[nodiscard]] QString string(const QString &key) const {
        const QVariant value = required(key);
        if (value.typeId() != QMetaType::QString)
            mismatch(key);
        return value.toString();
    }
    // Absence and null give none, but a value of another type still throws instead of being
    // treated as absent.
    [[nodiscard]] std::optional<QString> optionalString(const QString &key) const {
        const QVariant value = optional(key);
        if (!value.isValid())
            return std::nullopt;
        if (value.typeId() != QMetaType::QString)
            mismatch(key);
        return value.toString();
    }
    [[nodiscard]] double number(const QString &key) const { return numberValue(key, required(key)); }
    // toBool() also converts numbers and strings, so the value has to be a real boolean first.
    [[nodiscard]] bool flag(const QString &key) const {
        const QVariant value = required(key);
        if (!platform::isBoolean(value))
            mismatch(key);
        return value.toBool();
    }
    // Dates are stored as a number of seconds from the platform's reference date, not as text.
    [[nodiscard]] platform::Date date(const QString &key) const {
        return platform::Date::withTimeIntervalSinceReferenceDate(number(key));
    }
    [[nodiscard]] std::optional<platform::Date> optionalDate(const QString &key) const {
        const QVariant value = optional(key);
        if (!value.isValid())
            return std::nullopt;
        return platform::Date::withTimeIntervalSinceReferenceDate(numberValue(key, value));
    }
    // The nested reader carries the extended path, so errors further down still name their place
    // from the top of the file.
    [[nodiscard]] ObjectReader object(const QString &key) const { return objectValue(key, required(key)); }
    [[nodiscard]] std::optional<ObjectReader> optionalObject(const QString &key) const {
        const QVariant value = optional(key);
        if (!value.isValid())
            return std::nullopt;
        return objectValue(key, value);
    }
    // Checks only that the value is an array; the caller has to check each entry, as decodeList()
    // does with element().
    [[nodiscard]] QVariantList array(const QString &key) const {
        const QVariant value = required(key);
        if (value.typeId() != QMetaType::QVariantList)
            mismatch(key);
        return value.toList();
    }
    // Joins keys with dots. A missing title in the third note of the first list is reported as
    // "[0].notes[2].title".
    [[nodiscard]] QString pathOf(const QString &key) const {
        return m_path.isEmpty() ? key : m_path + QLatin1Char('.') + key;
    }

private:
    /// Absent and null alike give an invalid QVariant.
    [[nodiscard]] QVariant optional(const QString &key) const {
        // value() returns an invalid QVariant for an absent key, and null is mapped to the same,
        // so isValid() is the one test callers need.
        const QVariant value = m_object.value(key);
        return platform::isNullValue(value) ? QVariant() : value;
    }
    // A null under a required key is therefore reported as keyNotFound, not as a type mismatch.
    [[nodiscard]] QVariant required(const QString &key) const {
        const QVariant value = optional(key);
        if (!value.isValid())
            throw DecodingError(DecodingError::Case::keyNotFound, pathOf(key));
        return value;
    }
    [[nodiscard]] double numberValue(const QString &key, const QVariant &value) const {
        if (!platform::isNumber(value))
            mismatch(key);
        return value.toDouble();
    }
    [[nodiscard]] ObjectReader objectValue(const QString &key, const QVariant &value) const {
        if (value.typeId() != QMetaType::QVariantMap)
            mismatch(key);
        return {value.toMap(), pathOf(key)};
    }
    // Being noreturn, it lets the callers go straight on to the conversion once the type test has
    // passed.
    [[noreturn]] void mismatch(const QString &key) const {
        throw DecodingError(DecodingError::Case::typeMismatch, pathOf(key));
    }

    QVariantMap m_object;
    QString m_path;
};

// An array entry has an index instead of a key, so its full path is passed in and used as it
// stands.
ObjectReader element(const QVariant &value, const QString &path) {
    if (value.typeId() != QMetaType::QVariantMap)
        throw DecodingError(DecodingError::Case::typeMismatch, path);
    return {value.toMap(), path};
}

// Components outside 0 to 1 are accepted as they are. Braces evaluate in order, so with several
// components missing the error names the first.
WidgetColor decodeColor(const ObjectReader &reader) {
    return {reader.number(QStringLiteral("red")), reader.number(QStringLiteral("green")),
            reader.number(QStringLiteral("blue")), reader.number(QStringLiteral("alpha"))};
}

// The label decides which identifier key is required; other keys in the object are ignored. An
// identifier that cannot name a file is accepted here and matters only once fileName() is asked
// for.
WidgetListSource decodeSource(const ObjectReader &reader) {
    const QString label = reader.string(QStringLiteral("label"));
    if (label == QLatin1String("upcoming"))
        return WidgetListSource::upcoming();
    if (label == QLatin1String("note"))
        return WidgetListSource::note(reader.string(QStringLiteral("sectionIdentifier")));
    if (label == QLatin1String("project"))
        return WidgetListSource::project(reader.string(QStringLiteral("documentIdentifier")));
    // Carries the label but no path, unlike the decoding errors.
    throw WidgetListSourceError(label);
}

// Everything but the three dates is required. An identifier may be an empty string, but its key
// has to be there.
WidgetNote decodeNote(const ObjectReader &reader) {
    WidgetNote note(reader.string(QStringLiteral("title")), reader.string(QStringLiteral("sampleContentText")),
                    reader.string(QStringLiteral("projectTitle")));
    note.setProjectColor(decodeColor(reader.object(QStringLiteral("projectColor"))));
    note.setIsOnTheOndrix(reader.flag(QStringLiteral("isOnTheOndrix")));
    note.setIsCompleted(reader.flag(QStringLiteral("isCompleted")));
    note.setIsLinkedToCalendarEvent(reader.flag(QStringLiteral("isLinkedToCalendarEvent")));
    note.setStartDate(reader.optionalDate(QStringLiteral("startDate")));
    note.setEndDate(reader.optionalDate(QStringLiteral("endDate")));
    note.setLastEditedDate(reader.optionalDate(QStringLiteral("lastEditedDate")));
    note.setSectionIdentifier(reader.string(QStringLiteral("sectionIdentifier")));
    note.setDocumentIdentifier(reader.string(QStringLiteral("documentIdentifier")));
    note.setCategoryIdentifier(reader.string(QStringLiteral("categoryIdentifier")));
    return note;
}

WidgetNoteList decodeList(const ObjectReader &reader) {
    const platform::Date creationDate = reader.date(QStringLiteral("creationDate"));
    WidgetNoteList list(reader.date(QStringLiteral("date")), decodeSource(reader.object(QStringLiteral("source"))));
    // Replaces the present moment that the constructor stored, so a list read and written again
    // keeps its creation date.
    list.setCreationDate(creationDate);
    QList<WidgetNote> notes;
    const QVariantList noteValues = reader.array(QStringLiteral("notes"));
    const QString notesPath = reader.pathOf(QStringLiteral("notes"));
    // Entries are appended in file order, which is the display order. One bad note throws and
    // gives up the whole file, not just that note.
    for (qsizetype index = 0; index < noteValues.size(); ++index)
        notes.append(decodeNote(element(noteValues.at(index), notesPath + QStringLiteral("[%1]").arg(index))));
    list.setNotes(notes);
    // A missing accent stays none instead of becoming the default colour, so encoding the list
    // again leaves the key out again.
    if (const std::optional<ObjectReader> accent = reader.optionalObject(QStringLiteral("accentColor")))
        list.setAccentColor(decodeColor(*accent));
    list.setTitle(reader.optionalString(QStringLiteral("title")));
    return list;
}

QVariantMap encodeColor(const WidgetColor &color) {
    return {{QStringLiteral("red"), color.red()},
            {QStringLiteral("green"), color.green()},
            {QStringLiteral("blue"), color.blue()},
            {QStringLiteral("alpha"), color.alpha()}};
}

// The inverse of the reader's date(): a plain double in seconds from the same reference date.
QVariant encodeDate(platform::Date date) { return date.timeIntervalSinceReferenceDate(); }

QVariantMap encodeSource(const WidgetListSource &source) {
    // The labels and the identifier key of each case must match decodeSource(). An upcoming source
    // has no identifier to write.
    switch (source.sourceCase()) {
    case WidgetListSource::Case::upcoming: return {{QStringLiteral("label"), QStringLiteral("upcoming")}};
    case WidgetListSource::Case::note:
        return {{QStringLiteral("label"), QStringLiteral("note")},
                {QStringLiteral("sectionIdentifier"), source.identifier()}};
    case WidgetListSource::Case::project:
        return {{QStringLiteral("label"), QStringLiteral("project")},
                {QStringLiteral("documentIdentifier"), source.identifier()}};
    }
    // Only a value outside the enum gets here; the empty object would fail to decode for want of a
    // label.
    return {};
}

QVariantMap encodeNote(const WidgetNote &note) {
    QVariantMap object{
        {QStringLiteral("title"), note.title()},
        {QStringLiteral("sampleContentText"), note.sampleContentText()},
        {QStringLiteral("projectTitle"), note.projectTitle()},
        {QStringLiteral("projectColor"), encodeColor(note.projectColor())},
        {QStringLiteral("isOnTheOndrix"), note.isOnTheOndrix()},
        {QStringLiteral("isCompleted"), note.isCompleted()},
        {QStringLiteral("isLinkedToCalendarEvent"), note.isLinkedToCalendarEvent()},
        {QStringLiteral("sectionIdentifier"), note.sectionIdentifier()},
        {QStringLiteral("documentIdentifier"), note.documentIdentifier()},
        {QStringLiteral("categoryIdentifier"), note.categoryIdentifier()},
    };
    // A date that is not set is left out instead of written as null; the decoder reads both as
    // none.
    if (note.startDate())
        object.insert(QStringLiteral("startDate"), encodeDate(*note.startDate()));
    if (note.endDate())
        object.insert(QStringLiteral("endDate"), encodeDate(*note.endDate()));
    if (note.lastEditedDate())
        object.insert(QStringLiteral("lastEditedDate"), encodeDate(*note.lastEditedDate()));
    return object;
}

QVariantMap encodeList(const WidgetNoteList &list) {
    QVariantList notes;
    for (const WidgetNote &note : list.notes())
        notes.append(encodeNote(note));
    QVariantMap object{
        {QStringLiteral("creationDate"), encodeDate(list.creationDate())},
        {QStringLiteral("date"), encodeDate(list.date())},
        {QStringLiteral("source"), encodeSource(list.source())},
        {QStringLiteral("notes"), notes},
    };
    // Written only when set, for the same reason as a note's dates; the four entries above are
    // required by decodeList().
    if (list.accentColor())
        object.insert(QStringLiteral("accentColor"), encodeColor(*list.accentColor()));
    if (list.title())
        object.insert(QStringLiteral("title"), *list.title());
    return object;
}

} // namespace

QList<WidgetNoteList> decodeWidgetNoteLists(const QByteArray &data) {
    const QVariant top = platform::readJson(data);
    // The file has to be an array even for a single list. An empty array is valid and gives no
    // lists.
    if (top.typeId() != QMetaType::QVariantList)
        throw DecodingError(DecodingError::Case::typeMismatch, QStringLiteral("(top level)"));
    const QVariantList values = top.toList();
    QList<WidgetNoteList> lists;
    lists.reserve(values.size());
    // The index starts the path, so an error in the second list begins with "[1]".
    for (qsizetype index = 0; index < values.size(); ++index)
        lists.append(decodeList(element(values.at(index), QStringLiteral("[%1]").arg(index))));
    return lists;
}

// The order of the lists is kept, and no lists at all still give an array, which decodes back to
// an empty list.
QByteArray encodeWidgetNoteLists(const QList<WidgetNoteList> &lists) {
    QVariantList values;
    values.reserve(lists.size());
    for (const WidgetNoteList &list : lists)
        values.append(encodeList(list));
    return platform::writeJson(values, platform::JsonWritingOption::prettyPrinted);
}

} // namespace ondrix

#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <QtGlobal>
#include <optional>
#include <type_traits>
#include <variant>
#include "Models/CalendarManagerReminder.h"
#include "Models/Attachment.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Models/TableTextAlignment.h"

namespace ondrix {

/// What a run of note text carries besides its character styles: the
/// paragraph it belongs to, its place relative to the selection, list
/// markers, inline tags, reminders, people and attachments, horizontal rules,
/// table cells, links, search matches and two editing markers. Each kind
/// travels as one attribute of the text under its own name (`AttributeKey`),
/// in the attribute form of `stringAttributeValue()`.
class ONDRIX_NOTE_TEXT_EXPORT InlineMetadata {
public:
    enum class Case {
        paragraphIdentifier,
        paragraphPriority,
        selection,
        listMarker,
        tag,
        reminder,
        person,
        attachment,
        horizontalRule,
        table,
        link,
        searchMatch,
        insertionPointPlaceholder,
        removedInView,
    };

    enum class SelectionStatus : qint64 { ignored = 0, precedingSelection = 1, selected = 2, trailingSelection = 3 };
    friend qint64 rawValue(SelectionStatus status) { return qint64(status); }
    friend ONDRIX_NOTE_TEXT_EXPORT std::optional<SelectionStatus> fromRawValue(std::type_identity<SelectionStatus>, qint64 rawValue);

    enum class ListMarker : qint64 { dash = 0, dot = 1 };
    friend qint64 rawValue(ListMarker marker) { return qint64(marker); }
    friend ONDRIX_NOTE_TEXT_EXPORT std::optional<ListMarker> fromRawValue(std::type_identity<ListMarker>, qint64 rawValue);

    enum class SearchMatchStyle : qint64 { standard = 0, selected = 1 };
    friend qint64 rawValue(SearchMatchStyle style) { return qint64(style); }
    friend ONDRIX_NOTE_TEXT_EXPORT std::optional<SearchMatchStyle> fromRawValue(std::type_identity<SearchMatchStyle>, qint64 rawValue);

    /// Tags the system knows by name.
    enum class StandardTag { star };
    friend ONDRIX_NOTE_TEXT_EXPORT QString rawValue(StandardTag tag);
    friend ONDRIX_NOTE_TEXT_EXPORT std::optional<StandardTag> fromRawValue(std::type_identity<StandardTag>, const QString &rawValue);
    /// The names of all standard tags: "star".
    [[nodiscard]] static QSet<QString> allStandardTagNames();

    /// The attribute name of each kind of metadata: its raw value.
    enum class AttributeKey {
        paragraphIdentifier,
        paragraphPriority,
        selection,
        insertionPointPlaceholder,
        removedInView,
        listMarker,
        tag,
        person,
        attachment,
        table,
        horizontalRule,
        reminder,
        link,
        searchMatch,
    };
    friend ONDRIX_NOTE_TEXT_EXPORT QString rawValue(AttributeKey key);
    friend ONDRIX_NOTE_TEXT_EXPORT std::optional<AttributeKey> fromRawValue(std::type_identity<AttributeKey>, const QString &rawValue);

    // The fixed sets of attribute keys the transformers and the editor work with.

    /// Every inline-metadata attribute.
    [[nodiscard]] static const QList<AttributeKey> &allKeys();
    /// Not carried over into newly typed text.
    [[nodiscard]] static const QList<AttributeKey> &uninheritableKeys();
    /// Removed when note text is normalised for storage.
    [[nodiscard]] static const QList<AttributeKey> &temporaryKeys();
    /// Runs that decorate the text rather than belong to its content.
    [[nodiscard]] static const QList<AttributeKey> &decorativeKeys();
    /// The attributes of inline tokens.
    [[nodiscard]] static const QList<AttributeKey> &tokenKeys();
    /// Attributes that hold for a whole paragraph.
    [[nodiscard]] static const QList<AttributeKey> &paragraphLevelKeys();
    /// The attributes of paragraphs shown as widgets.
    [[nodiscard]] static const QList<AttributeKey> &widgetKeys();
    /// The metadata that text inside a table cell keeps.
    [[nodiscard]] static const QList<AttributeKey> &tableCellCompatibleKeys();

    /// An attachment as note text shows it.
    class AttachmentInfo {
    public:
        AttachmentInfo(QString identifier, QString blobIdentifier, QString name, std::optional<QString> mimeType,
                       Attachment::DisplayStyle displayStyle, Attachment::DisplaySize displaySize,
                       bool canDisplayFullSize, std::optional<QString> originalFilename, quint64 fileSize);

        [[nodiscard]] QString identifier() const { return m_identifier; }
        void setIdentifier(const QString &identifier) { m_identifier = identifier; }
        [[nodiscard]] QString blobIdentifier() const { return m_blobIdentifier; }
        void setBlobIdentifier(const QString &blobIdentifier) { m_blobIdentifier = blobIdentifier; }
        [[nodiscard]] QString name() const { return m_name; }
        void setName(const QString &name) { m_name = name; }
        [[nodiscard]] std::optional<QString> mimeType() const { return m_mimeType; }
        void setMimeType(const std::optional<QString> &mimeType) { m_mimeType = mimeType; }
        [[nodiscard]] Attachment::DisplayStyle displayStyle() const { return m_displayStyle; }
        void setDisplayStyle(Attachment::DisplayStyle displayStyle) { m_displayStyle = displayStyle; }
        [[nodiscard]] Attachment::DisplaySize displaySize() const { return m_displaySize; }
        void setDisplaySize(Attachment::DisplaySize displaySize) { m_displaySize = displaySize; }
        [[nodiscard]] bool canDisplayFullSize() const { return m_canDisplayFullSize; }
        void setCanDisplayFullSize(bool canDisplayFullSize) { m_canDisplayFullSize = canDisplayFullSize; }
        [[nodiscard]] std::optional<QString> originalFilename() const { return m_originalFilename; }
        void setOriginalFilename(const std::optional<QString> &originalFilename) { m_originalFilename = originalFilename; }
        [[nodiscard]] quint64 fileSize() const { return m_fileSize; }
        void setFileSize(quint64 fileSize) { m_fileSize = fileSize; }

        /// The text after the last "." of the original file name's last path
        /// component; "" without an original file name or an extension.
        [[nodiscard]] QString fileExtension() const;

        /// The keyed coded form: "identifier", "blobIdentifier", "name",
        /// "mimeType" (when present), "displayStyle", "displaySize",
        /// "canDisplayFullSize", "originalFilename" (when present), "fileSize".
        [[nodiscard]] QVariantMap encoded() const;
        /// Reads the coded form back; throws DecodingError for a missing
        /// required key, a value of the wrong kind, or a raw value that names
        /// no display style or size.
        [[nodiscard]] static AttachmentInfo decoded(const QVariantMap &container);

        friend bool operator==(const AttachmentInfo &, const AttachmentInfo &) = default;

    private:
        QString m_identifier;
        QString m_blobIdentifier;
        QString m_name;
        std::optional<QString> m_mimeType;
        Attachment::DisplayStyle m_displayStyle;
        Attachment::DisplaySize m_displaySize;
        bool m_canDisplayFullSize;
        std::optional<QString> m_originalFilename;
        quint64 m_fileSize;
    };

    /// One table cell. All cells of a table share `identifier`, the cells of
    /// a row `rowIdentifier`, the cells of a column `columnIdentifier`.
    struct TableInfo {
        QString identifier;
        QString cellIdentifier;
        QString rowIdentifier;
        QString columnIdentifier;
        TableTextAlignment cellAlignment = TableTextAlignment::left;
        friend bool operator==(const TableInfo &, const TableInfo &) = default;
    };

    struct TagPayload {
        QString name;
        /// The text form of the tag's value, when it has one.
        std::optional<QString> valueString;
        QString identifier;
    };
    struct ReminderPayload {
        CalendarManagerReminder info;
        /// The identifier of the tag that holds the reminder.
        QString identifier;
    };
    struct PersonPayload {
        QString alias;
        QString identifier;
        std::optional<QString> contactIdentifier;
    };

    static InlineMetadata paragraphIdentifier(const QString &identifier);
    static InlineMetadata paragraphPriority(float priority);
    static InlineMetadata selection(SelectionStatus status);
    static InlineMetadata listMarker(ListMarker type);
    static InlineMetadata tag(const QString &name, const std::optional<QString> &valueString, const QString &identifier);
    static InlineMetadata reminder(const CalendarManagerReminder &info, const QString &identifier);
    static InlineMetadata person(const QString &alias, const QString &identifier,
                                 const std::optional<QString> &contactIdentifier);
    static InlineMetadata attachment(const AttachmentInfo &info);
    static InlineMetadata horizontalRule(const QString &identifier);
    static InlineMetadata table(const TableInfo &info);
    static InlineMetadata link(const QString &urlString);
    static InlineMetadata searchMatch(SearchMatchStyle style);
    static InlineMetadata insertionPointPlaceholder();
    static InlineMetadata removedInView();

    [[nodiscard]] Case metadataCase() const { return m_case; }

    // The payload of each case; none for metadata of another case.
    [[nodiscard]] std::optional<QString> paragraphIdentifierPayload() const;
    [[nodiscard]] std::optional<float> paragraphPriorityPayload() const;
    [[nodiscard]] std::optional<SelectionStatus> selectionPayload() const;
    [[nodiscard]] std::optional<ListMarker> listMarkerPayload() const;
    [[nodiscard]] std::optional<TagPayload> tagPayload() const;
    [[nodiscard]] std::optional<ReminderPayload> reminderPayload() const;
    [[nodiscard]] std::optional<PersonPayload> personPayload() const;
    [[nodiscard]] std::optional<AttachmentInfo> attachmentPayload() const;
    [[nodiscard]] std::optional<QString> horizontalRulePayload() const;
    [[nodiscard]] std::optional<TableInfo> tablePayload() const;
    [[nodiscard]] std::optional<QString> linkPayload() const;
    [[nodiscard]] std::optional<SearchMatchStyle> searchMatchPayload() const;

    [[nodiscard]] AttributeKey attributeKey() const;

    /// Whether both name the same thing: the same paragraph, tag, reminder
    /// (by its tag), person, attachment or table (any two cells of one table).
    /// Never true for other kinds, not even for equal horizontal rules or links.
    [[nodiscard]] bool hasSameIdentity(const InlineMetadata &other) const;
    /// Whether newly typed text may continue it.
    [[nodiscard]] bool isTypable() const;
    /// Whether it is an inline token (a tag, a person or an inline attachment).
    [[nodiscard]] bool isTokenized() const;

    /// The attribute that carries the metadata in note text.
    [[nodiscard]] orvex::StringAttribute stringAttributeValue() const;
    /// The metadata an attribute holds; none for an attribute that is not
    /// inline metadata or whose value is malformed (never a partial value).
    [[nodiscard]] static std::optional<InlineMetadata> withStringAttributeValue(const orvex::StringAttribute &attribute);

    /// Equal attribute forms.
    friend ONDRIX_NOTE_TEXT_EXPORT bool operator==(const InlineMetadata &a, const InlineMetadata &b);

private:
    using Payload = std::variant<std::monostate, QString, float, SelectionStatus, ListMarker, SearchMatchStyle,
                                 TagPayload, ReminderPayload, PersonPayload, AttachmentInfo, TableInfo>;
    InlineMetadata(Case metadataCase, Payload payload);

    template <typename T>
    [[nodiscard]] std::optional<T> payloadOf(Case metadataCase) const {
        if (m_case != metadataCase)
            return std::nullopt;
        return std::get<T>(m_payload);
    }

    Case m_case;
    Payload m_payload;
};

} // namespace ondrix

#pragma once
#include "OndrixExchangeExport.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <type_traits>
#include <variant>
#include "Models/Attachment.h"
#include "Models/SectionType.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "Platform/Dates/Date.h"
#include "Platform/Values/AttributedString.h"

namespace ondrix {

/// One request to open, create or change something, independent of where it
/// came from and of who carries it out. Plain values, copied on assignment.
class ONDRIX_EXCHANGE_EXPORT Automation {
public:
    /// Which object a request is about: by identifier or by title.
    class Target {
    public:
        enum class Kind { identifier, title, category, project, note, template_ };

        static Target identifier(const QString &identifier) { return {Kind::identifier, identifier}; }
        static Target title(const QString &title) { return {Kind::title, title}; }
        static Target category(const QString &title) { return {Kind::category, title}; }
        static Target project(const QString &title) { return {Kind::project, title}; }
        static Target note(const QString &title, const QString &inProject) { return {Kind::note, title, inProject}; }
        static Target templateNamed(const QString &name, const std::optional<QString> &input) {
            return {Kind::template_, name, input};
        }

        [[nodiscard]] Kind kind() const { return m_kind; }
        /// The identifier, title or template name.
        [[nodiscard]] const QString &text() const { return m_text; }
        /// The project title of a `note` target ("" for other kinds).
        [[nodiscard]] QString inProject() const { return m_kind == Kind::note ? m_second.value_or(QString()) : QString(); }
        /// The input text of a `template` target.
        [[nodiscard]] std::optional<QString> input() const {
            return m_kind == Kind::template_ ? m_second : std::nullopt;
        }

        friend bool operator==(const Target &, const Target &) = default;

    private:
        Target(Kind kind, const QString &text, const std::optional<QString> &second = std::nullopt)
            : m_kind(kind), m_text(text), m_second(second) {}
        Kind m_kind;
        QString m_text;
        std::optional<QString> m_second;
    };

    /// Content for a project: its changes in the order they were added.
    class DocumentUpdate {
    public:
        struct Title {
            QString title;
        };
        using Change = std::variant<Title>;

        [[nodiscard]] const QList<Change> &contentChanges() const { return m_contentChanges; }
        /// Appends; nothing is merged or replaced.
        void add(const Change &change) { m_contentChanges.append(change); }

    private:
        QList<Change> m_contentChanges;
    };

    /// Content for a note: its changes in the order they were added.
    class SectionUpdate {
    public:
        struct Text {
            QString text;
        };
        struct RichText {
            platform::AttributedString text;
        };
        struct Attachment {
            QByteArray data;
            QString filename;
            std::optional<ondrix::Attachment::DisplayStyle> displayStyle;
            std::optional<ondrix::Attachment::DisplaySize> displaySize;
        };
        struct Type {
            SectionType type;
        };
        struct Title {
            QString title;
        };
        /// A range of none clears the note's day; it differs from no change.
        struct DayRange {
            std::optional<orvex::DayRange> dayRange;
        };
        struct Event {
            QString title;
            std::optional<platform::Date> startDate;
        };
        struct Collapsed {
            bool value;
        };
        struct Completed {
            bool value;
        };
        struct Pinned {
            bool value;
        };
        struct Footnote {
            bool value;
        };
        /// The alternatives' order is the change kinds' documented order.
        using Change = std::variant<Text, RichText, Attachment, Type, Title, DayRange, Event, Collapsed, Completed,
                                    Pinned, Footnote>;

        [[nodiscard]] const QList<Change> &contentChanges() const { return m_contentChanges; }
        /// Appends; nothing is merged or replaced.
        void add(const Change &change) { m_contentChanges.append(change); }

    private:
        QList<Change> m_contentChanges;
    };

    /// One value reported back after a request was carried out.
    class Result {
    public:
        enum class Kind { note, notes, project, projects, category, categories, overview, noteTitle, dayRange, noteMarkdown };

        static Result note(const QString &identifier) { return Result(Kind::note, identifier); }
        static Result notes(const QStringList &identifiers) { return Result(Kind::notes, {}, identifiers); }
        static Result project(const QString &identifier) { return Result(Kind::project, identifier); }
        static Result projects(const QStringList &identifiers) { return Result(Kind::projects, {}, identifiers); }
        static Result category(const QString &identifier) { return Result(Kind::category, identifier); }
        static Result categories(const QStringList &identifiers) { return Result(Kind::categories, {}, identifiers); }
        static Result overview(const QString &identifier) { return Result(Kind::overview, identifier); }
        static Result noteTitle(const QString &title) { return Result(Kind::noteTitle, title); }
        static Result dayRange(const std::optional<orvex::DayRange> &range) {
            Result result(Kind::dayRange);
            result.m_dayRange = range;
            return result;
        }
        static Result noteMarkdown(const QString &markdown) { return Result(Kind::noteMarkdown, markdown); }

        [[nodiscard]] Kind kind() const { return m_kind; }
        /// The identifier, title or Markdown of the single-valued kinds.
        [[nodiscard]] const QString &text() const { return m_text; }
        /// The identifiers of `notes`, `projects` and `categories`.
        [[nodiscard]] const QStringList &identifiers() const { return m_identifiers; }
        [[nodiscard]] const std::optional<orvex::DayRange> &range() const { return m_dayRange; }

    private:
        explicit Result(Kind kind, const QString &text = {}, const QStringList &identifiers = {})
            : m_kind(kind), m_text(text), m_identifiers(identifiers) {}
        Kind m_kind;
        QString m_text;
        QStringList m_identifiers;
        std::optional<orvex::DayRange> m_dayRange;
    };

    struct OpenSearch {
        std::optional<QString> query;
    };
    struct OpenOverview {
        Target smartOverview;
    };
    struct OpenDocument {
        Target document;
    };
    struct OpenSection {
        Target section;
    };
    struct CreateCategory {
        std::optional<Target> category;
    };
    struct CreateDocument {
        std::optional<Target> document;
        DocumentUpdate content;
        bool select = true;
    };
    struct AppendToSection {
        Target section;
        SectionUpdate content;
        bool select = true;
    };
    struct ReplaceSection {
        Target section;
        SectionUpdate content;
        bool select = true;
    };
    struct CreateSection {
        Target document;
        SectionUpdate content;
        std::optional<Target> templateTarget;
        bool select = true;
    };
    struct OpenOnTheOndrixOverview {};
    struct OpenTodayOverview {};

    /// The alternatives' order is the cases' documented order.
    using Value = std::variant<OpenSearch, OpenOverview, OpenDocument, OpenSection, CreateCategory, CreateDocument,
                               AppendToSection, ReplaceSection, CreateSection, OpenOnTheOndrixOverview,
                               OpenTodayOverview>;

    /// Any case is an automation, hence implicit.
    template <class Case>
        requires std::is_constructible_v<Value, Case>
    Automation(Case value) : m_value(std::move(value)) {}
    [[nodiscard]] const Value &value() const { return m_value; }

private:
    Value m_value;
};

/// An automation with the callback URLs of its request, as written (URL texts,
/// so that letter case and encoding reach the caller unchanged). Carries no
/// sender: whoever opens a callback decides alone whether it may.
struct ONDRIX_EXCHANGE_EXPORT AutomationRequest {
    Automation automation;
    std::optional<QString> successCallback;
    std::optional<QString> failureCallback;
};

} // namespace ondrix

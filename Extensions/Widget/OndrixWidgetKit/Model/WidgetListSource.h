#pragma once
#include "OndrixWidgetKitExport.h"
#include <QString>
#include <optional>

namespace ondrix {

/// What a widget list is about: one note, one project, or the upcoming notes.
class ONDRIX_WIDGET_KIT_EXPORT WidgetListSource {
public:
    enum class Case { note, project, upcoming };

    /// `upcoming`.
    WidgetListSource() = default;
    static WidgetListSource note(const QString &sectionIdentifier) { return {Case::note, sectionIdentifier}; }
    static WidgetListSource project(const QString &documentIdentifier) { return {Case::project, documentIdentifier}; }
    static WidgetListSource upcoming() { return {}; }

    [[nodiscard]] Case sourceCase() const { return m_case; }
    /// The note's or project's identifier; empty for `upcoming`.
    [[nodiscard]] const QString &identifier() const { return m_identifier; }

    /// The name of the list file in the "Widgets" folder: "Upcoming.json",
    /// "Note_<identifier>.json" or "Project_<identifier>.json", the identifier
    /// kept as it is (spaces and letter case included).
    ///
    /// Identifiers come from synced data, so one that cannot stand as a
    /// single folder entry (empty, ".", "..", or holding "/" or NUL) gives no
    /// name at all instead of a path that leaves the folder: readers treat
    /// the file as missing and writers refuse.
    [[nodiscard]] std::optional<QString> fileName() const;

    friend bool operator==(const WidgetListSource &, const WidgetListSource &) = default;

private:
    WidgetListSource(Case c, QString identifier) : m_case(c), m_identifier(std::move(identifier)) {}
    Case m_case = Case::upcoming;
    QString m_identifier;
};

} // namespace ondrix

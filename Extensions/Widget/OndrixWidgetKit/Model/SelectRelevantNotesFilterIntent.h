#pragma once
#include "OndrixWidgetKitExport.h"
#include <QVariantMap>
#include <optional>
#include <type_traits>
#include "OndrixWidgetKit/Model/RelevantNotesFilter.h"

namespace ondrix {

/// The widget's configuration: which notes the user chose to see. The
/// filter is a `RelevantNotesFilter` raw value as the configuration stored
/// it, so it may hold a value outside the enumeration.
class ONDRIX_WIDGET_KIT_EXPORT SelectRelevantNotesFilterIntent {
public:
    SelectRelevantNotesFilterIntent() = default;
    /// The intent with the parameters by name ("filter" an integer); missing
    /// or unreadable parameters keep their default of 0.
    [[nodiscard]] static SelectRelevantNotesFilterIntent withParameters(const QVariantMap &parameters);

    [[nodiscard]] int filter() const { return m_filter; }
    void setFilter(int filter) { m_filter = filter; }

private:
    int m_filter = 0;
};

/// The outcome codes of handling the intent, raw values 0 to 6.
enum class SelectRelevantNotesFilterIntentResponseCode {
    unspecified = 0,
    ready = 1,
    continueInApp = 2,
    inProgress = 3,
    success = 4,
    failure = 5,
    failureRequiringAppLaunch = 6,
};
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT int rawValue(SelectRelevantNotesFilterIntentResponseCode code);
/// 0 to 6; none for any other value.
[[nodiscard]] ONDRIX_WIDGET_KIT_EXPORT std::optional<SelectRelevantNotesFilterIntentResponseCode>
ONDRIX_WIDGET_KIT_EXPORT fromRawValue(std::type_identity<SelectRelevantNotesFilterIntentResponseCode>, int rawValue);

/// The answer to handling the intent. The widget never makes one; the
/// configuration editor of the host does.
class ONDRIX_WIDGET_KIT_EXPORT SelectRelevantNotesFilterIntentResponse {
public:
    /// Code `unspecified`.
    SelectRelevantNotesFilterIntentResponse() = default;
    explicit SelectRelevantNotesFilterIntentResponse(SelectRelevantNotesFilterIntentResponseCode code) : m_code(code) {}
    [[nodiscard]] SelectRelevantNotesFilterIntentResponseCode code() const { return m_code; }

private:
    SelectRelevantNotesFilterIntentResponseCode m_code = SelectRelevantNotesFilterIntentResponseCode::unspecified;
};

/// How the editor resolved the filter parameter.
class ONDRIX_WIDGET_KIT_EXPORT RelevantNotesFilterResolutionResult {
public:
    enum class Kind { success, confirmationRequired };
    [[nodiscard]] static RelevantNotesFilterResolutionResult success(RelevantNotesFilter resolved) {
        return {Kind::success, resolved};
    }
    [[nodiscard]] static RelevantNotesFilterResolutionResult confirmationRequired(RelevantNotesFilter toConfirm) {
        return {Kind::confirmationRequired, toConfirm};
    }
    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] int value() const { return rawValue(m_filter); }

private:
    RelevantNotesFilterResolutionResult(Kind kind, RelevantNotesFilter filter) : m_kind(kind), m_filter(filter) {}
    Kind m_kind;
    RelevantNotesFilter m_filter;
};

} // namespace ondrix

#pragma once
#include "OndrixExchangeExport.h"
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <variant>
#include "Automation/Automation.h"

namespace ondrix {

/// Turns an automation URL (x-callback-url kind) into a request, or into the
/// caller's error callback carrying the reason. Reads only the URL text and
/// the defaults given; looks nothing up and changes nothing.
class ONDRIX_EXCHANGE_EXPORT AutomationURLParser {
public:
    enum class QueryName {
        identifier, title, categoryTitle, projectTitle, templateTitle, templateInput, date, startDate, endDate,
        eventTitle, text, attachment, displayStyle, displaySize, filename, onTheOndrix, collapsed, completed,
        pinned, footnote, select, query, reason, successCallback, errorCallback,
    };

    /// A default value: text, Boolean, date or day range. An entry of a type
    /// its key does not accept counts as absent.
    using DefaultValue = std::variant<QString, bool, platform::Date, orvex::DayRange>;
    using DefaultValues = std::map<QueryName, DefaultValue>;

    struct Success {
        AutomationRequest request;
    };
    struct Failure {
        /// The caller's error callback with "reason" as its only query item.
        std::optional<QString> errorCallbackURL;
        /// The message that became the reason.
        QString reason;
    };
    using ParseResult = std::variant<Success, Failure>;

    /// URLs longer than this (in UTF-16 units) fail as invalid before they are
    /// split, so that a caller cannot make the parser hold or decode an
    /// arbitrarily large text.
    static constexpr qsizetype defaultMaximumURLLength = 64 * 1024 * 1024;

    AutomationURLParser() = default;
    virtual ~AutomationURLParser() = default;

    /// Never fails otherwise: every problem becomes a `Failure`.
    [[nodiscard]] virtual ParseResult parse(const QString &url, const std::optional<DefaultValues> &defaultValues) const;

    [[nodiscard]] qsizetype maximumURLLength() const { return m_maximumURLLength; }
    void setMaximumURLLength(qsizetype maximumURLLength) { m_maximumURLLength = maximumURLLength; }

    /// "ondrix", "ondrixdev", "ondrix-notes".
    static const QStringList &ondrixURLSchemes();

private:
    qsizetype m_maximumURLLength = defaultMaximumURLLength;
};

[[nodiscard]] ONDRIX_EXCHANGE_EXPORT QString rawValue(AutomationURLParser::QueryName name);
/// Exact raw values only.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT std::optional<AutomationURLParser::QueryName> fromRawValue(std::type_identity<AutomationURLParser::QueryName>,
                                                                         const QString &rawValue);

} // namespace ondrix

#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include "OrvexFoundation/Logging/SourceLocation.h"

namespace orvex {

/// The process's logger. Each entry has a level, an optional channel, the
/// caller's file, function and line, and a message that is built only when its
/// level is on: pass a callable (`[&] { return expensiveText(); }`) or use the
/// ORVEX_LOG_… macros, which wrap their argument in one.
///
/// Entries go to standard error and, when a log file is set, are appended to
/// it. The level starts at `info` unless the environment variable
/// ONDRIX_LOG_LEVEL names another ("trace", "verbose", "info", "warning",
/// "error"). Every member is safe to call from any thread.
class ORVEX_FOUNDATION_EXPORT Logger {
public:
    enum class Level { trace, verbose, info, warning, error };

    /// A named stream of entries, e.g. `Logger::Channel("uiDatabase")`.
    class Channel {
    public:
        explicit Channel(QString name) : m_name(std::move(name)) {}
        [[nodiscard]] const QString &name() const { return m_name; }
        friend bool operator==(const Channel &, const Channel &) = default;

    private:
        QString m_name;
    };

    Logger();
    ~Logger();
    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

    [[nodiscard]] Level level() const { return static_cast<Level>(m_level.load(std::memory_order_relaxed)); }
    void setLevel(Level level) { m_level.store(static_cast<int>(level), std::memory_order_relaxed); }
    [[nodiscard]] bool isLogging(Level level) const {
        return static_cast<int>(level) >= m_level.load(std::memory_order_relaxed);
    }

    /// Also appends every entry to the file at `path` (created when missing);
    /// none stops. Returns false, and keeps no file, when it cannot be opened.
    bool setLogFilePath(const std::optional<QString> &path);
    [[nodiscard]] std::optional<QString> logFilePath() const;

    template <typename Message>
    void error(Message &&message, const std::optional<Channel> &to = std::nullopt,
               SourceLocation location = SourceLocation::current()) {
        log(Level::error, std::forward<Message>(message), to, location);
    }
    template <typename Message>
    void warning(Message &&message, const std::optional<Channel> &to = std::nullopt,
                 SourceLocation location = SourceLocation::current()) {
        log(Level::warning, std::forward<Message>(message), to, location);
    }
    template <typename Message>
    void info(Message &&message, const std::optional<Channel> &to = std::nullopt,
              SourceLocation location = SourceLocation::current()) {
        log(Level::info, std::forward<Message>(message), to, location);
    }
    template <typename Message>
    void verbose(Message &&message, const std::optional<Channel> &to = std::nullopt,
                 SourceLocation location = SourceLocation::current()) {
        log(Level::verbose, std::forward<Message>(message), to, location);
    }
    template <typename Message>
    void trace(Message &&message, const std::optional<Channel> &to = std::nullopt,
               SourceLocation location = SourceLocation::current()) {
        log(Level::trace, std::forward<Message>(message), to, location);
    }

    template <typename Message>
    void log(Level level, Message &&message, const std::optional<Channel> &to, SourceLocation location) {
        if (!isLogging(level))
            return;
        write(level, messageText(std::forward<Message>(message)), to, location);
    }

    /// The longest message an entry carries, in UTF-16 units: a longer one
    /// is cut there and says how much was left out. A message that takes in
    /// a note's text or a whole store change must not make a line of tens
    /// of megabytes (nor hold the log's lock while it is written).
    static constexpr qsizetype maximumMessageLength = 8'192;

    /// Writes one entry whatever the level; `log` and the level functions
    /// check the level first.
    void write(Level level, const QString &message, const std::optional<Channel> &to, SourceLocation location);

    [[nodiscard]] static QString name(Level level);
    /// The level a name stands for, case-insensitively; none for any other text.
    [[nodiscard]] static std::optional<Level> levelNamed(const QString &name);

private:
    template <typename Message>
    static QString messageText(Message &&message) {
        if constexpr (std::is_invocable_v<Message>)
            return messageText(std::invoke(std::forward<Message>(message)));
        else if constexpr (std::is_convertible_v<Message, std::string_view>)
            return QString::fromUtf8(std::string_view(message));
        else
            return QString(std::forward<Message>(message));
    }

    class Private;
    std::atomic<int> m_level;
    std::unique_ptr<Private> d;
};

/// The shared logger.
ORVEX_FOUNDATION_EXPORT Logger &Log();

} // namespace orvex

// Lazy logging in one expression: the argument is evaluated only when the
// level is on, so `ORVEX_LOG_TRACE("state: " + describe(state))` costs a
// level check when tracing is off.
#define ORVEX_LOG_AT(level, channel, ...) \
    ::orvex::Log().log((level), [&]() -> QString { return QString(__VA_ARGS__); }, (channel), \
                       ::orvex::SourceLocation::current())
#define ORVEX_LOG_ERROR(...) ORVEX_LOG_AT(::orvex::Logger::Level::error, std::nullopt, __VA_ARGS__)
#define ORVEX_LOG_WARNING(...) ORVEX_LOG_AT(::orvex::Logger::Level::warning, std::nullopt, __VA_ARGS__)
#define ORVEX_LOG_INFO(...) ORVEX_LOG_AT(::orvex::Logger::Level::info, std::nullopt, __VA_ARGS__)
#define ORVEX_LOG_VERBOSE(...) ORVEX_LOG_AT(::orvex::Logger::Level::verbose, std::nullopt, __VA_ARGS__)
#define ORVEX_LOG_TRACE(...) ORVEX_LOG_AT(::orvex::Logger::Level::trace, std::nullopt, __VA_ARGS__)

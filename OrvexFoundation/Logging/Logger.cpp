/*
 * Turns messages into single entries and writes them to standard error and an optional file.
 * `write` bounds the message, indents its further lines, adds time, level, channel and source
 * place, and only then takes the mutex for output. That mutex also guards changes of the file,
 * while the level is an atomic outside it. The first call of `Log` builds the shared logger, whose
 * constructor reads the starting level from the environment.
 */
#include "OrvexFoundation/Logging/Logger.h"

#include <QDateTime>
#include <QFile>
#include <cstdio>
#include <mutex>

namespace orvex {

class Logger::Private {
public:
    std::mutex mutex;          // one entry at a time, and the file with it
    std::unique_ptr<QFile> file;
};

namespace {

constexpr Logger::Level defaultLevel = Logger::Level::info;

void writeToStandardError(const QByteArray &line) {
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

QString fileName(const char *path) {
    const QString text = QString::fromUtf8(path);
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? text : text.mid(slash + 1);
}

// A message may carry text from outside (titles, file names). Continuation
// lines are indented so that no message can forge an entry of its own.
QString indentedContinuationLines(QString message) {
    // CR LF must go first, or it would turn into two line breaks and leave a blank line in the
    // entry.
    message.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    message.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    message.replace(QLatin1Char('\n'), QLatin1String("\n    "));
    return message;
}

QString boundedMessage(const QString &message) {
    if (message.size() <= Logger::maximumMessageLength)
        return message;
    // A message of 10,000 units keeps 8,192 and reports 1,808 left out. If unit 8,191 (counting
    // from 0) is a high surrogate, it keeps 8,191 and reports 1,809. The note comes on top of the
    // limit.
    qsizetype kept = Logger::maximumMessageLength;
    if (message.at(kept - 1).isHighSurrogate())   // never half a character
        --kept;
    return message.left(kept) + QStringLiteral("… (%1 more characters left out)").arg(message.size() - kept);
}

} // namespace

Logger::Logger() : m_level(static_cast<int>(defaultLevel)), d(std::make_unique<Private>()) {
    const QString requested = qEnvironmentVariable("ONDRIX_LOG_LEVEL");
    if (requested.isEmpty())
        return;
    // An unknown name leaves the default level in force. The complaint goes straight to standard
    // error, because `Log` may be constructing this object and calling it here would re-enter its
    // static's initialisation.
    if (const auto level = levelNamed(requested.trimmed()))
        setLevel(*level);
    else
        writeToStandardError(QStringLiteral("Unknown log level '%1' in ONDRIX_LOG_LEVEL; logging at %2.\n")
                                 .arg(requested, name(defaultLevel))
                                 .toUtf8());
}

// Defined here because unique_ptr needs the complete `Private` to delete it.
Logger::~Logger() = default;

// The new file is opened before the swap, so a path that fails leaves the current file in use. No
// path means `file` stays null, which ends logging to a file.
bool Logger::setLogFilePath(const std::optional<QString> &path) {
    std::unique_ptr<QFile> file;
    if (path) {
        file = std::make_unique<QFile>(*path);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
    }
    const std::lock_guard lock(d->mutex);
    // The old file closes under the lock, so no entry is half written to it.
    d->file = std::move(file);
    return true;
}

std::optional<QString> Logger::logFilePath() const {
    const std::lock_guard lock(d->mutex);
    if (!d->file)
        return std::nullopt;
    return d->file->fileName();
}

void Logger::write(Level level, const QString &message, const std::optional<Channel> &to, SourceLocation location) {
    QString entry = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    entry += QLatin1Char(' ');
    entry += name(level).toUpper();
    if (to) {
        entry += QLatin1String(" [");
        entry += to->name();
        entry += QLatin1Char(']');
    }
    entry += QLatin1Char(' ');
    // Bounded first, so the limit counts the caller's text and not the added indentation. The
    // message is appended rather than passed through `arg`, so a "%1" in it stays as it is.
    entry += indentedContinuationLines(boundedMessage(message));
    entry += QStringLiteral(" (%1:%2 %3)\n").arg(fileName(location.file)).arg(location.line).arg(QString::fromUtf8(location.function));
    const QByteArray line = entry.toUtf8();

    // One lock spans both outputs, so entries have the same order in each.
    const std::lock_guard lock(d->mutex);
    writeToStandardError(line);
    if (d->file) {
        d->file->write(line);
        // Hands Qt's buffer to the system, so the entry outlives a crash of the process.
        d->file->flush();
    }
}

QString Logger::name(Level level) {
    switch (level) {
    case Level::trace: return QStringLiteral("trace");
    case Level::verbose: return QStringLiteral("verbose");
    case Level::info: return QStringLiteral("info");
    case Level::warning: return QStringLiteral("warning");
    case Level::error: return QStringLiteral("error");
    }
    return {};
}

std::optional<Logger::Level> Logger::levelNamed(const QString &text) {
    // A new level must be added to this list too, or its name will not be recognised.
    for (const Level level : {Level::trace, Level::verbose, Level::info, Level::warning, Level::error}) {
        if (text.compare(name(level), Qt::CaseInsensitive) == 0)
            return level;
    }
    return std::nullopt;
}

Logger &Log() {
    // Never destroyed: destructors of other statics may still log at exit.
    static Logger *const logger = new Logger;
    return *logger;
}

} // namespace orvex

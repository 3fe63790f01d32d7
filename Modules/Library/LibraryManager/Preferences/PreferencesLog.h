#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <type_traits>
#include <utility>
#include "LibraryManager/Preferences/PreferenceKey.h"

namespace ondrix {

/// A small diagnostic log kept in the user defaults instead of a file: an
/// array of lines ("<date>\t<message>", oldest first) under one preference
/// key, which another process can read too when the key is shared. It is off
/// until a caller switches it on. Components append a line when something
/// reaches them while they are suspended.
///
/// The settings are plain values, and an append reads, extends and writes
/// the whole array in separate steps: append from one thread at a time.
class ONDRIX_LIBRARY_EXPORT PreferencesLog {
public:
    PreferencesLog() = delete;

    /// Lines are recorded only when true; false at first.
    [[nodiscard]] static bool isActive();
    static void setIsActive(bool isActive);
    /// Each recorded line also goes to the logger at verbose level; true at first.
    [[nodiscard]] static bool isVerbose();
    static void setIsVerbose(bool isVerbose);
    /// The defaults are synchronised after each recorded line; true at first.
    [[nodiscard]] static bool synchronizeAfterAppend();
    static void setSynchronizeAfterAppend(bool synchronize);
    /// Where the lines are kept: "Log-" and a new UUID, not shared, made once
    /// per process at the first use (so each launch starts a log of its own).
    [[nodiscard]] static PreferenceKey preferenceKey();
    static void setPreferenceKey(const PreferenceKey &key);

    /// Records a line; `message` (a text, or a callable that makes one) is
    /// evaluated only when the log is active.
    template <typename Message>
    static void append(Message &&message) {
        if (!isActive())
            return;
        if constexpr (std::is_invocable_v<Message>)
            appendLine(QString(std::invoke(std::forward<Message>(message))));
        else
            appendLine(QString(std::forward<Message>(message)));
    }

    /// The recorded lines; none when the key holds no array of texts.
    [[nodiscard]] static QStringList retrieve();
    /// Removes the key from its domain.
    static void clear();

private:
    static void appendLine(const QString &message);
};

/// The same log under a second name.
class ONDRIX_LIBRARY_EXPORT LifeCycleLog : public PreferencesLog {};

} // namespace ondrix

#pragma once
#include "OndrixPlatformExport.h"
#include <QFlags>
#include <QString>
#include <functional>
#include <memory>
#include "Platform/Core/Range.h"

namespace platform {

class AttributedString;
class MutableAttributedString;

enum class AttributedStringEditAction : uint {
    /// Attributes changed (characters may have too).
    attributes = 1u << 0,
    /// Characters were replaced, inserted or deleted.
    characters = 1u << 1,
};
Q_DECLARE_FLAGS(AttributedStringEditActions, AttributedStringEditAction)
Q_DECLARE_OPERATORS_FOR_FLAGS(AttributedStringEditActions)

/// What one edit of a mutable attributed string changed: enough to bring a
/// copy of it up to date without comparing the texts.
struct ONDRIX_PLATFORM_EXPORT AttributedStringEdit {
    AttributedStringEditActions actions;
    /// The edited characters, in the text after the edit.
    Range range;
    /// The text's length after the edit less its length before.
    qsizetype changeInLength = 0;
    /// For an edit that set or removed one attribute alone: its name (an
    /// observer that never shows it has nothing to bring up to date); empty
    /// for any other edit.
    QString attribute;
};

/// Tells an observer of every edit of one mutable attributed string (the
/// text storage a view shows), after the edit, for as long as it lives:
/// each change of its text or attributes, and each replacement of the whole
/// string (assigning to it, moving out of it). Changes that leave the string
/// as it was are not told. Copies of the string are not observed. Keeps the
/// string alive, so it never outlives what it observes.
///
/// Edits are told on the thread that makes them; a string shown in a view
/// is edited on the main thread only.
class ONDRIX_PLATFORM_EXPORT AttributedStringEditObservation {
public:
    using Observer = std::function<void(const AttributedStringEdit &edit)>;

    AttributedStringEditObservation(std::shared_ptr<MutableAttributedString> string, Observer observer);
    ~AttributedStringEditObservation();
    AttributedStringEditObservation(const AttributedStringEditObservation &) = delete;
    AttributedStringEditObservation &operator=(const AttributedStringEditObservation &) = delete;

    [[nodiscard]] const std::shared_ptr<MutableAttributedString> &string() const { return m_string; }

    /// Tells the observers of the string at `string`, if any (the string's
    /// own editing calls it; cheap while nothing is observed).
    static void announce(const AttributedString *string, AttributedStringEditActions actions, Range range,
                         qsizetype changeInLength, const QString &attribute = QString());

private:
    std::shared_ptr<MutableAttributedString> m_string;
    int m_token = 0;
};

} // namespace platform

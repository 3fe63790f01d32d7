#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QSet>
#include <memory>
#include <optional>
#include "Models/CalendarManagerReminder.h"
#include "Models/Section.h"
#include "TextTransformation/Transformers/TransformPreferences.h"

namespace ondrix {

/// The state one conversion pass of note text carries from transformer to
/// transformer: what the edit that started it was like, what the
/// transformers found, and the note being rebuilt. One instance is shared by
/// every transformer of a pass (a transformer that changes it changes it for
/// all that follow); the code that starts the pass sets the flags and reads
/// the results afterwards. The preference values the transformers use come
/// from the context too.
class ONDRIX_NOTE_TEXT_EXPORT TransformContext {
public:
    struct BehaviorFlags {
        /// The edit added a newline.
        bool newlineWasAdded = false;
        /// The edit deleted text: no typed markup is converted.
        bool textWasDeleted = false;
        /// Inline-style attributes missing from the text are to be repaired.
        bool repairMissingInlineStyleAttributes = false;
        /// Typed markup is to be recognised at all.
        bool parseMarkdown = true;
        /// Reminders recognised in typed markup are to be scheduled.
        bool scheduleMarkdownReminders = true;
        /// The editor text as changed during the pass is kept.
        bool preserveViewMutation = false;
        friend bool operator==(const BehaviorFlags &, const BehaviorFlags &) = default;
    };

    struct Results {
        QList<CalendarManagerReminder> parsedMarkdownReminders;
        bool paragraphChildrenWereAlteredByMarkdown = false;
        /// The paragraphs the last read-back took from the view with
        /// selection marks in them (paragraphs taken over lose theirs).
        QSet<QString> selectionMarkedParagraphs;
    };

    TransformContext() = default;

    /// A copy: changing it changes nothing until it is written back.
    [[nodiscard]] BehaviorFlags behaviorFlags() const { return m_behaviorFlags; }
    void setBehaviorFlags(const BehaviorFlags &behaviorFlags) { m_behaviorFlags = behaviorFlags; }
    /// The flags in place, for a transformer that changes one for the rest of the pass.
    [[nodiscard]] BehaviorFlags &mutableBehaviorFlags() { return m_behaviorFlags; }

    [[nodiscard]] const Results &results() const { return m_results; }
    [[nodiscard]] Results &mutableResults() { return m_results; }
    void setResults(const Results &results) { m_results = results; }

    [[nodiscard]] const std::optional<Section> &existingSection() const { return m_existingSection; }
    void setExistingSection(const std::optional<Section> &existingSection) { m_existingSection = existingSection; }

    /// The preferences given to this context, else the standard provider;
    /// none when neither exists (nothing is read or remembered then).
    [[nodiscard]] std::shared_ptr<TransformPreferences> preferences() const {
        return m_preferences ? m_preferences : TransformPreferences::standard();
    }
    void setPreferences(std::shared_ptr<TransformPreferences> preferences) { m_preferences = std::move(preferences); }

private:
    BehaviorFlags m_behaviorFlags;
    std::shared_ptr<TransformPreferences> m_preferences;
    Results m_results;
    std::optional<Section> m_existingSection;
};

} // namespace ondrix

#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include "Platform/Core/Range.h"

namespace platform {
class AttributedString;
class AttributedStringEditObservation;
class MutableAttributedString;
} // namespace platform

namespace ondrix {

/// Which paragraphs of the editor's text the user changed since the note
/// was last taken from it, by paragraph identifier, so that only those are
/// read back. Used with the editor's text on the main thread.
class ONDRIX_NOTE_TEXT_EXPORT EditedTextStorage {
public:
    struct Edit {
        QString paragraphIdentifier;
        friend bool operator==(const Edit &, const Edit &) = default;
        friend size_t qHash(const Edit &edit, size_t seed = 0) noexcept { return qHash(edit.paragraphIdentifier, seed); }
    };

    explicit EditedTextStorage(std::shared_ptr<platform::MutableAttributedString> textStorage);
    ~EditedTextStorage();
    EditedTextStorage(const EditedTextStorage &) = delete;
    EditedTextStorage &operator=(const EditedTextStorage &) = delete;

    [[nodiscard]] const std::shared_ptr<platform::MutableAttributedString> &textStorage() const { return m_textStorage; }
    /// Every edit recorded, repeats included.
    [[nodiscard]] const QList<Edit> &edits() const { return m_edits; }
    [[nodiscard]] QSet<QString> editedParagraphIdentifiers() const;

    void add(const QList<Edit> &edits);
    /// Records every paragraph the range touches (clamped to the text).
    void addParagraphEdits(platform::Range forParagraphsIn);
    void addParagraphEdits(const QList<QString> &forParagraphIdentifiers);
    void clearEdits();
    /// The text of the edited paragraphs, in text order.
    [[nodiscard]] platform::AttributedString editedParagraphsText() const;

    /// The characters of the text changed in any way (characters or
    /// attributes) since `markTextAsShown`, in the text as it is now: outside
    /// them the text is as it was then. None when nothing changed; the whole
    /// text before the first mark.
    [[nodiscard]] std::optional<platform::Range> changedSinceShown() const { return m_changedSinceShown; }
    /// The text shows the note exactly now.
    void markTextAsShown() { m_changedSinceShown.reset(); }

private:
    void noteChange(platform::Range range, qsizetype changeInLength);

    std::shared_ptr<platform::MutableAttributedString> m_textStorage;
    QList<Edit> m_edits;
    std::unique_ptr<platform::AttributedStringEditObservation> m_observation;
    std::optional<platform::Range> m_changedSinceShown;
};

} // namespace ondrix

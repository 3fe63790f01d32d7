#pragma once
#include "OndrixNoteTextExport.h"
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include "Platform/Core/Range.h"

namespace ondrix {

class SectionTextViewEditor;
class TransformContext;

/// What the editor asks of the section controller that owns its note: the
/// refresh state and the refreshes themselves. The controller holds the
/// editor and the editor this interface, so neither folder needs the other.
class ONDRIX_NOTE_TEXT_EXPORT SectionTextViewEditorController {
public:
    virtual ~SectionTextViewEditorController() = default;

    /// The controller keeps the editor weakly; the editor owns the link.
    virtual void setSectionTextViewEditor(std::weak_ptr<SectionTextViewEditor> editor) = 0;

    [[nodiscard]] virtual bool refreshingTextView() const = 0;
    [[nodiscard]] virtual bool populatingTextView() const = 0;
    [[nodiscard]] virtual bool refreshesAreDisabled() const = 0;
    /// Whether the view shows the note yet; highlights wait for it.
    [[nodiscard]] virtual bool textViewIsPopulated() const = 0;
    virtual void disableRefreshes(const std::function<void()> &whileExecuting) = 0;

    virtual void refreshTextView(const std::shared_ptr<TransformContext> &with) = 0;
    [[nodiscard]] virtual bool willTextChangeOnRefresh(platform::Range in) = 0;
    /// Stamps the note as edited now.
    virtual void updateEditedDate() = 0;
    virtual void removeInsertionPointPlaceholderFromViewSection(const QSet<QString> &inParagraphsWithIdentifiers) = 0;

protected:
    SectionTextViewEditorController() = default;
    SectionTextViewEditorController(const SectionTextViewEditorController &) = default;
    SectionTextViewEditorController &operator=(const SectionTextViewEditorController &) = default;
};

} // namespace ondrix

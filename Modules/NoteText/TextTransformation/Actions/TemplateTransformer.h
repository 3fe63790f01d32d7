#pragma once
#include "OndrixNoteTextExport.h"
#include <memory>
#include "TextTransformation/Actions/TemplateActionTransformer.h"

namespace ondrix {

class Section;
class SectionStyleSheet;
class TransformContext;

/// Fills a note template: a copy with fresh identifiers, of the asked type,
/// optionally dated today, whose template actions ("event-title",
/// "clipboard", "shared-content" …) and text commands are replaced by what
/// the providers answer, in the body and the title alike. Needs no screen:
/// the note goes through the section transformer with the generic style
/// sheet unless another is given.
///
/// Each provider starts as a function that answers nothing, so untouched
/// providers remove their actions; an empty (absent) provider leaves its
/// actions in the note as typed. The date, time and now formats that text
/// commands may remember are the same after a call as before it, even when
/// the call fails.
class ONDRIX_NOTE_TEXT_EXPORT TemplateTransformer {
public:
    explicit TemplateTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet = nullptr);
    virtual ~TemplateTransformer();

    [[nodiscard]] virtual const std::shared_ptr<TransformContext> &transformContext() const { return m_transformContext; }
    virtual void setTransformContext(std::shared_ptr<TransformContext> context) { m_transformContext = std::move(context); }
    [[nodiscard]] virtual const EventTransformer::Provider &eventProvider() const { return m_eventProvider; }
    virtual void setEventProvider(EventTransformer::Provider provider) { m_eventProvider = std::move(provider); }
    [[nodiscard]] virtual const ClipboardTransformer::Provider &clipboardProvider() const { return m_clipboardProvider; }
    virtual void setClipboardProvider(ClipboardTransformer::Provider provider) {
        m_clipboardProvider = std::move(provider);
    }
    [[nodiscard]] virtual const SharedContentTransformer::Provider &sharedContentProvider() const {
        return m_sharedContentProvider;
    }
    virtual void setSharedContentProvider(SharedContentTransformer::Provider provider) {
        m_sharedContentProvider = std::move(provider);
    }
    [[nodiscard]] virtual const std::shared_ptr<SectionStyleSheet> &sectionStyleSheet() const {
        return m_sectionStyleSheet;
    }
    virtual void setSectionStyleSheet(std::shared_ptr<SectionStyleSheet> sheet) { m_sectionStyleSheet = std::move(sheet); }

    /// The new note; the template is not changed and nothing is stored.
    /// Reminders typed in the template are scheduled only with `scheduleReminders`.
    [[nodiscard]] virtual Section transform(const Section &templateSection, bool onTheOndrix, bool assignToToday,
                                            bool scheduleReminders);

private:
    std::shared_ptr<TransformContext> m_transformContext;
    EventTransformer::Provider m_eventProvider;
    ClipboardTransformer::Provider m_clipboardProvider;
    SharedContentTransformer::Provider m_sharedContentProvider;
    std::shared_ptr<SectionStyleSheet> m_sectionStyleSheet;
};

} // namespace ondrix

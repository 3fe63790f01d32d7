/*
 * Builds a new section from a template by sending its paragraphs twice through the view and back,
 * with action transformers slotted among the usual ones, and then running the same action
 * transformers over the title. The providers decide which transformers take part. A private
 * context carries flags and results for the run but shares the preferences of the member context,
 * and RememberedFormats puts the stored formats back when transform is left.
 */
#include "TextTransformation/Actions/TemplateTransformer.h"

#include "Models/Reidentifiable.h"
#include "Models/Section.h"
#include "OrvexFoundation/Dates/Day.h"
#include "OrvexFoundation/Dates/DayRange.h"
#include "Platform/Dates/Date.h"
#include "Platform/Dates/TimeZone.h"
#include "Platform/Values/AttributedString.h"
#include "TextTransformation/Actions/TextCommand.h"
#include "TextTransformation/Sections/SectionTransformer.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"
#include "TextTransformation/Transformers/ParagraphTransformer.h"
#include "TextTransformation/Transformers/TransformContext.h"

namespace ondrix {

namespace {

// Text commands remember the formats they were given in the shared
// preferences; filling a template must not change them, whatever happens
// on the way.
class RememberedFormats {
public:
    explicit RememberedFormats(std::shared_ptr<TransformPreferences> preferences)
        : m_preferences(std::move(preferences)) {
        // Values are saved in the order of keys(), which the destructor relies on to pair them
        // again. Without preferences nothing is saved and nothing restored.
        if (m_preferences)
            for (const QString *key : keys())
                m_values.append(m_preferences->value(*key));
    }
    RememberedFormats(const RememberedFormats &) = delete;
    RememberedFormats &operator=(const RememberedFormats &) = delete;
    ~RememberedFormats() {
        if (m_preferences)
            for (qsizetype index = 0; index < keys().size(); ++index)
                m_preferences->setValue(m_values.at(index), *keys().at(index)); // an invalid value removes the key
    }

private:
    static const QList<const QString *> &keys() {
        // The pointers stay valid because the key strings are function-local statics in
        // TextCommand.
        static const QList<const QString *> all{&TextCommand::defaultDateFormat(), &TextCommand::defaultTimeFormat(),
                                                &TextCommand::defaultNowFormat()};
        return all;
    }
    std::shared_ptr<TransformPreferences> m_preferences;
    QList<QVariant> m_values;
};

template <typename Transformer, typename Provider>
void addActionTransformer(ParagraphTransformer::AttributeTransformers &to,
                          const std::shared_ptr<SectionStyleSheet> &sheet, const Provider &provider,
                          void (Transformer::*setProvider)(Provider)) {
    // An empty provider gets no transformer at all, because one with removal switched on, as
    // below, would delete its actions.
    if (!provider)
        return;
    auto transformer = std::make_shared<Transformer>(sheet);
    (transformer.get()->*setProvider)(provider);
    transformer->setReplaceByEmptyStringIfNeeded(true);
    to.append(transformer);
}

} // namespace

TemplateTransformer::TemplateTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet)
    : m_transformContext(std::make_shared<TransformContext>()),
      m_eventProvider([](const TextAction &) { return std::optional<QString>(); }),
      m_clipboardProvider([](const TextAction &) { return std::optional<QString>(); }),
      m_sharedContentProvider([](const TextAction &) { return std::optional<platform::AttributedString>(); }),
      m_sectionStyleSheet(sectionStyleSheet ? std::move(sectionStyleSheet)
                                            : std::make_shared<GenericSectionStyleSheet>()) {}

TemplateTransformer::~TemplateTransformer() = default;

Section TemplateTransformer::transform(const Section &templateSection, bool onTheOndrix, bool assignToToday,
                                       bool scheduleReminders) {
    Section copy = reidentified(templateSection, true, false);
    copy.setType(onTheOndrix ? SectionType::onTheOndrix : SectionType::regular);
    if (assignToToday)
        copy.setDayRange(orvex::DayRange::withDay(orvex::Day::today(platform::TimeZone::current())));
    copy.setEditedDate(platform::Date::now());
    copy.setTemplateIdentifier(templateSection.identifier());

    const std::shared_ptr<SectionStyleSheet> sheet = sectionStyleSheet();
    ParagraphTransformer::AttributeTransformers body = ParagraphTransformer::defaultAttributeTransformers(sheet);
    // The pass reads the preferences this transformer's context reads.
    auto context = std::make_shared<TransformContext>();
    context->setPreferences(m_transformContext->preferences());
    // Has to exist before the first command runs and stays until return, so it covers both body
    // rounds and the title.
    const RememberedFormats formats(context->preferences());

    ParagraphTransformer::AttributeTransformers actions;
    // The order of these calls is the order in the body: with all three providers set, the loop
    // below inserts them at positions 1, 2 and 3. The same objects are used again for the title.
    addActionTransformer<EventTransformer>(actions, sheet, eventProvider(), &EventTransformer::setEventProvider);
    addActionTransformer<ClipboardTransformer>(actions, sheet, clipboardProvider(),
                                               &ClipboardTransformer::setContentProvider);
    addActionTransformer<SharedContentTransformer>(actions, sheet, sharedContentProvider(),
                                                   &SharedContentTransformer::setSharedContentProvider);
    // Right after the preformatted-paragraph transformer, so that actions in
    // preformatted text stay as typed and every other feature sees the
    // replaced text.
    for (qsizetype index = 0; index < actions.size(); ++index)
        body.insert(1 + index, actions.at(index));

    SectionTransformer sections(sheet, body, SectionTransformer::ClusterTransformers());
    // The default flags schedule typed reminders; the caller's choice has
    // to reach the pass for "do not schedule" to mean anything.
    context->mutableBehaviorFlags().scheduleMarkdownReminders = scheduleReminders;
    sections.setTransformContext(context);
    platform::MutableAttributedString view;
    sections.transformToView(copy, view, std::nullopt);
    // Provider content is inserted in this round and read again in the next, which is why
    // replaceWith marks it.
    const Section firstRound = sections.transformFromView(view, Section());
    sections.transformToView(firstRound, view, std::nullopt);
    const Section secondRound = sections.transformFromView(view, Section());
    // Only the paragraphs are taken over; type, dates and template identifier stay as set on the
    // copy above.
    copy.setParagraphs(secondRound.paragraphs());

    platform::MutableAttributedString title(copy.title());
    auto titleActions = std::make_shared<ActionTransformer>(sheet);
    titleActions->setReplaceByEmptyStringIfNeeded(true);
    // This transformer is not part of the body list given to the section transformer, so it needs
    // the context handed to it directly.
    titleActions->setTransformContext(context);
    // Last in the list, so provider content is already marked in the title when text commands are
    // looked for.
    actions.append(titleActions);
    // The unchecked cast holds because the list contains nothing but subclasses of
    // TemplateActionTransformer; another kind of transformer must not be added to it.
    for (const std::shared_ptr<ParagraphAttributeTransformer> &transformer : actions)
        std::static_pointer_cast<TemplateActionTransformer>(transformer)->transformActionsFromView(title);
    // Taking the plain string drops the attributes, the marks of inserted content among them.
    copy.setTitle(title.string());
    return copy;
}

} // namespace ondrix

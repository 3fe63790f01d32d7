#include "OndrixMacEditor/TextEditor/TouchBar/TouchBarModel.h"

#include <algorithm>
#include "LibraryManager/Preferences/TextStylePreferences.h"
#include "Models/InlineMetadata.h"
#include "StyleKit/StyleKit.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewProtocol.h"
#include "TextTransformation/ParagraphStyles/StyleTags.h"

namespace ondrix {

namespace {

constexpr int touchBarLinkTag = 100;

QStringList sortedTouchBarNames(const QSet<QString> &names) {
    QStringList sorted(names.cbegin(), names.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

} // namespace

TouchBarHost::~TouchBarHost() = default;

TouchBarSelectionState TouchBarSelectionState::of(const SectionTextViewEditor &editor,
                                                  const SectionTextViewProtocol &textView) {
    TouchBarSelectionState state;
    const platform::Range selection = textView.selectedRange();
    state.paragraphStyle = editor.paragraphStyleInTypingAttributes(std::nullopt);
    state.inlineStylesCoveringSelection = editor.inlineStyles(selection);
    const QList<InlineMetadata> metadata = editor.inlineMetadata(selection);
    state.linkCoversSelection = std::any_of(metadata.cbegin(), metadata.cend(), [](const InlineMetadata &item) {
        return item.metadataCase() == InlineMetadata::Case::link;
    });
    state.selectionIsInsertionPoint = selection.length == 0;
    state.typingAttributes = textView.typingAttributes();
    return state;
}

TouchBarModel::TouchBarModel(TouchBarHost *host, EditorProvider editor, std::function<ListStylePreference()> listStyle)
    : m_host(host), m_editor(std::move(editor)), m_listStyle(std::move(listStyle)) {}

const TouchBarItem *TouchBarModel::cachedItem(const QString &identifier) const {
    const auto found = m_cachedItems.constFind(identifier);
    return found == m_cachedItems.cend() ? nullptr : &*found;
}

const TouchBarItem *TouchBarModel::itemForIdentifier(const QString &identifier) {
    if (const TouchBarItem *cached = cachedItem(identifier))
        return cached;
    TouchBarItem item = makeItem(identifier);
    if (item.identifier.isEmpty())
        return nullptr;
    if (item.button) {
        switch (item.button->group) {
        case TouchBarButtonGroup::paragraph: m_paragraphStyleButtonIdentifiers.insert(identifier); break;
        case TouchBarButtonGroup::list: m_listStyleButtonIdentifiers.insert(identifier); break;
        case TouchBarButtonGroup::inline_: m_inlineStyleButtonIdentifiers.insert(identifier); break;
        case TouchBarButtonGroup::none: break;
        }
    }
    return &*m_cachedItems.insert(identifier, std::move(item));
}

TouchBarItem TouchBarModel::makeItem(const QString &identifier) const {
    TouchBarItem item;
    if (const std::optional<TouchBarButtonDescription> button = TouchBarItems::buttonDescription(identifier, m_listStyle())) {
        item.identifier = identifier;
        item.kind = TouchBarItem::Kind::button;
        item.button = button;
        item.imageName = button->imageName;
        if (identifier == QLatin1String(TouchBarItems::newTag))
            item.bezelColor = StyleKit::touchbarTagButtonOrange();
        else if (identifier == QLatin1String(TouchBarItems::newPerson))
            item.bezelColor = StyleKit::touchbarPersonButtonBlue();
        return item;
    }
    const bool tags = identifier == QLatin1String(TouchBarItems::tagsPopover);
    if (tags || identifier == QLatin1String(TouchBarItems::peoplePopover)) {
        item.identifier = identifier;
        item.kind = TouchBarItem::Kind::popover;
        item.imageName = tags ? QStringLiteral("touchbarTags") : QStringLiteral("touchbarPeople");
        item.customizationLabelKey = tags ? QStringLiteral("textEditor.touchBarTagsPopoverTitle")
                                          : QStringLiteral("textEditor.touchBarPeoplePopoverTitle");
        item.popoverIdentifiers = tags ? TouchBarItems::tagsPopoverIdentifiers() : TouchBarItems::peoplePopoverIdentifiers();
        return item;
    }
    const bool tagScrubber = identifier == QLatin1String(TouchBarItems::tagScrubber);
    if (tagScrubber || identifier == QLatin1String(TouchBarItems::personScrubber)) {
        item.identifier = identifier;
        item.kind = TouchBarItem::Kind::scrubber;
        item.scrubber = tagScrubber ? TouchBarScrubber::tags : TouchBarScrubber::people;
        item.scrubberItemSpacing = 5;
    }
    return item;
}

void TouchBarModel::redrawHighlight(TouchBarItem &item, bool highlighted) {
    item.bezelColor = highlighted ? std::optional<orvex::Color>(StyleKit::touchbarButtonSelected()) : std::nullopt;
    if (m_host)
        m_host->touchBarItemDidChange(item);
}

void TouchBarModel::updateTouchBar(const TouchBarSelectionState &state) {
    std::optional<qint64> paragraphTag;
    std::optional<qint64> listTag;
    if (state.paragraphStyle) {
        if (const auto tag = StyleTags::paragraphStyleTag(*state.paragraphStyle))
            paragraphTag = rawValue(*tag);
        if (const auto tag = StyleTags::listStyleTag(*state.paragraphStyle))
            listTag = rawValue(*tag);
    }
    const auto matches = [](const TouchBarItem &item, std::optional<qint64> tag) {
        return tag && item.button->tag && qint64(*item.button->tag) == *tag;
    };
    for (const QString &identifier : std::as_const(m_paragraphStyleButtonIdentifiers)) {
        TouchBarItem &item = m_cachedItems[identifier];
        redrawHighlight(item, matches(item, paragraphTag));
    }
    const ListStylePreference listStyle = m_listStyle();
    for (const QString &identifier : std::as_const(m_listStyleButtonIdentifiers)) {
        TouchBarItem &item = m_cachedItems[identifier];
        if (identifier == QLatin1String(TouchBarItems::toggleBulletList))
            item.imageName = TouchBarItems::bulletListImageName(listStyle);
        redrawHighlight(item, matches(item, listTag));
    }
    const QSet<InlineStyle> typingStyles = InlineStyles::extractAttributes(state.typingAttributes);
    const bool typingLink = state.typingAttributes.contains(rawValue(InlineMetadata::AttributeKey::link));
    for (const QString &identifier : std::as_const(m_inlineStyleButtonIdentifiers)) {
        TouchBarItem &item = m_cachedItems[identifier];
        const int tag = item.button->tag.value_or(-1);
        bool highlighted = false;
        if (const auto inlineTag = fromRawValue(std::type_identity<InlineStyleTag>(), tag)) {
            const InlineStyle style = StyleTags::inlineStyle(*inlineTag);
            highlighted = state.inlineStylesCoveringSelection.contains(style)
                          || (state.selectionIsInsertionPoint && typingStyles.contains(style));
        } else if (tag == touchBarLinkTag) {
            highlighted = state.linkCoversSelection || (state.selectionIsInsertionPoint && typingLink);
        }
        redrawHighlight(item, highlighted);
    }
}

void TouchBarModel::updateTouchBar(const SectionTextViewProtocol &textView) {
    if (!m_host || !m_host->supportsTouchBar() || !textView.isFirstResponder())
        return;
    const std::shared_ptr<SectionTextViewEditor> editor = m_editor ? m_editor() : nullptr;
    if (!editor)
        return;
    updateTouchBar(TouchBarSelectionState::of(*editor, textView));
}

bool TouchBarModel::shouldScheduleUpdate(bool isUsedInPrototype, bool isFirstResponder) const {
    return m_host && m_host->supportsTouchBar() && !isUsedInPrototype && isFirstResponder;
}

void TouchBarModel::reloadTagNames(const std::optional<QSet<QString>> &names) {
    if (names)
        m_tagNames = sortedTouchBarNames(*names);
}

void TouchBarModel::reloadPersonAliases(const std::optional<QSet<QString>> &aliases) {
    if (aliases)
        m_personAliases = sortedTouchBarNames(*aliases);
}

int TouchBarModel::numberOfItems(TouchBarScrubber scrubber) const {
    return int(scrubber == TouchBarScrubber::tags ? m_tagNames.size() : m_personAliases.size());
}

QString TouchBarModel::itemText(TouchBarScrubber scrubber, int index) const {
    const QStringList &names = scrubber == TouchBarScrubber::tags ? m_tagNames : m_personAliases;
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

void TouchBarModel::didSelectItem(TouchBarScrubber scrubber, int index) {
    const QString name = itemText(scrubber, index);
    const std::shared_ptr<SectionTextViewEditor> editor = m_editor ? m_editor() : nullptr;
    if (!name.isEmpty() && editor) {
        if (scrubber == TouchBarScrubber::tags)
            editor->replaceSelectionWithTag(name);
        else
            editor->replaceSelectionWithPerson(name);
    }
    if (m_host)
        m_host->clearScrubberSelection(scrubber);
}

} // namespace ondrix

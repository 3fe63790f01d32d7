/*
 * Works out the attributes that the next typed character gets. One way derives them from the
 * characters around the selection, then styles them and writes them to the view. The other puts a
 * marked placeholder at the caret, lets a refresh style it like any text, and reads the attributes
 * back off it before deleting it. Separate filters strip what must not spread to new text, such as
 * tokens, widgets and decorative marks. The placeholder is inserted and removed with the
 * controller's refreshes disabled, so the work between those two steps is what restyles it.
 */
#include <QSet>
#include <algorithm>
#include "Editing/SectionTextViewEditorController.h"
#include "Models/Attachment.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineMetadataText.h"
#include "Models/InlineStyle.h"
#include "Models/ParagraphStyle.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/TextStyles/TextAttachment.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Values/Value.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewProtocol.h"
#include "TextTransformation/Sections/SectionTransformer.h"
#include "TextTransformation/Tokens/TextToken.h"
#include "TextTransformation/Transformers/TransformContext.h"
#include "TextTransformation/Widgets/TextViewWidgetModel.h"

namespace ondrix {

namespace {

using Key = InlineMetadata::AttributeKey;

// Stands in the storage as real characters during a capture, because an empty insertion point has
// no attributes of its own that a refresh could change.
const QString placeholderText = QStringLiteral("ONDRIX-INSERTION-POINT");

QString keyName(Key key) {
    return rawValue(key);
}

const QList<QString> &widgetKeys() {
    static const QList<QString> keys{WidgetAttributeName::widgetType, WidgetAttributeName::widgetData,
                                     WidgetAttributeName::widgetIdentifier};
    return keys;
}

QList<QString> typingParagraphStyleKeys() {
    QList<QString> keys;
    for (const ParagraphStyle::AttributeKey key : ParagraphStyle::allAttributeKeys())
        keys.append(rawValue(key));
    return keys;
}

void removeKeys(QVariantMap &attributes, const QList<QString> &keys) {
    for (const QString &key : keys)
        attributes.remove(key);
}

/// Occurrences of the placeholder text that carry the placeholder mark; the
/// same words typed by the user are text, not a placeholder.
std::optional<qsizetype> markedPlaceholder(const platform::AttributedString &text) {
    const QString string = text.string();
    // The mark is tested on the first character of a match. After an unmarked match the search
    // resumes one character further on, so user text with the same words does not hide a marked
    // placeholder behind it.
    for (qsizetype at = string.indexOf(placeholderText); at >= 0; at = string.indexOf(placeholderText, at + 1))
        if (text.attribute(keyName(Key::insertionPointPlaceholder), at).toBool())
            return at;
    return std::nullopt;
}

} // namespace

// Filters a proposed set. With a caret, a token, widget, attachment or decorative attribute
// survives only if the character after the caret carries it too, which means the caret is inside
// the run. With four tagged characters and the caret at 2, character 2 has the tag and it stays;
// with the caret at 4 at the end of the text, a tokenized tag goes. A non-empty selection skips
// this step and gets just the final untypableAttributesRemoved pass.
QVariantMap SectionTextViewEditor::typingAttributes(const QVariantMap &fromProposedTypingAttributes) const {
    const SectionTextViewProtocol &textView = requireSectionTextView();
    const platform::Range selection = textView.selectedRange();
    const auto textStorage = textView.getTextStorage();
    QVariantMap result = fromProposedTypingAttributes;
    if (selection.length == 0) {
        QSet<QString> removable{TextToken::attributeName(), platform::TextAttributeName::attachment};
        for (const Key key : InlineMetadata::decorativeKeys())
            removable.insert(keyName(key));
        for (const QString &key : widgetKeys())
            removable.insert(key);
        // Walks the proposal while removing from the copy, so the removals cannot invalidate the
        // iterator.
        for (auto it = fromProposedTypingAttributes.cbegin(); it != fromProposedTypingAttributes.cend(); ++it) {
            if (selection.location < textStorage->length() &&
                !orvex::attributeIsAbsent(*textStorage, it.key(), selection.location))
                continue;
            if (removable.contains(it.key())) {
                result.remove(it.key());
                continue;
            }
            // Catches inline metadata outside the fixed set above: whatever parses as metadata and
            // reports itself as tokenized is dropped as well.
            const auto metadata = InlineMetadata::withStringAttributeValue(orvex::StringAttribute(it.key(), *it));
            if (metadata && metadata->isTokenized())
                result.remove(it.key());
        }
    }
    return untypableAttributesRemoved(result);
}

// Strips the view's current typing attributes in place, without looking at the surrounding text,
// unlike updateTypingAttributesBasedOnSelection.
void SectionTextViewEditor::removeUninheritableInlineAttributesFromTypingAttributes() {
    SectionTextViewProtocol &textView = requireSectionTextView();
    QVariantMap attributes = textView.typingAttributes();
    for (const Key key : InlineMetadata::uninheritableKeys())
        attributes.remove(keyName(key));
    removeKeys(attributes, {TextToken::attributeName(), platform::TextAttributeName::link});
    removeKeys(attributes, widgetKeys());
    textView.setTypingAttributes(attributes);
}

// Runs the callback with a placeholder at the caret and then makes the placeholder's attributes
// the typing attributes. Without a controller, or with a non-empty selection, the callback runs on
// its own and the typing attributes are left to it.
void SectionTextViewEditor::captureTypingAttributes(const std::function<void()> &whileExecuting) {
    SectionTextViewProtocol &textView = requireSectionTextView();
    const platform::Range selection = textView.selectedRange();
    const auto controller = m_sectionController;
    if (!controller || selection.length != 0) {
        whileExecuting();
        return;
    }
    // Refreshes are off for the insertion, so the text is first restyled by the callback, when the
    // placeholder is completely in place and marked.
    controller->disableRefreshes([&] { insertInsertionPointPlaceholder(selection); });
    whileExecuting();
    // Stays empty if the callback's changes left no marked placeholder in the text; the typing
    // attributes are then not overwritten.
    std::optional<QVariantMap> captured;
    controller->disableRefreshes([&] { removeInsertionPointPlaceholders(captured, *controller); });
    textView.didRestoreInsertionPoint();
    if (captured)
        textView.setTypingAttributes(*captured);
}

void SectionTextViewEditor::insertInsertionPointPlaceholder(platform::Range in) {
    SectionTextViewProtocol &textView = requireSectionTextView();
    // Read before the storage and the selection change, since either could make the view give
    // different typing attributes.
    const QVariantMap attributes = textView.typingAttributes();
    const auto textStorage = textView.getTextStorage();
    textStorage->replaceCharacters(in, placeholderText);
    // Marks left on other text are cleared first, so that the new placeholder is the one the later
    // search finds.
    textStorage->removeAttribute(keyName(Key::insertionPointPlaceholder), textStorage->wholeRange());
    const platform::Range placed(in.location, placeholderText.size());
    // setAttributes replaces the whole set on the placeholder, so the mark has to be added after
    // it. With the caret at 5 the placeholder covers 5 up to 27, as its text is 22 characters
    // long.
    textStorage->setAttributes(attributes, placed);
    textStorage->addAttribute(keyName(Key::insertionPointPlaceholder), true, placed);
    textView.setSelectedRange(placed);
}

// Deletes the marked placeholders one by one, leaving the caret where the last one stood and its
// attributes in the out parameter. Each pass shortens the text by one placeholder, so the loop
// ends. The out parameter is left untouched if none is found.
void SectionTextViewEditor::removeInsertionPointPlaceholders(std::optional<QVariantMap> &capturingTypingAttributesInto,
                                                             SectionTextViewEditorController &sectionController) {
    SectionTextViewProtocol &textView = requireSectionTextView();
    const auto textStorage = textView.getTextStorage();
    QSet<QString> identifiers;
    while (const auto at = markedPlaceholder(*textStorage)) {
        // The paragraph identifier must be read before the deletion, as it goes away with the
        // characters. The controller needs the collected identifiers at the end to clean its own
        // section.
        const QVariant identifier = textStorage->attribute(keyName(Key::paragraphIdentifier), *at);
        if (const auto metadata =
                InlineMetadata::withStringAttributeValue(orvex::StringAttribute(keyName(Key::paragraphIdentifier), identifier)))
            if (const auto payload = metadata->paragraphIdentifierPayload())
                identifiers.insert(*payload);
        capturingTypingAttributesInto = textStorage->attributes(*at);
        textStorage->replaceCharacters(platform::Range(*at, placeholderText.size()), QString());
        textView.setSelectedRange(platform::Range(*at, 0));
    }
    // Clears marks on characters that no longer spell the full placeholder and so were not found
    // by the loop.
    textStorage->removeAttribute(keyName(Key::insertionPointPlaceholder), textStorage->wholeRange());
    // The captured set still contains the mark; kept there, it would end up on the text the user
    // types next.
    if (capturingTypingAttributesInto)
        capturingTypingAttributesInto->remove(keyName(Key::insertionPointPlaceholder));
    sectionController.removeInsertionPointPlaceholderFromViewSection(identifiers);
}

// Rebuilds the typing attributes from a source character near the selection, then applies the keys
// to remove and to add. The order matters: paragraph rules come first, then the link rule, then
// the caller's changes, and the full styling last. Does nothing without a controller or when the
// selection starts past the end of the text.
void SectionTextViewEditor::updateTypingAttributesBasedOnSelection(const std::optional<QSet<QString>> &removing,
                                                                   const std::optional<QVariantMap> &adding) {
    if (!m_sectionController)
        return;
    SectionTextViewProtocol &textView = requireSectionTextView();
    const auto textStorage = textView.getTextStorage();
    const qsizetype length = textStorage->length();
    const platform::Range selection = textView.selectedRange();
    // An empty text has no character to copy from, so the added attributes alone are styled; there
    // is nothing to remove from.
    if (length == 0) {
        textView.setTypingAttributes(fullyStyledAttributes(adding.value_or(QVariantMap())));
        return;
    }
    if (selection.location > length)
        return;

    std::optional<ParagraphStyle> decorativeStyle;
    // The source is the character before the caret, or the last selected one: a caret at 5 reads
    // character 4, and a caret at 0 reads character 0.
    qsizetype sourceIndex = std::max<qsizetype>(0, selection.end() - 1);
    // Decorative text must not lend its look to typed text. Its paragraph style is kept, but the
    // other attributes come from the character in front of it.
    if (const auto decorative = decorativeTextRangePreceedingSelection()) {
        decorativeStyle = ParagraphStyle::extractParagraphStyle(textStorage->attributes(decorative->location));
        sourceIndex = std::max<qsizetype>(0, decorative->location - 1);
    }
    // The selection may start inside the text and end beyond it, so the index is limited to the
    // last character.
    sourceIndex = std::min(sourceIndex, length - 1);
    QVariantMap result = textStorage->attributes(sourceIndex);
    // Taken before the decorative style replaces the style keys, so the continuation below is
    // worked out from the source character's style.
    const auto rememberedStyle = paragraphStyleInTypingAttributes(result);
    const QList<QString> styleKeys = typingParagraphStyleKeys();

    // The style keys are cleared before the insert so that two paragraph styles never stand side
    // by side. The inline styles copied from the source character go too.
    if (decorativeStyle) {
        removeKeys(result, styleKeys);
        const orvex::StringAttribute attribute = decorativeStyle->stringAttributeValue();
        result.insert(attribute.key(), attribute.value());
        removeKeys(result, InlineStyles::allAttributeNames());
    }

    const QString string = textStorage->string();
    const platform::Range paragraph = platform::paragraphRange(string, selection);
    // True for a caret at the start of a paragraph. Unless that is the start of the text, the
    // source character belongs to the paragraph before, so what does not pass on to a new
    // paragraph is taken out.
    if (paragraph.location == selection.end()) {
        for (const Key key : InlineMetadata::uninheritableKeys())
            result.remove(keyName(key));
        result.remove(TextToken::attributeName());
        if (rememberedStyle) {
            const ParagraphStyle continuation = rememberedStyle->inheritedStyle();
            // Styles are compared by their stored attribute. One that continues as itself is kept,
            // except a list style with no decorative text found for the selection, which is
            // dropped. One that continues as something else is replaced by its continuation.
            if (continuation.stringAttributeValue() == rememberedStyle->stringAttributeValue()) {
                if (!decorativeStyle && rememberedStyle->isList())
                    removeKeys(result, styleKeys);
            } else if (paragraph.location == selection.location) {
                removeKeys(result, styleKeys);
                const orvex::StringAttribute attribute = continuation.stringAttributeValue();
                result.insert(attribute.key(), attribute.value());
            }
        }
        // Text typed at the start of a paragraph that has text lands in that
        // paragraph, not at the end of the one before: it takes the
        // paragraph's style, identity and the inline style of its first
        // character (a heading stays a heading).
        if (selection.location < length && !platform::isParagraphSeparator(string.at(selection.location).unicode())) {
            const QVariantMap landing = textStorage->attributes(selection.location);
            QList<QString> paragraphKeys = styleKeys;
            paragraphKeys.append(InlineStyles::allAttributeNames());
            paragraphKeys.append(keyName(Key::paragraphIdentifier));
            // A key that the landing character lacks is removed, not skipped; otherwise an inline
            // style from the end of the previous paragraph would leak into this one.
            for (const QString &key : paragraphKeys) {
                if (landing.contains(key))
                    result.insert(key, landing.value(key));
                else
                    result.remove(key);
            }
        }
    }

    // Typing right after a link does not extend it.
    const qsizetype next = std::max(selection.end(), sourceIndex + 1);
    if (!(next < length && textStorage->attribute(keyName(Key::link), next).isValid())) {
        result.remove(keyName(Key::link));
        result.remove(platform::TextAttributeName::link);
    }

    // Removal runs before addition, so a key named in both ends up with the added value. Both come
    // after the link rule, so a caller can still add a link.
    if (removing)
        for (const QString &key : *removing)
            result.remove(key);
    if (adding)
        for (auto it = adding->cbegin(); it != adding->cend(); ++it)
            result.insert(it.key(), *it);

    // Token attributes are set aside here and put back after the styling, so the transformer does
    // not get the token object or the attachment metadata as part of its sample.
    QVariantMap tokenAttributes;
    for (const Key key : {Key::tag, Key::person, Key::attachment}) {
        const QString name = keyName(key);
        const QVariant value = result.value(name);
        if (value.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap dictionary = value.toMap();
        const QVariant displayStyle = dictionary.value(rawValue(AttachmentProperty::displayStyle));
        // An attachment with a numeric display style other than 3 is removed and not set aside, so
        // it does not come back. One without a display style is kept.
        if (key == Key::attachment && displayStyle.isValid() && displayStyle.canConvert<qint64>() &&
            displayStyle.toLongLong() != 3) {
            result.remove(name);
            continue;
        }
        tokenAttributes.insert(name, value);
        // If the text attachment in the set is the token's own trailing one, the metadata is left
        // out of the styling as well. It still returns with the attributes set aside above.
        const auto token =
            std::dynamic_pointer_cast<TextToken>(platform::identityObject(result.value(TextToken::attributeName())));
        const auto attachment = platform::identityObject(result.value(platform::TextAttributeName::attachment));
        if (token && attachment && token->trailingTextAttachment() == attachment)
            result.remove(name);
    }
    if (result.contains(TextToken::attributeName()))
        tokenAttributes.insert(TextToken::attributeName(), result.value(TextToken::attributeName()));
    removeKeys(result, {TextToken::attributeName(), platform::TextAttributeName::attachment});
    removeKeys(result, widgetKeys());
    // These describe particular existing characters or passing states, so they are not styled into
    // new text. An attachment value set aside above is still restored below.
    for (const Key key :
         {Key::reminder, Key::listMarker, Key::insertionPointPlaceholder, Key::searchMatch, Key::attachment})
        result.remove(keyName(key));

    QVariantMap styled = fullyStyledAttributes(result);
    // Comes after the styling so that the original token values win over whatever the transformer
    // gave for the same keys.
    for (auto it = tokenAttributes.cbegin(); it != tokenAttributes.cend(); ++it)
        styled.insert(it.key(), *it);
    textView.setTypingAttributes(styled);
}

QVariantMap SectionTextViewEditor::fullyStyledAttributes(const QVariantMap &fromPartialAttributes) const {
    // The transformer reads its sample at a safe index and falls back to the
    // given attributes when its rules shrank the sample away.
    SectionTransformer transformer(m_sectionStyleSheet, m_attributeTransformers);
    return transformer.fullyStyledAttributes(fromPartialAttributes);
}

// Without an argument the view's current typing attributes are used. The first key present, in the
// order of allAttributeKeys, decides; later keys are not consulted.
std::optional<ParagraphStyle>
SectionTextViewEditor::paragraphStyleInTypingAttributes(const std::optional<QVariantMap> &attributes) const {
    const QVariantMap dictionary = attributes ? *attributes : requireSectionTextView().typingAttributes();
    for (const ParagraphStyle::AttributeKey key : ParagraphStyle::allAttributeKeys()) {
        const QString name = rawValue(key);
        if (dictionary.contains(name))
            return ParagraphStyle::withStringAttributeValue(orvex::StringAttribute(name, dictionary.value(name)));
    }
    return std::nullopt;
}

// Tries the decorative keys in their listed order and returns the first range found, so the order
// settles which one counts when several are near the selection.
std::optional<platform::Range> SectionTextViewEditor::decorativeTextRangePreceedingSelection() const {
    const SectionTextViewProtocol &textView = requireSectionTextView();
    const auto textStorage = textView.getTextStorage();
    for (const Key key : InlineMetadata::decorativeKeys())
        if (const auto range = orvex::rangeOfAttribute(*textStorage, keyName(key), textView.selectedRange()))
            return range;
    return std::nullopt;
}

} // namespace ondrix

namespace ondrix {

// Runs the refresh between placing and removing the placeholder, with the newline flag set in its
// context. The new line's typing attributes are thus the ones the refresh gave to text standing at
// the caret.
void SectionTextViewEditor::refreshAfterNewLineCapturingTypingAttributes() {
    captureTypingAttributes([this] {
        // The capture runs this callback even when there is no controller, so the check is needed
        // here as well.
        if (!m_sectionController)
            return;
        auto context = std::make_shared<TransformContext>();
        context->mutableBehaviorFlags().newlineWasAdded = true;
        m_sectionController->refreshTextView(context);
    });
}

bool SectionTextViewEditor::isNeighboringAttachmentNeedingRefresh(const InlineMetadata &metadata) {
    const auto attachment = metadata.attachmentPayload();
    return attachment && attachment->displayStyle() != Attachment::DisplayStyle::inline_;
}

} // namespace ondrix

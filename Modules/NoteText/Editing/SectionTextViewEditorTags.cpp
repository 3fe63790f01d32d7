/*
 * Inserts, renames and removes tag and person tokens in the text. A token appended to a paragraph
 * is plain text with its # or @ marker, while one that replaces the selection is given metadata at
 * once, with a fresh identifier. Later changes find tokens by their metadata runs: by name when a
 * tag is removed from one paragraph, by identifier across the whole text otherwise. Touched
 * paragraphs are recorded before the refresh, which reads back only recorded ones.
 */
#include <QUuid>
#include "Editing/SectionTextViewEditorController.h"
#include "Models/InlineMetadata.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Editing/SectionTextViewEditor.h"
#include "Editing/SectionTextViewEditorDelegate.h"
#include "Editing/SectionTextViewProtocol.h"
#include "TextTransformation/Tokens/PersonTransformer.h"
#include "TextTransformation/Tokens/TagTransformer.h"

namespace ondrix {

namespace {

using Key = InlineMetadata::AttributeKey;

// The parser must return exactly the name it was given, so a name it reads only in part is
// refused, as is an empty one.
bool acceptsTag(const QString &name) {
    const auto parsed = TagTransformer::parseTag(name);
    return parsed && !parsed->name.isEmpty() && parsed->name == name;
}

bool acceptsAlias(const QString &alias) {
    const auto parsed = PersonTransformer::parsePerson(alias);
    return parsed && !parsed->first.isEmpty() && parsed->first == alias;
}

QString newIdentifier() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// A stretch of text with its value for the key. Runs are collected up front, so edits made
// afterwards cannot disturb the search.
struct Run {
    platform::Range range;
    QVariant value;
};

QList<Run> runsOf(const platform::AttributedString &text, const QString &key, platform::Range in) {
    QList<Run> runs;
    for (qsizetype at = in.location; at < in.end();) {
        platform::Range run;
        const QVariant value = text.attribute(key, at, &run, in);
        if (value.isValid())
            runs.append({run, value});
        at = std::max(run.end(), at + 1);
    }
    return runs;
}

} // namespace

// Gives the place just before the paragraph's closing separators: in "ab\ncd\n" location 4 lies in
// the paragraph {3, 3}, whose end 6 steps back to 5. The text's length is a valid location;
// anything beyond it or below 0 gives no result.
std::optional<qsizetype> SectionTextViewEditor::endOfParagraphInsertionLocation(qsizetype correspondingToLocation) const {
    const QString string = requireSectionTextView().getTextStorage()->string();
    if (correspondingToLocation < 0 || correspondingToLocation > string.size())
        return std::nullopt;
    const platform::Range paragraph = platform::paragraphRange(string, correspondingToLocation);
    qsizetype end = paragraph.end();
    while (end > paragraph.location && platform::isParagraphSeparator(string.at(end - 1).unicode()))
        --end;
    return end;
}

bool SectionTextViewEditor::appendToken(const QString &text, qsizetype toParagraphAtLocation) {
    const auto textStorage = requireSectionTextView().getTextStorage();
    // Checked before the paragraph is recorded, so a location outside the text leaves no trace.
    const auto end = endOfParagraphInsertionLocation(toParagraphAtLocation);
    if (!end)
        return false;
    addParagraphEdits(platform::Range(toParagraphAtLocation, 0));
    textStorage->replaceCharacters(platform::Range(*end, 0), platform::AttributedString(text));
    return true;
}

bool SectionTextViewEditor::add(const QString &tag, qsizetype toParagraphAtLocation, bool refreshTextView) {
    // The name is checked first, so a refused tag leaves the text untouched. The leading space
    // keeps the marker apart from the word before it.
    if (!acceptsTag(tag) || !appendToken(QStringLiteral(" #") + tag, toParagraphAtLocation))
        return false;
    if (refreshTextView)
        refreshWithDefaultContext();
    return true;
}

bool SectionTextViewEditor::addPerson(const QString &alias, qsizetype toParagraphAtLocation) {
    if (!acceptsAlias(alias) || !appendToken(QStringLiteral(" @") + alias, toParagraphAtLocation))
        return false;
    refreshWithDefaultContext();
    return true;
}

void SectionTextViewEditor::replaceSelectionWithTag(const QString &tag) {
    if (acceptsTag(tag))
        replaceSelectionWithToken(tag, InlineMetadata::tag(tag, std::nullopt, newIdentifier()));
}

void SectionTextViewEditor::replaceSelectionWithPerson(const QString &alias) {
    if (acceptsAlias(alias))
        replaceSelectionWithToken(alias, InlineMetadata::person(alias, newIdentifier(), std::nullopt));
}

void SectionTextViewEditor::replaceSelectionWithToken(const QString &name, const InlineMetadata &metadata) {
    SectionTextViewProtocol &textView = requireSectionTextView();
    const platform::Range selection = textView.selectedRange();
    if (selection.isNotFound())
        return;
    // Recorded for tags as for people: the rebuild reads back only recorded
    // paragraphs and would otherwise drop the completed token.
    addParagraphEdits(selection);
    const auto textStorage = textView.getTextStorage();
    textStorage->replaceCharacters(selection, platform::AttributedString(name + QStringLiteral(" ")));
    const orvex::StringAttribute attribute = metadata.stringAttributeValue();
    // The metadata covers the name but not the space after it, which stays outside the token.
    // Replacing {4, 3} with a name of 4 characters marks {4, 4} and puts the caret at 4 + 4 + 1 =
    // 9.
    textStorage->addAttribute(attribute.key(), attribute.value(), platform::Range(selection.location, name.size()));
    textView.setSelectedRange(platform::Range(selection.location + name.size() + 1, 0));
    refreshWithDefaultContext();
    updateTypingAttributesBasedOnSelection();
}

bool SectionTextViewEditor::remove(const QString &tag, qsizetype fromParagraphAtLocation, bool refreshTextView) {
    addParagraphEdits(platform::Range(fromParagraphAtLocation, 0));
    if (!acceptsTag(tag))
        return false;
    const auto textStorage = requireSectionTextView().getTextStorage();
    if (fromParagraphAtLocation < 0 || fromParagraphAtLocation > textStorage->length())
        return false;
    const platform::Range paragraph = platform::paragraphRange(textStorage->string(), fromParagraphAtLocation);
    const QList<Run> runs = runsOf(*textStorage, rawValue(Key::tag), paragraph);
    bool removed = false;
    // From the end, so that earlier ranges stay valid.
    for (auto it = runs.crbegin(); it != runs.crend(); ++it) {
        // A tag value counts only as a map with a string under "name"; any other kind of value is
        // left in place. The comparison is by name, so each run of that tag in the paragraph goes,
        // whatever its identifier.
        const QVariant name = it->value.toMap().value(QStringLiteral("name"));
        if (it->value.typeId() == QMetaType::QVariantMap && name.typeId() == QMetaType::QString && name.toString() == tag) {
            textStorage->replaceCharacters(it->range, QString());
            removed = true;
        }
    }
    if (refreshTextView)
        refreshWithDefaultContext();
    return removed;
}

void SectionTextViewEditor::replaceRuns(Key metadataKey,
                                        const std::function<bool(platform::Range, const InlineMetadata &)> &matching,
                                        const std::function<platform::AttributedString(platform::Range)> &replacement) {
    const auto textStorage = requireSectionTextView().getTextStorage();
    const QString key = rawValue(metadataKey);
    const QList<Run> runs = runsOf(*textStorage, key, textStorage->wholeRange());
    // From the end, so that earlier ranges stay valid.
    for (auto it = runs.crbegin(); it != runs.crend(); ++it) {
        // Runs whose value cannot be read as metadata are left alone, as are those the caller does
        // not match.
        const auto metadata = InlineMetadata::withStringAttributeValue(orvex::StringAttribute(key, it->value));
        if (!metadata || !matching(it->range, *metadata))
            continue;
        addParagraphEdits(it->range);
        // The replacement is built before the old text goes, so updateText can still read the
        // token's attributes at the run's start.
        textStorage->replaceCharacters(it->range, replacement(it->range));
    }
}

// A missing replacement stands for deletion: the run is replaced with empty text. The refresh and
// the delegate call happen even when no run matched.
void SectionTextViewEditor::updateText(Key metadataKey,
                                       const std::function<bool(platform::Range, const InlineMetadata &)> &matching,
                                       const std::optional<QString> &replacement) {
    const auto textStorage = requireSectionTextView().getTextStorage();
    replaceRuns(metadataKey, matching, [&](platform::Range run) {
        // The new text keeps the token's attributes until the rebuild reads it anew.
        return replacement ? platform::AttributedString(*replacement, textStorage->attributes(run.location))
                           : platform::AttributedString();
    });
    refreshWithDefaultContext();
    if (const auto delegate = m_delegate.lock())
        delegate->textWasEdited(*this, false, true);
}

// An identifier held by several runs changes all of them, since matching is done run by run.
void SectionTextViewEditor::updateTextForTag(const QString &withIdentifier, const QString &newTagString) {
    updateText(Key::tag, [&](platform::Range, const InlineMetadata &metadata) {
        const auto tag = metadata.tagPayload();
        return tag && tag->identifier == withIdentifier;
    }, newTagString);
}

void SectionTextViewEditor::removeFromTextTag(const QString &identifiedBy) {
    updateText(Key::tag, [&](platform::Range, const InlineMetadata &metadata) {
        const auto tag = metadata.tagPayload();
        return tag && tag->identifier == identifiedBy;
    }, std::nullopt);
}

// Only runs under the person key are looked at, so a tag with the same identifier is not affected.
void SectionTextViewEditor::updateTextForPerson(const QString &withIdentifier, const QString &newPersonAlias) {
    updateText(Key::person, [&](platform::Range, const InlineMetadata &metadata) {
        const auto person = metadata.personPayload();
        return person && person->identifier == withIdentifier;
    }, newPersonAlias);
}

void SectionTextViewEditor::removeFromTextPerson(const QString &identifiedBy) {
    updateText(Key::person, [&](platform::Range, const InlineMetadata &metadata) {
        const auto person = metadata.personPayload();
        return person && person->identifier == identifiedBy;
    }, std::nullopt);
}

// The value is a bare true without alias or identifier, unlike the full metadata that
// replaceSelectionWithPerson writes.
void SectionTextViewEditor::changeSelectionToPerson() {
    applyInlineMetadataInSelection(rawValue(Key::person), true);
}

// People and reminders share the test for tags, so a change to canChangeSelectionToTag affects all
// three.
bool SectionTextViewEditor::canChangeSelectionToPerson() const {
    return canChangeSelectionToTag();
}

bool SectionTextViewEditor::canChangeSelectionToReminder() const {
    return canChangeSelectionToTag();
}

} // namespace ondrix

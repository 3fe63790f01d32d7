/*
 * Produces random paragraphs for tests that compare a paragraph before and after a transformation.
 * The text is built first from words and fragments with metadata, and the tags, people and
 * attachments are then extracted from that finished text, so the two cannot disagree. One random
 * engine drives the choices and one counter supplies the identifiers, which makes the result
 * depend on the seed and on how many paragraphs were made before.
 */
#pragma once
#include <QStringList>
#include <random>
#include "Models/CalendarManagerReminder.h"
#include "Models/Paragraph.h"
#include "Modules/NoteText/TextTransformation/TransformerTestSupport.h"
#include "Models/InlineStyle.h"
#include "TextTransformation/Transformers/ParagraphTransformer.h"

namespace transformertest {

using namespace ondrix;
using platform::AttributedString;
using platform::MutableAttributedString;

/// Random paragraphs whose children agree with their text: styles, tags
/// with values, people, attachments of every display style, links,
/// reminders, rules and inline styles. Identifiers are unique per generator.
class ParagraphGenerator {
public:
    // The same seed gives the same sequence within one build of the standard library, so a failing
    // seed can be run again; other libraries may map the engine's numbers to ranges differently.
    explicit ParagraphGenerator(unsigned seed) : m_random(seed) {}

    // Starts with a plain word and adds up to five runs, each after a space, so neighbouring
    // tokens do not touch. Anything that changes the text has to come before the extraction calls
    // below.
    Paragraph next(const QList<Paragraph> &preceding) {
        MutableAttributedString text(word());
        const int runs = pick(0, 5);
        for (int run = 0; run < runs; ++run) {
            text.append(AttributedString(" "));
            MutableAttributedString added(fragment());
            // Styles cover whole runs: a token, a picture or a reminder is
            // one thing on screen and cannot be half bold.
            if (pick(0, 3) == 0 && !added.isEmpty())
                added.addAttribute(rawValue(InlineStyles::allKeys().at(pick(1, 7))), true, added.wholeRange());
            text.append(added);
        }
        // A star is always stored at its paragraph's end.
        if (pick(0, 5) == 0) {
            text.append(AttributedString(" "));
            text.append(withMetadata("star", InlineMetadata::tag("star", std::nullopt, identifier())));
        }
        Paragraph paragraph = Paragraph::withText(text, style(preceding));
        // Paragraphs and their children draw from one counter: a first paragraph with two tags
        // uses ID0 and ID1 and is itself P2.
        paragraph.setIdentifier(QString("P%1").arg(m_counter++));
        // Steps of an eighth from 0 to 125 are exact in a float, so priorities can be compared for
        // equality after a round trip.
        paragraph.setPriority(float(pick(0, 1000)) / 8.0f);
        paragraph.setTags(ParagraphTransformer::extractTags(text));
        paragraph.setPeople(ParagraphTransformer::extractPeople(text));
        paragraph.setAttachments(ParagraphTransformer::extractAttachments(text));
        return paragraph;
    }

private:
    // Both ends are included, so picking an index needs the size minus one as its upper end.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    QString word() {
        static const QStringList words{"plain", "words", "Note", "text", "x", "Zeta", "42", "end.", "a,b"};
        return words.at(pick(0, int(words.size()) - 1));
    }

    QString identifier() { return QString("ID%1").arg(m_counter++); }

    // Seven and eight fall to the default, so plain words come up in two of nine draws, as do
    // attachments with their two labels.
    AttributedString fragment() {
        switch (pick(0, 8)) {
        case 0: {
            static const QStringList values{"", "red", "blue", "2.5", "7"};
            const QString value = values.at(pick(0, int(values.size()) - 1));
            const std::optional<TagValue> tagValue = TagValue::withStringValue(value);
            const QString name = QString("tag%1").arg(pick(0, 9));
            // The shown text and the metadata both use the canonical form of the value, not the
            // raw string, so reading the tag back gives the same value. With a canonical "red" the
            // text is "tag3(red)"; without a value it is just "tag3".
            const std::optional<QString> canonical = tagValue ? std::optional<QString>(tagValue->stringValue()) : std::nullopt;
            const QString shown = canonical ? name + "(" + *canonical + ")" : name;
            return withMetadata(shown, InlineMetadata::tag(name, canonical, identifier()));
        }
        case 1: {
            const QString alias = QString("person_%1").arg(pick(0, 9));
            return withMetadata(alias, InlineMetadata::person(alias, identifier(),
                                                               pick(0, 1) ? std::optional<QString>("C") : std::nullopt));
        }
        case 2:
        case 3: {
            const auto style = Attachment::allDisplayStyles().at(pick(0, 3));
            const InlineMetadata::AttachmentInfo info(identifier(), "BLOB", "file.pdf", QString("application/pdf"), style,
                                                      Attachment::DisplaySize::medium, pick(0, 1), std::nullopt, 10);
            // An inline attachment is shown by its file name, the other display styles by a single
            // space that stands for the picture. The name must agree with the one in the metadata.
            return withMetadata(style == Attachment::DisplayStyle::inline_ ? "file.pdf" : " ",
                                InlineMetadata::attachment(info));
        }
        case 4:
            return withMetadata("the label", InlineMetadata::link("https://example.com/page?q=1"));
        case 5: {
            CalendarManagerReminder reminder;
            reminder.setTitle("Call");
            return withMetadata("reminder", InlineMetadata::reminder(reminder, identifier()));
        }
        case 6:
            return withMetadata(" ", InlineMetadata::horizontalRule(identifier()));
        default:
            return AttributedString(word());
        }
    }

    // The level is drawn before the choice, even for headings, which have none. Body text takes
    // both remaining draws, five and six, and so comes up twice as often as any single other
    // style.
    ParagraphStyle style(const QList<Paragraph> &) {
        const quint64 level = quint64(pick(0, 3));
        switch (pick(0, 6)) {
        case 0: return ParagraphStyle::heading(HeadingLevel(pick(1, 6)));
        case 1: return ParagraphStyle::list(ListStyle::bulleted, level);
        case 2: return ParagraphStyle::list(ListStyle::numbered, level);
        case 3: return ParagraphStyle::checklist(level, pick(0, 1));
        case 4: return ParagraphStyle::preformatted(PreformattedContentType::text, level);
        default: return ParagraphStyle::body(level);
        }
    }

    std::mt19937 m_random;
    // Never reset, since identifiers must not repeat across the paragraphs of one generator.
    int m_counter = 0;
};

} // namespace transformertest

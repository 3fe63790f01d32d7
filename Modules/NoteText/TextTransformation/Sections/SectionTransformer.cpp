#include "TextTransformation/Sections/SectionTransformer.h"

#include <algorithm>
#include <span>
#include "Models/InlineMetadata.h"
#include "Models/InlineMetadataText.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "OrvexFoundation/Core/AttributeCorrespondence.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "Platform/Core/FastStringHash.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Text/StringUtilities.h"
#include "Models/ParagraphStyle.h"
#include "TextTransformation/Sections/SectionViewText.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"
#include "TextTransformation/Tokens/TextToken.h"
#include "TextTransformation/Transformers/ParagraphAttributeTransformer.h"
#include "TextTransformation/Transformers/ParagraphTransformer.h"
#include "TextTransformation/Transformers/TransformContext.h"
#include "TextTransformation/Widgets/ParagraphClusterWidgetTransformer.h"

namespace ondrix {

using platform::AttributedString;
using platform::FastStringSet;
using platform::MutableAttributedString;
using platform::Range;

namespace {

// The keys a paragraph terminator never carries: a line feed that took them
// from the character before it would draw a list marker, a placeholder or
// half a token on the next line, and removing a token that ends its
// paragraph by its runs would take the line break with it.
/// A paragraph written again keeps the selection mark its terminator had:
/// the new terminator would otherwise take the mark of the character before
/// it, and a caret at the paragraph's end would be found again after the
/// break, in the next paragraph.
void keepTerminatorSelectionMark(const MutableAttributedString &view, Range replaced, MutableAttributedString &text) {
    if (replaced.length == 0 || text.isEmpty())
        return;
    const QString &key = orvex::attributedStringKey(InlineMetadata::AttributeKey::selection);
    const QChar oldLast = view.string().at(replaced.end() - 1);
    const QChar newLast = text.string().back();
    const auto endsParagraph = [](QChar character) {
        return character == u'\n' || character == u'\r' || character == QChar(0x2029);
    };
    if (!endsParagraph(oldLast) || !endsParagraph(newLast))
        return;
    const QVariant mark = view.attribute(key, replaced.end() - 1);
    const Range terminator(text.length() - 1, 1);
    if (mark.isValid())
        text.addAttribute(key, mark, terminator);
    else
        text.removeAttribute(key, terminator);
}

const QList<QString> &terminatorKeys() {
    static const QList<QString> keys = [] {
        QList<QString> all = orvex::attributedStringKeys(InlineMetadata::decorativeKeys());
        all.append(orvex::attributedStringKeys(InlineMetadata::tokenKeys()));
        all.append(orvex::attributedStringKey(InlineMetadata::AttributeKey::reminder));
        all.append(TextToken::attributeName());
        return all;
    }();
    return keys;
}

// Which paragraphs a refresh rebuilds besides the changed ones: the unbroken
// block of paragraphs with attachments right before a changed paragraph
// (pictures lay out against their neighbours), the attachment paragraphs
// after it, and the numbered items of the list run that follows it (their
// numbers may have moved).
FastStringSet refreshSet(const QList<Paragraph> &paragraphs, const QSet<QString> &changedIdentifiers) {
    const FastStringSet changed = platform::fastStringSet(changedIdentifiers);
    FastStringSet refresh = changed;
    bool inRun = false;
    QList<QString> pending;
    for (const Paragraph &paragraph : paragraphs) {
        const ParagraphStyle style = paragraph.paragraphStyle();
        const std::optional<ParagraphStyle::ListProperties> list = style.listProperties();
        const bool numbered = list && list->listStyle == ListStyle::numbered;
        const bool attached = !paragraph.attachments().isEmpty();
        const bool isChanged = changed.contains(paragraph.identifier());
        const QString identifier = paragraph.identifier();
        if (!inRun) {
            if (isChanged) {
                for (const QString &waiting : pending)
                    refresh.insert(waiting);
                pending.clear();
                if (attached) {
                    pending.append(identifier);
                    refresh.insert(identifier);
                } else if (numbered) {
                    refresh.insert(identifier);
                }
                inRun = true;
            } else if (attached) {
                pending.append(identifier);
            } else {
                pending.clear();
            }
        } else if (attached) {
            pending.append(identifier);
            refresh.insert(identifier);
        } else if (style.isList() || isChanged) {
            pending.clear();
            if (numbered)
                refresh.insert(identifier);
        } else {
            pending.clear();
            inRun = false;
        }
    }
    return refresh;
}

/// Makes the view's whole paragraphs at `around` show the note's paragraphs
/// `before` up to `windowEnd`, leaving the view before and after `around`
/// untouched: paragraphs the view shows in place are kept (rebuilt when in
/// `refresh`), the others go and the missing ones come in. `seen` holds the
/// identifiers the view showed at `around` before anything changed. Gives
/// where the region ends afterwards.
template <typename Build>
qsizetype placeParagraphsInRegion(MutableAttributedString &view, Range around, const QList<Paragraph> &paragraphs,
                                  qsizetype before, qsizetype windowEnd, const FastStringSet &seen,
                                  const FastStringSet &refresh, const QSet<char32_t> &newParagraph, const Build &build) {
    const qsizetype count = paragraphs.size();
    FastStringSet placed;
    placed.reserve(size_t(windowEnd - before));
    // The view behind the region is never touched: it ends where the region ends.
    const qsizetype behind = view.length() - around.end();
    const auto regionEnd = [&] { return view.length() - behind; };
    qsizetype next = before;
    // A paragraph the view shows but the note does not (any more, or twice)
    // goes, with every one right after it that goes too, in one deletion:
    // a long insertion comes back as thousands of such paragraphs, and
    // deleting each alone would move the rest of the text each time.
    const auto goes = [&](Range paragraph) {
        if (next == windowEnd)
            return true;
        const std::optional<QString> identifier = viewtext::identifierIn(view, paragraph);
        return !identifier || placed.contains(*identifier);
    };
    const auto remove = [&](Range &range) {
        Range doomed = range;
        for (Range after = platform::paragraphRange(view.string(), range.end());
             doomed.end() < regionEnd() && !after.isNotFound() && after.length != 0 && after.location == doomed.end() &&
             goes(after);
             after = platform::paragraphRange(view.string(), after.end()))
            doomed.length += after.length;
        view.deleteCharacters(doomed);
        range = Range(doomed.location, 0);
        if (range.location < regionEnd())
            range = platform::paragraphRange(view.string(), range.location);
    };
    const auto deleteTail = [&](Range &range) {
        const qsizetype tail = regionEnd() - range.end();
        if (tail >= 1)
            view.deleteCharacters(Range(range.end(), tail));
        range = Range(regionEnd(), 0);
    };

    Range range = around.length > 0 ? platform::paragraphRange(view.string(), around.location) : Range(around.location, 0);
    while (range.location < regionEnd() && !range.isNotFound() && range.length != 0) {
        if (next == windowEnd) {
            remove(range);
            continue;
        }
        const std::optional<QString> identifier = viewtext::identifierIn(view, range);
        if (!identifier || placed.contains(*identifier)) {
            remove(range);
            continue;
        }
        // The note's paragraphs the view does not show yet go in together,
        // for the same reason.
        MutableAttributedString arriving;
        while (next < windowEnd && !seen.contains(paragraphs.at(next).identifier())) {
            arriving.append(build(next));
            placed.insert(paragraphs.at(next).identifier());
            ++next;
        }
        if (!arriving.isEmpty()) {
            view.insert(arriving, range.location);
            range.location += arriving.length();
        }
        if (next == windowEnd) {
            range.length = 0;
            deleteTail(range);
            continue;
        }
        if (paragraphs.at(next).identifier() == *identifier) {
            if (refresh.contains(*identifier)) {
                MutableAttributedString text = build(next);
                keepTerminatorSelectionMark(view, range, text);
                // A paragraph shown as it would be built stays untouched:
                // the view then has nothing to lay out again for it (a save
                // reads back every paragraph a long insertion brought).
                if (text.length() != range.length || platform::AttributedString(view.attributedSubstring(range)) != text)
                    view.replaceCharacters(range, text);
                range.length = text.length();
            } else if (next < count - 1 && range.end() == view.length() &&
                       !newParagraph.contains(viewtext::lastScalar(view.string()))) {
                // The view's last paragraph, kept as it is, is no longer the
                // note's last: without a terminator the paragraphs appended
                // after it would merge into it.
                viewtext::appendTerminator(view, terminatorKeys());
                range.length += 1;
            }
            placed.insert(*identifier);
            ++next;
        } else {
            // Out of place: the paragraph due here is matched or appended later.
            view.deleteCharacters(range);
            range.length = 0;
        }
        if (next < windowEnd)
            range = range.end() < regionEnd() ? platform::paragraphRange(view.string(), range.end())
                                              : Range(regionEnd(), 0);
        else
            deleteTail(range);
    }
    MutableAttributedString remaining;
    for (; next < windowEnd; ++next)
        remaining.append(build(next));
    if (!remaining.isEmpty())
        view.insert(remaining, regionEnd());
    return regionEnd();
}

/// Whether the note's `paragraph` is the one the view shows as `shown` in
/// all but its place: a paragraph's view text is made of its identifier,
/// text, style and place (and, for a numbered item, of the list items right
/// before it).
bool differsInPlaceAlone(const Paragraph &paragraph, const Paragraph &shown) {
    return paragraph.identifier() == shown.identifier() && paragraph.paragraphStyle() == shown.paragraphStyle() &&
           paragraph.contentText() == shown.contentText();
}

/// How many of `paragraphs`, from the first, the view shows when its last
/// line shows the note's last paragraph: all of them, or all but an empty
/// last one, which has no line of its own when the one before it ends in a
/// line feed (a whole read-back finds no paragraph after that line feed).
/// None when the view's last line shows neither.
std::optional<qsizetype> shownParagraphCount(const AttributedString &view, const QList<Paragraph> &paragraphs) {
    const QString &string = view.string();
    const qsizetype count = paragraphs.size();
    if (string.isEmpty() || count == 0 || !platform::isParagraphSeparator(string.back().unicode()))
        return count;
    const std::optional<QString> last =
        viewtext::identifierIn(view, platform::paragraphRange(string, Range(string.size() - 1, 0)));
    if (!last)
        return std::nullopt;
    if (*last == paragraphs.at(count - 1).identifier())
        return count;
    if (count >= 2 && *last == paragraphs.at(count - 2).identifier() && paragraphs.at(count - 1).contentText().isEmpty())
        return count - 1;
    return std::nullopt;
}

/// Where the view shows the paragraphs of `paragraphs` from `windowEnd` up
/// to `shownEnd` that `changed` names, with their new places; none when one
/// of them changed in more than its place against `shownParagraphs` (the
/// note the view shows after `around`, one for one), or is not shown where
/// it should be.
std::optional<QList<std::pair<Range, float>>>
movedParagraphPlaces(const MutableAttributedString &view, Range around, const QList<Paragraph> &paragraphs,
                     qsizetype windowEnd, qsizetype shownEnd, const FastStringSet &changed,
                     const QList<Paragraph> *shownParagraphs) {
    if (!shownParagraphs)
        return std::nullopt;
    // The note shown may end in an empty paragraph the view has no line for,
    // as may the note to show: they line up at the last paragraph shown.
    const std::optional<qsizetype> shownBefore = shownParagraphCount(view, *shownParagraphs);
    if (!shownBefore || *shownBefore < shownEnd - windowEnd)
        return std::nullopt;
    const qsizetype shownOffset = *shownBefore - shownEnd;
    QList<std::pair<Range, float>> places;
    qsizetype index = windowEnd;
    if (around.end() < view.length()) {
        for (const platform::ParagraphRange &shown :
             platform::paragraphRanges(view.string(), Range(around.end(), view.length() - around.end()))) {
            if (index == shownEnd)
                return std::nullopt;
            const Paragraph &paragraph = paragraphs.at(index);
            if (changed.contains(paragraph.identifier())) {
                if (!differsInPlaceAlone(paragraph, shownParagraphs->at(index + shownOffset)) ||
                    viewtext::identifierIn(view, shown.range) != paragraph.identifier())
                    return std::nullopt;
                places.append({shown.range, paragraph.priority()});
            }
            ++index;
        }
    }
    if (index != shownEnd)
        return std::nullopt;
    return places;
}

/// Sets the place a view paragraph at `range` carries to `priority`, on
/// every character that carries one, as the paragraph is built.
void setShownPriority(MutableAttributedString &view, Range range, float priority) {
    const orvex::StringAttribute place = InlineMetadata::paragraphPriority(priority).stringAttributeValue();
    QList<Range> carrying;
    view.enumerateAttribute(place.key(), range, {}, [&](const QVariant &value, Range stretch, bool &) {
        if (value.isValid())
            carrying.append(stretch);
    });
    for (const Range stretch : std::as_const(carrying))
        view.addAttribute(place.key(), place.value(), stretch);
}

} // namespace

SectionTransformer::SectionTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet,
                                       std::optional<AttributeTransformers> attributeTransformers,
                                       std::optional<ClusterTransformers> clusterTransformers)
    : m_sectionStyleSheet(std::move(sectionStyleSheet)),
      m_transformContext(std::make_shared<TransformContext>()),
      m_clusterTransformers(std::move(clusterTransformers)),
      m_attributeTransformers(std::move(attributeTransformers)) {}

SectionTransformer::~SectionTransformer() = default;

void SectionTransformer::setTransformContext(std::shared_ptr<TransformContext> transformContext) {
    m_transformContext = std::move(transformContext);
}

const QSet<char32_t> &SectionTransformer::newParagraphCharacters() {
    if (!m_newParagraphCharacters)
        m_newParagraphCharacters = QSet<char32_t>{0x000A, 0x000B, 0x000C, 0x000D, 0x0085, 0x2029};
    return *m_newParagraphCharacters;
}

void SectionTransformer::setNewParagraphCharacters(const QSet<char32_t> &characters) {
    m_newParagraphCharacters = characters;
}

SectionTransformer::AttributeTransformers SectionTransformer::attributeTransformersForPass() {
    if (!m_attributeTransformers)
        return ParagraphTransformer::defaultAttributeTransformers(m_sectionStyleSheet);
    for (const std::shared_ptr<ParagraphAttributeTransformer> &transformer : *m_attributeTransformers)
        transformer->setSectionStyleSheet(m_sectionStyleSheet);
    return *m_attributeTransformers;
}

SectionTransformer::ClusterTransformers SectionTransformer::clusterTransformersForPass() {
    const ClusterTransformers transformers =
        m_clusterTransformers ? *m_clusterTransformers
                              : ParagraphClusterWidgetTransformer::defaultClusterTransformers(m_sectionStyleSheet);
    for (const std::shared_ptr<ParagraphClusterWidgetTransformer> &transformer : transformers)
        transformer->setTransformContext(m_transformContext);
    return transformers;
}

MutableAttributedString SectionTransformer::builtParagraph(ParagraphTransformer &paragraphTransformer,
                                                          const QList<Paragraph> &paragraphs, qsizetype index) {
    const Paragraph &paragraph = paragraphs.at(index);
    MutableAttributedString text = paragraphTransformer.transformToView(
        paragraph, std::span<const Paragraph>(paragraphs.constData(), size_t(index)));
    const QSet<char32_t> &newParagraph = newParagraphCharacters();
    if (index < paragraphs.size() - 1 && (text.isEmpty() || !newParagraph.contains(viewtext::lastScalar(text.string())))) {
        const bool blank = text.isEmpty();
        text.replaceCharacters(Range(text.length(), 0), QStringLiteral("\n"));
        // A blank paragraph is its terminator alone, and that carries its
        // identity: without it the paragraph would be read back as a new
        // one after every edit, and shown again with everything below it.
        if (blank) {
            addInlineMetadata(text, InlineMetadata::paragraphIdentifier(paragraph.identifier()), text.wholeRange());
            addInlineMetadata(text, InlineMetadata::paragraphPriority(paragraph.priority()), text.wholeRange());
        }
    }
    viewtext::normalizeTerminator(text, newParagraph, terminatorKeys());
    return text;
}

void SectionTransformer::transformToView(const Section &section, MutableAttributedString &view,
                                         const std::optional<QSet<QString>> &changedParagraphIdentifiers) {
    // A context of its own: showing a note reads none of the caller's flags.
    ParagraphTransformer paragraphTransformer(m_sectionStyleSheet, attributeTransformersForPass());
    const QList<Paragraph> &paragraphs = section.paragraphs();
    const qsizetype count = paragraphs.size();

    // Who the view shows now, taken before anything changes.
    // These sets are probed for every paragraph on every keystroke.
    FastStringSet seen;
    seen.reserve(size_t(count));
    if (!view.isEmpty()) {
        for (const platform::ParagraphRange &paragraph : platform::paragraphRanges(view.string())) {
            if (const std::optional<QString> identifier = viewtext::identifierIn(view, paragraph.range))
                seen.insert(*identifier);
        }
    }

    FastStringSet refresh;
    if (!changedParagraphIdentifiers) {
        for (const Paragraph &paragraph : paragraphs)
            refresh.insert(paragraph.identifier());
    } else {
        refresh = refreshSet(paragraphs, *changedParagraphIdentifiers);
    }

    const auto build = [&](qsizetype index) { return builtParagraph(paragraphTransformer, paragraphs, index); };
    placeParagraphsInRegion(view, Range(0, view.length()), paragraphs, 0, count, seen, refresh, newParagraphCharacters(),
                            build);

    for (const std::shared_ptr<ParagraphClusterWidgetTransformer> &transformer : clusterTransformersForPass())
        transformer->transformToView(view);
}

std::optional<SectionTransformer::AroundWindow>
SectionTransformer::windowAround(const AttributedString &view, Range around, const QList<Paragraph> &paragraphs) {
    const QString &string = view.string();
    const qsizetype count = paragraphs.size();
    qsizetype before = 0;
    qsizetype windowEnd = count;
    qsizetype shownEnd = count;
    if (around.location > 0) {
        const std::optional<QString> shown =
            viewtext::identifierIn(view, platform::paragraphRange(string, Range(around.location - 1, 0)));
        if (!shown)
            return std::nullopt;
        // Looked for from the note's end, where long insertions and most
        // typing go.
        qsizetype index = count - 1;
        while (index >= 0 && paragraphs.at(index).identifier() != *shown)
            --index;
        if (index < 0)
            return std::nullopt;
        before = index + 1;
    }
    if (around.end() < string.size()) {
        // The view behind the edits shows the note's paragraphs behind them
        // one for one, but for an empty last paragraph it has no line for.
        const std::optional<qsizetype> shownCount = shownParagraphCount(view, paragraphs);
        if (!shownCount)
            return std::nullopt;
        shownEnd = *shownCount;
        const std::optional<QString> shown =
            viewtext::identifierIn(view, platform::paragraphRange(string, Range(around.end(), 0)));
        if (!shown)
            return std::nullopt;
        qsizetype index = before;
        while (index < shownEnd && paragraphs.at(index).identifier() != *shown)
            ++index;
        if (index == shownEnd)
            return std::nullopt;
        windowEnd = index;
    }
    return AroundWindow{before, windowEnd, shownEnd};
}

bool SectionTransformer::transformToViewAround(const Section &section, MutableAttributedString &view,
                                               const QSet<QString> &changedParagraphIdentifiers, Range changedRange,
                                               const QList<Paragraph> *shownParagraphs) {
    const QList<Paragraph> &paragraphs = section.paragraphs();
    const qsizetype count = paragraphs.size();
    const qsizetype length = view.length();
    if (count == 0 || length == 0 || changedRange.location < 0 || changedRange.end() > length)
        return false;
    // The whole paragraphs the changes touch; the view before and after them
    // shows the note's paragraphs before and after them, one for one.
    Range around = platform::paragraphRange(view.string(), changedRange);
    if (around.length > length / 2 || !viewtext::objectsLeaveWindowAlone(view, around, changedParagraphIdentifiers))
        return false;
    const std::optional<AroundWindow> found = windowAround(view, around, paragraphs);
    if (!found)
        return false;
    // Named, not bound: a lambda below uses them.
    const qsizetype before = found->begin;
    qsizetype windowEnd = found->end;
    const qsizetype shownEnd = found->shownEnd;
    // A change may renumber the list after it: its items are shown again
    // with the changes (an item numbers itself by the list items right
    // before it, so the list ends what may move).
    if (windowEnd < count && paragraphs.at(windowEnd).paragraphStyle().isList()) {
        while (windowEnd < count && around.end() < length && paragraphs.at(windowEnd).paragraphStyle().isList()) {
            const Range item = platform::paragraphRange(view.string(), Range(around.end(), 0));
            if (viewtext::identifierIn(view, item) != paragraphs.at(windowEnd).identifier())
                return false;
            around.length += item.length;
            ++windowEnd;
        }
        if ((around.end() == length && windowEnd < shownEnd) || around.length > length / 2 ||
            !viewtext::objectsLeaveWindowAlone(view, around, changedParagraphIdentifiers))
            return false;
        // Grown to the view's end, the region shows the note's end too.
        if (around.end() == length)
            windowEnd = count;
    }
    // A change lays out again the pictures next to it: those must lie
    // within the changes too.
    if (before > 0 && !paragraphs.at(before - 1).attachments().isEmpty())
        return false;
    if (windowEnd < count &&
        (!paragraphs.at(windowEnd).attachments().isEmpty() || paragraphs.at(windowEnd).paragraphStyle().isList()))
        return false;
    const QList<Paragraph> window = paragraphs.mid(before, windowEnd - before);
    FastStringSet windowIdentifiers;
    windowIdentifiers.reserve(size_t(window.size()));
    for (const Paragraph &paragraph : window)
        windowIdentifiers.insert(paragraph.identifier());
    FastStringSet strangers;
    for (const QString &identifier : changedParagraphIdentifiers)
        if (!windowIdentifiers.contains(identifier))
            strangers.insert(identifier);
    // A change before the others moves every paragraph after it to another
    // place: those that changed in nothing else keep their view text but
    // for the place it carries, which is set where they are shown.
    QList<std::pair<Range, float>> moved;
    if (!strangers.empty()) {
        for (qsizetype index = 0; index < before; ++index)
            if (strangers.contains(paragraphs.at(index).identifier()))
                return false;
        std::optional<QList<std::pair<Range, float>>> places =
            movedParagraphPlaces(view, around, paragraphs, windowEnd, shownEnd, strangers, shownParagraphs);
        if (!places)
            return false;
        moved = std::move(*places);
    }

    ParagraphTransformer paragraphTransformer(m_sectionStyleSheet, attributeTransformersForPass());
    const FastStringSet refresh = refreshSet(window, changedParagraphIdentifiers);
    FastStringSet seen;
    seen.reserve(size_t(window.size()));
    for (const platform::ParagraphRange &paragraph : platform::paragraphRanges(view.string(), around)) {
        if (const std::optional<QString> identifier = viewtext::identifierIn(view, paragraph.range))
            seen.insert(*identifier);
    }
    const auto build = [&](qsizetype index) { return builtParagraph(paragraphTransformer, paragraphs, index); };
    const qsizetype regionEnd =
        placeParagraphsInRegion(view, around, paragraphs, before, windowEnd, seen, refresh, newParagraphCharacters(), build);
    // The paragraphs behind the region moved with its end.
    const qsizetype shift = view.length() - length;
    for (const auto &[shown, priority] : std::as_const(moved))
        setShownPriority(view, Range(shown.location + shift, shown.length), priority);

    // The view before and after the changes was shown as the transformers
    // leave it (it holds no widget, and they refused any cluster there):
    // they have something to do only when the changes brought a cluster.
    const Range region(around.location, regionEnd - around.location);
    const ClusterTransformers clusters = clusterTransformersForPass();
    const bool bringsCluster = std::any_of(clusters.cbegin(), clusters.cend(), [&](const auto &transformer) {
        return orvex::firstMatch(view, orvex::attributedStringKey(transformer->metadataAttributeKey()), region).has_value();
    });
    if (bringsCluster) {
        for (const std::shared_ptr<ParagraphClusterWidgetTransformer> &transformer : clusters)
            transformer->transformToView(view);
    }
    return true;
}

Section SectionTransformer::transformFromView(const AttributedString &viewString, const Section &existingSection) {
    std::optional<QSet<QString>> none;
    return transformFromView(viewString, existingSection, none);
}

AttributedString SectionTransformer::normalized(const AttributedString &viewText) {
    const Section section = transformFromView(viewText, Section());
    MutableAttributedString view;
    transformToView(section, view, std::nullopt);
    return view;
}

QVariantMap SectionTransformer::fullyStyledAttributes(const QVariantMap &partialAttributes) {
    const AttributedString sample(QStringLiteral("dazizevarozeva"), partialAttributes);
    const AttributedString styled = normalized(sample);
    // Some attributes shrink the sample (a picture becomes one character):
    // the last character then stands for the run, and nothing left means
    // nothing was added.
    if (styled.isEmpty())
        return partialAttributes;
    return styled.attributes(std::min<qsizetype>(10, styled.length() - 1));
}

QList<Paragraph> paragraphs(const AttributedString &viewText, Range in, SectionTransformer &using_) {
    return using_.transformFromView(viewText.attributedSubstring(in), Section()).paragraphs();
}

} // namespace ondrix

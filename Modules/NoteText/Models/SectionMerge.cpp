/*
 * Merges two edited copies of a note against their common ancestor. Section::merged settles the
 * single fields one by one, most through the shared three-way merge and some by rules of their
 * own, then merges the paragraph lists and renumbers the result. Along the way it gathers the
 * identifiers of the paragraphs that may differ from own's, which the caller gets together with
 * the merged note.
 */
#include "Models/SectionMerge.h"

#include <QVariantMap>
#include "OrvexFoundation/Core/Prioritizable.h"
#include "OrvexFoundation/Merging/ValueMerge.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/KeyValuePairs.h"

namespace ondrix {

ParagraphListMergeResult mergedParagraphs(const QList<Paragraph> &own, const QList<Paragraph> &counterpart,
                                          const QList<Paragraph> &commonAncestor, orvex::MergeContext *context,
                                          const std::optional<BranchParagraphChanges> &branchChanges) {
    orvex::ListMergeResult<Paragraph> merged =
        orvex::mergedListReportingChanges(own, counterpart, commonAncestor, context, branchChanges, orvex::priorityOrder);

    // A paragraph both sides kept is reported only when its merge changed
    // it, so merging unchanged notes reports nothing and the caller saves
    // and redraws only what really differs.
    if (!merged.changedIdentifiers.isEmpty()) {
        const QHash<QString, Paragraph> ownByIdentifier = orvex::elementsByKey(own);
        // Only paragraphs present in the merged list can be taken off the report. Dropped ones are
        // not visited and added ones are not found among own's, so both stay reported. The const
        // view keeps the loop from detaching the list.
        for (const Paragraph &paragraph : std::as_const(merged.elements)) {
            const auto ownParagraph = ownByIdentifier.constFind(paragraph.identifier());
            if (ownParagraph != ownByIdentifier.cend() && *ownParagraph == paragraph)
                merged.changedIdentifiers.remove(paragraph.identifier());
        }
    }
    return {std::move(merged.elements), std::move(merged.changedIdentifiers)};
}

namespace {

/// Own's, counterpart's and ancestor's event properties (S, C, A): a side
/// that kept the ancestor's gives way; then a missing side gives way; when
/// both changed them, the side edited later wins (equal times: the
/// counterpart), and own's when either edit time is unknown.
std::optional<QVariantMap> mergedEventProperties(const Section &own, const Section &counterpart,
                                                 const Section &commonAncestor) {
    const std::optional<QVariantMap> s = own.eventProperties();
    const std::optional<QVariantMap> c = counterpart.eventProperties();
    const std::optional<QVariantMap> a = commonAncestor.eventProperties();
    // An untouched side yields even to an absent value: when own still equals the ancestor and the
    // counterpart has no properties, the result has none. If own had changed them, the later test
    // for a missing counterpart would keep own's, so an edit outlives a removal.
    if (s && a && orvex::dictionariesEqual(*s, *a))
        return c;
    if (c && a && orvex::dictionariesEqual(*c, *a))
        return s;
    if (!c)
        return s;
    if (!s)
        return c;
    // Both sides have properties here but the ancestor has none; own's are kept without looking at
    // the edit times.
    if (!a)
        return s;
    const std::optional<platform::Date> ownEdited = own.editedDate();
    const std::optional<platform::Date> counterpartEdited = counterpart.editedDate();
    if (ownEdited && counterpartEdited)
        return *ownEdited > *counterpartEdited ? s : c;
    return s;
}

// Two known dates give the later one, whatever the ancestor says. Only when a side has no date
// does the ordinary three-way merge decide.
std::optional<platform::Date> mergedEditedDate(const Section &own, const Section &counterpart,
                                               const Section &commonAncestor, orvex::MergeContext *context) {
    const std::optional<platform::Date> s = own.editedDate();
    const std::optional<platform::Date> c = counterpart.editedDate();
    if (s && c)
        return *s > *c ? s : c;
    return orvex::merged(s, c, commonAncestor.editedDate(), context);
}

} // namespace

SectionMergeResult Section::merged(const Section &counterpart, const Section &commonAncestor,
                                   orvex::MergeContext *context,
                                   const std::optional<orvex::BranchChanges> &branchParagraphChanges) const {
    const Section &c = counterpart;
    const Section &a = commonAncestor;
    // Starting from a copy of own means that whatever is not set below keeps own's value. The
    // merges read from this note and not from the result, so no field depends on one merged before
    // it.
    Section result = *this;
    result.setTemplateIdentifier(orvex::merged(templateIdentifier(), c.templateIdentifier(), a.templateIdentifier(), context));
    result.setTitle(orvex::merged(title(), c.title(), a.title(), context));
    result.setStartDate(orvex::merged(startDate(), c.startDate(), a.startDate(), context));
    result.setEndDate(orvex::merged(endDate(), c.endDate(), a.endDate(), context));
    result.setTimeZoneIdentifier(orvex::merged(timeZoneIdentifier(), c.timeZoneIdentifier(), a.timeZoneIdentifier(), context));
    result.setEventIdentifier(orvex::merged(eventIdentifier(), c.eventIdentifier(), a.eventIdentifier(), context));
    result.setPriority(orvex::merged(priority(), c.priority(), a.priority(), context));
    // Set on either side means set in the result, without asking the ancestor. The deletion mark
    // below follows the same rule, so an edit on one side does not bring back a note deleted on
    // the other.
    result.setIsBuiltIn(c.isBuiltIn() || isBuiltIn());
    result.setIsHidden(orvex::merged(isHidden(), c.isHidden(), a.isHidden(), context));
    result.setIsCollapsed(orvex::merged(isCollapsed(), c.isCollapsed(), a.isCollapsed(), context));
    result.setMarkedDeleted(c.markedDeleted() || markedDeleted());
    result.setType(orvex::mergedRawValue(type(), c.type(), a.type(), context));
    result.setStatus(orvex::mergedRawValue(status(), c.status(), a.status(), context));
    result.setEventProperties(mergedEventProperties(*this, c, a));
    result.setEditedDate(mergedEditedDate(*this, c, a, context));

    ParagraphListMergeResult paragraphs =
        mergedParagraphs(this->paragraphs(), c.paragraphs(), a.paragraphs(), context, branchParagraphChanges);
    result.setParagraphs(paragraphs.paragraphs);
    QList<Paragraph> renumbered = result.paragraphs();
    // Renumbering changes the list in place and returns identifiers that join the report, since a
    // paragraph whose content merged to own's can still get another priority. The list has to be
    // stored again afterwards, or the new priorities would be lost.
    paragraphs.ownChangedParagraphs.unite(orvex::updatePriorities(renumbered));
    result.setParagraphs(renumbered);
    return {std::move(result), std::move(paragraphs.ownChangedParagraphs)};
}

Section Section::merged(const Section &counterpart, const Section &commonAncestor, orvex::MergeContext *context) const {
    return merged(counterpart, commonAncestor, context, std::nullopt).mergedSection;
}

// Only the paragraphs are handed on; the note's own fields add nothing to the context here.
void Section::deleteObsoleteValues(const Section &ancestor, orvex::MergeContext &context) const {
    orvex::deleteObsoleteValues(paragraphs(), ancestor.paragraphs(), context);
}

} // namespace ondrix

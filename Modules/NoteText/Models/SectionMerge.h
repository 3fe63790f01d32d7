#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "OrvexFoundation/Merging/ListMerge.h"

namespace orvex {
class MergeContext;
}

namespace ondrix {

/// The paragraphs each side changed since the common ancestor, when the
/// caller knows them: `own` and `counterpart` sets of identifiers.
using BranchParagraphChanges = orvex::BranchChanges;

/// A merged note and the identifiers of the paragraphs in which it may
/// differ from own's note.
struct ONDRIX_NOTE_TEXT_EXPORT SectionMergeResult {
    Section mergedSection;
    QSet<QString> ownChangedParagraphs;
};

/// A merged paragraph list (sorted by priority, then identifier) and the
/// identifiers of the paragraphs in which it may differ from own's list.
struct ONDRIX_NOTE_TEXT_EXPORT ParagraphListMergeResult {
    QList<Paragraph> paragraphs;
    QSet<QString> ownChangedParagraphs;
};

/// Three-way merge of a note's paragraphs, paired by identifier (the first of
/// repeated identifiers counts). A deletion on either side wins; a paragraph
/// one side removed is dropped; what both kept is merged paragraph by
/// paragraph, unless the branch changes say neither side touched it. Every
/// paragraph of the three lists the result lacks is handed to the context in
/// one call. A paragraph is reported as changed when it was dropped, added
/// from the counterpart, or came out of its merge different from own's.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT ParagraphListMergeResult mergedParagraphs(const QList<Paragraph> &own, const QList<Paragraph> &counterpart,
                                                        const QList<Paragraph> &commonAncestor,
                                                        orvex::MergeContext *context,
                                                        const std::optional<BranchParagraphChanges> &branchChanges);

} // namespace ondrix

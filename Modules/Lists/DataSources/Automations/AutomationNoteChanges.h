#pragma once
#include "OndrixListsExport.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include "Automation/Automation.h"

namespace platform {
class AttributedString;
}

namespace ondrix {

class AutomationEventCalendar;
class DataSourceStack;
class Section;

// The content changes of one automation applied to one note in memory.
// Attachment files are copied into the note's store at once; the note
// itself is saved by the caller.

/// Applies the changes in order: text, styled text and attachments become
/// new paragraphs after the note's (with `replaceText`, the paragraphs the
/// note holds before each text are first marked deleted), the other changes
/// set the note's type, title, days, flags and event link. Ends by stamping
/// the edit date, also for an empty list. Throws `DataSourceStackError`
/// before any change when the library has no UI database or the note no
/// store; a failing attachment ends it with its error, the changes before
/// it applied.
ONDRIX_LISTS_EXPORT void apply(DataSourceStack &stack, const QList<Automation::SectionUpdate::Change> &changes, Section &section,
           bool replaceText, AutomationEventCalendar *eventCalendar);

/// The text with every text command (date, time, now) carried out; other
/// text actions stay as written.
[[nodiscard]] ONDRIX_LISTS_EXPORT QString expandTextCommands(const QString &text);
/// The same for styled text: each output takes the attributes its command began with.
[[nodiscard]] ONDRIX_LISTS_EXPORT platform::AttributedString expandTextCommandsInAttributedString(const platform::AttributedString &text);

/// The one-character text of an attachment: U+FFFC carrying the attachment's
/// inline metadata (thumbnail with details and large unless asked otherwise).
[[nodiscard]] ONDRIX_LISTS_EXPORT platform::AttributedString attachmentText(const QByteArray &data, const QString &filename,
                                                        const QString &blobIdentifier,
                                                        const std::optional<Attachment::DisplayStyle> &displayStyle,
                                                        const std::optional<Attachment::DisplaySize> &displaySize);

} // namespace ondrix

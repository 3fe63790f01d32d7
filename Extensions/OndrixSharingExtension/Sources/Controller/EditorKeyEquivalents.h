#pragma once
#include "OndrixShareKitExport.h"
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <qnamespace.h>

class QKeyEvent;

namespace ondrix {

class SectionTextViewController;
class ShareViewController;

/// The body editor's key equivalents, and the one place that maps the
/// system's modifier names to this platform's keys: Command is Ctrl, Option
/// is Alt and Control is Meta (Qt has no Function modifier). Desktops keep
/// most Meta (Super) chords for themselves, so a chord with Control and
/// without Option is also typed with Alt in Meta's place: Ctrl+Alt+1 makes a
/// heading as Ctrl+Meta+1 does. Change the mapping here only.
class ONDRIX_SHARE_KIT_EXPORT EditorKeyEquivalents {
public:
    enum class Command {
        bodyStyle, heading1, heading2, heading3, heading4, preformatted,
        numberedList, bulletedList, checklist, checkedItems,
        increaseIndentation, decreaseIndentation,
        bold, italic, underline, fixedWidth, strikethrough, superscript, subscriptStyle,
        tag, person,
    };
    struct Row {
        Qt::KeyboardModifiers modifiers;
        QString character;
        Command command;
        bool resetsUndoCounters = false;
        bool onlyWhenEditable = false;
    };

    static constexpr Qt::KeyboardModifier command = Qt::ControlModifier;
    static constexpr Qt::KeyboardModifier option = Qt::AltModifier;
    static constexpr Qt::KeyboardModifier control = Qt::MetaModifier;
    static constexpr Qt::KeyboardModifier shift = Qt::ShiftModifier;

    /// The modifiers that take part in matching (the keypad flag is not one).
    [[nodiscard]] static Qt::KeyboardModifiers relevantModifiers(Qt::KeyboardModifiers modifiers);
    /// The event's character ignoring modifiers other than Shift ("I" for
    /// Ctrl+Shift+I, "\r" for Return); empty when the key has none.
    [[nodiscard]] static QString characterIgnoringModifiers(const QKeyEvent &event);

    [[nodiscard]] static const QList<Row> &bodyRows();
    /// Whether a chord (its relevant modifiers) is the row's: exactly its
    /// modifiers, or Alt in place of the row's Control when it has no Option.
    [[nodiscard]] static bool chordMatches(Qt::KeyboardModifiers rowModifiers, Qt::KeyboardModifiers chord);
    /// The row that matches, if any.
    [[nodiscard]] static std::optional<Row> match(Qt::KeyboardModifiers modifiers, const QString &character);

    /// The body editor's handling: runs a matching command, else offers the
    /// chord to the share controller (when there is one). False when the
    /// view's own handling should have it. The view's undo counters live in
    /// the view, which passes how to reset them.
    static bool performBodyKeyEquivalent(Qt::KeyboardModifiers modifiers, const QString &character, bool isEditable,
                                         SectionTextViewController &textViewController, ShareViewController *controller,
                                         const std::function<void()> &resetUndoCounters = {});
    /// The title editor's handling: the share controller only.
    static bool performTitleKeyEquivalent(Qt::KeyboardModifiers modifiers, const QString &character,
                                          ShareViewController *controller);

    /// Runs one command in a command frame: the typing attributes are not
    /// re-read from the selection while it runs, and the edit is reported.
    static void run(Command command, SectionTextViewController &textViewController);
};

} // namespace ondrix

#pragma once
#include "OndrixMacEditorExport.h"
#include <QList>
#include <QString>
#include <Qt>

class QKeyEvent;

namespace ondrix {

/// The keys of the text views and the commands they send, in one table.
/// The commands carry the text system's names ("insertNewline",
/// "deleteWordBackward", …); where those name a Mac key, this desktop's
/// convention stands in: Command becomes Ctrl, Option becomes Alt, and
/// the word and line keys are the ones Linux text fields use.
class ONDRIX_MAC_EDITOR_EXPORT KeyBindings {
public:
    struct Binding {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString command;
    };

    /// Every binding; the first match wins.
    [[nodiscard]] static const QList<Binding> &table();
    /// The command of a key press; empty when the key types text (or nothing).
    [[nodiscard]] static QString command(const QKeyEvent &event);
    [[nodiscard]] static QString command(int key, Qt::KeyboardModifiers modifiers);
    /// Whether exactly this one modifier is held (Shift, Ctrl, Alt or Meta;
    /// this platform reports no Caps Lock or function flag).
    [[nodiscard]] static bool isExactly(Qt::KeyboardModifiers held, Qt::KeyboardModifier modifier);
};

} // namespace ondrix

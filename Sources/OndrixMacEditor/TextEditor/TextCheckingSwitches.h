#pragma once
#include "OndrixMacEditorExport.h"
#include <QHash>
#include <QString>
#include "OndrixMacEditor/TextEditor/TextViewPreference.h"

namespace platform {
class UserDefaults;
} // namespace platform

namespace ondrix {

/// The text-checking switches of one text view. A view with an identifier
/// keeps them in the defaults under it, shared with every view of that
/// identifier, and what is stored there wins; otherwise a switch is what
/// this view was given, else its initial value. A measuring view (one used
/// as a prototype) reads every switch off and stores nothing, and spell
/// checking stays off until the view allows it.
class ONDRIX_MAC_EDITOR_EXPORT TextCheckingSwitches {
public:
    /// How the view stands towards its switches when one is read or set.
    struct Owner {
        QString identifier;
        bool isUsedInPrototype = false;
        bool spellCheckIsAllowed = false;
    };
    using InitialValue = bool (*)(TextViewPreference preference);

    explicit TextCheckingSwitches(InitialValue initialValue);

    [[nodiscard]] bool value(TextViewPreference preference, const Owner &owner,
                             const platform::UserDefaults &defaults) const;
    /// Gives the view the value and stores it under its identifier (not in a
    /// measuring view, nor without an identifier).
    void setValue(TextViewPreference preference, bool on, const Owner &owner, platform::UserDefaults &defaults);
    /// Gives the view the value without storing it.
    void give(TextViewPreference preference, bool on) { m_given.insert(preference, on); }

private:
    InitialValue m_initialValue;
    QHash<TextViewPreference, bool> m_given;
};

} // namespace ondrix

/*
 * Settles each text-checking switch by a fixed order: the prototype and spell-checking vetoes, the
 * stored value, the value given to this view, then the initial value.
 */
#include "OndrixMacEditor/TextEditor/TextCheckingSwitches.h"

#include "Platform/Defaults/UserDefaults.h"

namespace ondrix {

TextCheckingSwitches::TextCheckingSwitches(InitialValue initialValue) : m_initialValue(initialValue) {}

bool TextCheckingSwitches::value(TextViewPreference preference, const Owner &owner,
                                 const platform::UserDefaults &defaults) const {
    if (owner.isUsedInPrototype)
        return false;
    if (preference == TextViewPreference::continuousSpellChecking && !owner.spellCheckIsAllowed)
        return false;
    // With false stored and true given, the switch reads false.
    if (!owner.identifier.isEmpty()) {
        if (const std::optional<bool> stored = storedTextViewPreference(defaults, preference, owner.identifier))
            return *stored;
    }
    const auto given = m_given.constFind(preference);
    if (given != m_given.cend())
        return *given;
    // A null function counts as off.
    return m_initialValue ? m_initialValue(preference) : false;
}

void TextCheckingSwitches::setValue(TextViewPreference preference, bool on, const Owner &owner,
                                    platform::UserDefaults &defaults) {
    // Kept in the view before the early return, so a view without an identifier still reads back
    // what was set.
    give(preference, on);
    if (owner.isUsedInPrototype || owner.identifier.isEmpty())
        return;
    defaults.set(on, textViewPreferenceKey(preference, owner.identifier));
}

} // namespace ondrix

#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

namespace ondrix {

/// The preference values text transformations and the editor use: the
/// formats text commands remember, whether typed reminders are all-day and
/// whether a ticked checkbox clicks. Every one of them is a shared
/// preference, named by its key. Transformations and the editor reach them
/// through their context and never through the library's storage, which
/// lies above them; the library's preferences install themselves as the
/// standard provider when the library loads.
class ONDRIX_NOTE_TEXT_EXPORT TransformPreferences {
public:
    virtual ~TransformPreferences();

    /// The value of the shared preference; invalid when there is none.
    [[nodiscard]] virtual QVariant value(const QString &key) const = 0;
    /// The value read as a switch, as the preferences read one; none when absent.
    [[nodiscard]] virtual std::optional<bool> boolValue(const QString &key) const = 0;
    /// Stores the value; an invalid value removes the key.
    virtual void setValue(const QVariant &value, const QString &key) = 0;

    /// The provider a context uses unless it was given one; none until the
    /// library's preferences have installed theirs.
    [[nodiscard]] static std::shared_ptr<TransformPreferences> standard();
    static void setStandard(std::shared_ptr<TransformPreferences> preferences);
};

} // namespace ondrix

#pragma once
#include "OndrixShareKitExport.h"
#include <QString>
#include <QStringList>

namespace ondrix {

/// Whether a title matches what the user typed into a search field: every
/// word of the search must occur in the title, ignoring case and accents.
class ONDRIX_SHARE_KIT_EXPORT StringMatcher {
public:
    explicit StringMatcher(const QString &searchString);
    [[nodiscard]] bool matches(const QString &text) const;

private:
    QStringList m_terms;
};

} // namespace ondrix

#pragma once
#include <QString>

namespace ondrix {

/// The note a row of the search index belongs to, with its project.
struct ContentOwner {
    QString documentIdentifier;
    QString sectionIdentifier;
    friend bool operator==(const ContentOwner &, const ContentOwner &) = default;
};

} // namespace ondrix

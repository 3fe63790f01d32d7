#pragma once
#include <QString>
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

/// A drawing file that cannot be written.
class DrawingArchiveError : public orvex::Error {
public:
    explicit DrawingArchiveError(const QString &detail);
    ~DrawingArchiveError() override;
};

} // namespace ondrix

#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include <optional>

namespace orvex {

/// An account's credentials as the application holds them. A plain value with
/// no text form of its own: whoever shows or logs one must leave the password out.
struct ORVEX_FOUNDATION_EXPORT Credentials {
    std::optional<QString> emailAddress;
    std::optional<QString> password;
    std::optional<QString> appleID;
};

} // namespace orvex

/*
 * Keeps the bundle in a function-local static, which C++ initialises once even when several
 * threads arrive together.
 */
#include "Core/FoundationBundle.h"

#include "Platform/Resources/Bundle.h"

namespace ondrix {

const platform::Bundle &foundationBundle() {
    static const platform::Bundle bundle = platform::Bundle::named(QStringLiteral("OndrixFoundation"));
    return bundle;
}

} // namespace ondrix

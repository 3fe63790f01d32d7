#pragma once
#include <QJsonObject>
#include <QString>
#include "FakeDropboxServer.h"

namespace testdoubles {

/// Why `argument` breaks the rules of `route`'s argument in the public route
/// definitions (field names, types, lengths, patterns, ranges); empty when it
/// keeps them. Unknown fields break them, as the hosts refuse those too.
[[nodiscard]] QString argumentViolation(FakeDropboxServer::Route route, const QJsonObject &argument);

} // namespace testdoubles

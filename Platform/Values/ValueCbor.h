#pragma once
#include "OndrixPlatformExport.h"
#include <QByteArray>
#include <QCborValue>
#include <QVariant>
#include "Platform/Core/Error.h"

namespace platform {

/// CBOR that is malformed or holds something no value encodes to.
class ONDRIX_PLATFORM_EXPORT ValueDecodingError : public Error {
public:
    explicit ValueDecodingError(const QString &reason);
    ~ValueDecodingError() override;
};

// The lossless CBOR form of values, in which stores keep them.
//   absent (invalid QVariant)  undefined
//   null object                null
//   bool                       true / false
//   integers                   integer; above the qint64 range a positive bignum (tag 2)
//   double                     double
//   float                      tag `cborFloatTag` around a double, so it comes back a float
//   QString / QByteArray       text string / byte string
//   QDateTime                  tag `cborDateTag` around milliseconds since 1970 UTC
//                              (null for an invalid date); the instant is kept, the zone is not
//   QUrl / QUuid               tag 32 / tag 37
//   QVariantList, QStringList  array
//   QVariantMap, QVariantHash  map with text keys (read back as QVariantMap)
//   AttributedString           tag `cborAttributedStringTag` around
//                              [text, [[length, {attributes}], ...]]
// Identity objects, types of no family and URLs that do not survive Qt's URL
// parser (invalid ones) have no CBOR form: they are left out of lists and
// maps, and alone encode as undefined. Standard date tags (0, 1) are not read:
// only what the encoder writes is.

/// Our own tags, from the unassigned part of the tag space ("ONDX" and on).
inline constexpr quint64 cborAttributedStringTag = 0x4F4E4458;
inline constexpr quint64 cborFloatTag = 0x4F4E4459;
inline constexpr quint64 cborDateTag = 0x4F4E445A;

[[nodiscard]] ONDRIX_PLATFORM_EXPORT QCborValue cborFromValue(const QVariant &value);
/// Throws ValueDecodingError for anything the encoder does not write (an
/// unknown tag, a map key that is not text, a run list that does not match
/// its text, nesting deeper than 512).
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QVariant valueFromCbor(const QCborValue &cbor);

[[nodiscard]] ONDRIX_PLATFORM_EXPORT QByteArray encodeValue(const QVariant &value);
/// Throws ValueDecodingError for malformed bytes, bytes after the one value,
/// and everything `valueFromCbor` rejects.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QVariant decodeValue(const QByteArray &bytes);
/// The same through a QCborValue tree (`valueFromCbor`): slower, kept as
/// the reference the direct reader is checked against.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QVariant decodeValueThroughTree(const QByteArray &bytes);

} // namespace platform

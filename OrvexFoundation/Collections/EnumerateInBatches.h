#pragma once
#include <QtGlobal>
#include <iterator>
#include "OrvexFoundation/Core/FatalError.h"
#include "Platform/Core/Range.h"

namespace orvex {

/// Calls the handler with consecutive sub-ranges of the range, in order, each
/// `ofSize` long but the last, which holds the rest. An empty range calls it
/// never. A size below 1 is a programming error.
template <typename Handler>
void enumerateInBatches(platform::Range range, qsizetype ofSize, Handler &&handler) {
    if (ofSize < 1)
        fatalError(QStringLiteral("Batches must hold at least one element, not %1").arg(ofSize));
    for (qsizetype start = range.location; start < range.end(); start += ofSize) {
        const qsizetype length = range.end() - start < ofSize ? range.end() - start : ofSize;
        handler(platform::Range(start, length));
    }
}

/// Calls the handler with consecutive slices of the list (copies of the same
/// container type), in order, each `ofSize` long but the last.
template <typename Container, typename Handler>
void enumerateInBatches(const Container &elements, qsizetype ofSize, Handler &&handler) {
    enumerateInBatches(platform::Range(0, qsizetype(std::size(elements))), ofSize, [&](platform::Range batch) {
        const auto first = std::next(std::begin(elements), batch.location);
        handler(Container(first, std::next(first, batch.length)));
    });
}

} // namespace orvex

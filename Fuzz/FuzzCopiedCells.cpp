// Copied cells from arbitrary pasteboard bytes: decoding either fails with
// one of its own errors or gives cells that encode and decode to equal
// cells, make a table within the cap and paste into one without fault.
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "FuzzSupport.h"
#include "Core/DecodingError.h"
#include "Tables/CopiedCells/CopiedCells.h"
#include "Tables/CopiedCells/CopiedCellsError.h"
#include "Tables/TableWidgetModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzsupport::quietLogs();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    std::optional<ondrix::CopiedCells> cells;
    try {
        cells = ondrix::CopiedCells::decoded(bytes);
    } catch (const ondrix::DecodingError &) {
        return 0;
    } catch (const ondrix::CellContentError &) {
        return 0;
    } catch (const ondrix::CopiedCellsError &) {
        return 0;
    }
    if (!(ondrix::CopiedCells::decoded(cells->encoded()) == *cells))
        fuzzsupport::fail("copied cells differ from their own pasteboard form");
    const ondrix::TableWidgetModel table(cells->reidentified());
    const ondrix::TableDimensions shape = table.tableDimensions();
    if (shape.numberOfRows * shape.numberOfColumns > ondrix::TableWidgetModel::maximumCellCount)
        fuzzsupport::fail("copied cells made a table beyond the cap");
    ondrix::TableWidgetModel target;
    try {
        (void)target.paste(*cells, {1, 1});
    } catch (const ondrix::CopiedCellsError &) {
    }
    return 0;
}

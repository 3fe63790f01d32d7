#pragma once
#include "OndrixNoteTextExport.h"
#include <array>
#include <QByteArray>
#include <map>
#include <optional>
#include <vector>
#include "Tables/TableCellModel.h"

namespace ondrix {

class TableWidgetModel;

/// Writes a table's widget data (`TableWidgetModel::attributeWidgetData()`)
/// again and again as the table is edited, archiving only the cells that
/// changed since its last call: typing in one cell of a large table then
/// costs that cell's archive and one pass over the others, not an archive
/// of every cell. Its answers are byte for byte those of a new encoder.
class ONDRIX_NOTE_TEXT_EXPORT TableWidgetDataEncoder {
public:
    [[nodiscard]] QByteArray encode(const TableWidgetModel &model);
    /// Takes `data`, which `model` was just decoded from, as the last data
    /// written, when it is in the form `encode` writes: the first keystroke
    /// in a big table then replaces one cell's JSON instead of archiving
    /// every cell. Data in another form is left for `encode` to write anew.
    void adopt(const QByteArray &data, const TableWidgetModel &model);

private:
    /// A cell as last encoded, with its location's and its own JSON.
    struct EncodedCell {
        TableCellModel cell;
        QByteArray location;
        QByteArray json;
    };
    /// Writes the whole data from the pieces and notes where each cell's
    /// JSON starts in it.
    void assemble();
    /// An empty buffer of at least `capacity` bytes, made of earlier data
    /// that nothing else holds any more when there is such.
    QByteArray spareBuffer(qsizetype capacity);
    void keepAsSpare(QByteArray data);

    std::map<TableCellLocation, EncodedCell> m_cells;
    /// The whole data of the last call and what besides the cells made it.
    QByteArray m_data;
    /// Earlier data, whose memory the next data is written into once
    /// nothing else holds it.
    std::array<QByteArray, 6> m_spares;
    std::optional<QByteArray> m_frame;
    /// Where each cell's JSON starts in `m_data`, in the order of `m_cells`:
    /// a keystroke's new data is the old one with its one cell replaced.
    std::vector<qsizetype> m_jsonOffsets;
};

} // namespace ondrix

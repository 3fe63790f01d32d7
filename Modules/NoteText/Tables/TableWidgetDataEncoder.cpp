#include "Tables/TableWidgetDataEncoder.h"
#include <algorithm>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "Platform/Archiving/KeyedArchive.h"
#include "Tables/TableWidgetModel.h"

// The widget data of a table: {"value": table}, compact JSON with the cells
// in row-major order and each cell text as the Base64 of its keyed archive.
// It is put together from the compact JSON of each piece, in the order and
// form a JSON writer gives the whole (members sorted by name), so that the
// pieces can be kept between calls.

namespace ondrix {

namespace {

QByteArray tableDataCompactJson(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray tableDataLocationJson(const TableCellLocation &location) {
    return tableDataCompactJson({{QStringLiteral("row"), location.row}, {QStringLiteral("column"), location.column}});
}

QByteArray tableDataCellJson(const TableCellModel &cell) {
    QJsonObject object{{QStringLiteral("identifier"), cell.identifier()},
                       {QStringLiteral("tableIdentifier"), cell.tableIdentifier()},
                       {QStringLiteral("rowIdentifier"), cell.rowIdentifier()},
                       {QStringLiteral("columnIdentifier"), cell.columnIdentifier()},
                       {QStringLiteral("cellAlignment"), rawValue(cell.cellAlignment())},
                       {QStringLiteral("location"),
                        QJsonObject{{QStringLiteral("row"), cell.location().row},
                                    {QStringLiteral("column"), cell.location().column}}}};
    if (const auto &attributes = cell.emptyTextAttributes())
        object.insert(QStringLiteral("emptyTextAttributes"),
                      QJsonObject{{QStringLiteral("paragraphPriority"), double(attributes->paragraphPriority)},
                                  {QStringLiteral("paragraphIdentifier"), attributes->paragraphIdentifier}});
    else
        object.insert(QStringLiteral("emptyTextAttributes"), QJsonValue::Null);
    const QByteArray archive = platform::KeyedArchive::archivedData(QVariant::fromValue(cell.text()));
    object.insert(QStringLiteral("text"), QString::fromLatin1(archive.toBase64()));
    return tableDataCompactJson(object);
}

/// What follows the cells: the shape and the identifier, closing the table
/// and the outer object.
QByteArray tableDataFrameJson(const TableWidgetModel &model) {
    const QByteArray dimensions = tableDataCompactJson(
        {{QStringLiteral("numberOfRows"), model.tableDimensions().numberOfRows},
         {QStringLiteral("numberOfColumns"), model.tableDimensions().numberOfColumns}});
    // A one-element array gives the identifier as an escaped JSON string.
    const QByteArray identifier =
        QJsonDocument(QJsonArray{model.widgetIdentifier()}).toJson(QJsonDocument::Compact).chopped(1).sliced(1);
    return "],\"tableDimensions\":" + dimensions + ",\"widgetIdentifier\":" + identifier + "}}";
}

} // namespace

QByteArray TableWidgetDataEncoder::encode(const TableWidgetModel &model) {
    const auto &cellModels = model.cellModels();
    // Typing keeps the cells where they are: walk both maps side by side and
    // archive again only the cells that differ.
    bool sameLocations = m_frame && m_cells.size() == cellModels.size() && m_jsonOffsets.size() == m_cells.size();
    // Each cell archived again: its index, the size of its JSON before, its JSON now.
    struct Replaced {
        std::size_t index;
        qsizetype oldSize;
        QByteArray json;
    };
    std::vector<Replaced> replaced;
    if (sameLocations) {
        auto kept = m_cells.begin();
        std::size_t index = 0;
        for (const auto &[location, cell] : cellModels) {
            if (!(kept->first == location)) {
                sameLocations = false;
                break;
            }
            if (!(kept->second.cell == cell)) {
                kept->second.cell = cell;
                const qsizetype oldSize = kept->second.json.size();
                kept->second.json = tableDataCellJson(cell);
                replaced.push_back(Replaced{index, oldSize, kept->second.json});
            }
            ++kept;
            ++index;
        }
    }
    QByteArray frame = tableDataFrameJson(model);
    if (sameLocations && frame == *m_frame) {
        if (replaced.empty())
            return m_data;
        // The new data is the old one with the changed cells' JSON replaced:
        // a few copies of long runs instead of one append per piece.
        qsizetype growth = 0;
        for (const Replaced &cell : replaced)
            growth += cell.json.size() - cell.oldSize;
        QByteArray data = spareBuffer(m_data.size() + growth);
        qsizetype copied = 0;
        for (const Replaced &cell : replaced) {
            const qsizetype start = m_jsonOffsets[cell.index];
            data.append(m_data.constData() + copied, start - copied);
            data.append(cell.json);
            copied = start + cell.oldSize;
        }
        data.append(m_data.constData() + copied, m_data.size() - copied);
        // The cells after a replaced one start that much later.
        qsizetype shift = 0;
        auto next = replaced.cbegin();
        for (std::size_t index = 0; index < m_jsonOffsets.size(); ++index) {
            m_jsonOffsets[index] += shift;
            if (next != replaced.cend() && next->index == index) {
                shift += next->json.size() - next->oldSize;
                ++next;
            }
        }
        keepAsSpare(std::exchange(m_data, data));
        return data;
    }
    if (!sameLocations) {
        std::map<TableCellLocation, EncodedCell> cells;
        for (const auto &[location, cell] : cellModels) {
            auto kept = m_cells.extract(location);
            if (kept.empty()) {
                cells.emplace(location, EncodedCell{cell, tableDataLocationJson(location), tableDataCellJson(cell)});
            } else {
                if (!(kept.mapped().cell == cell)) {
                    kept.mapped().cell = cell;
                    kept.mapped().json = tableDataCellJson(cell);
                }
                cells.insert(std::move(kept));
            }
        }
        m_cells = std::move(cells);
    }
    m_frame = std::move(frame);
    assemble();
    return m_data;
}

namespace {

/// Where the JSON object starting at `start` ends (one past its closing
/// brace), or -1 when there is no whole object there.
qsizetype tableDataObjectEnd(const QByteArray &data, qsizetype start) {
    if (start >= data.size() || data[start] != '{')
        return -1;
    int depth = 0;
    bool inString = false;
    for (qsizetype at = start; at < data.size(); ++at) {
        const char character = data[at];
        if (inString) {
            if (character == '\\')
                ++at;
            else if (character == '"')
                inString = false;
        } else if (character == '"') {
            inString = true;
        } else if (character == '{' || character == '[') {
            ++depth;
        } else if (character == '}' || character == ']') {
            if (--depth == 0)
                return at + 1;
        }
    }
    return -1;
}

} // namespace

void TableWidgetDataEncoder::adopt(const QByteArray &data, const TableWidgetModel &model) {
    m_cells.clear();
    m_frame.reset();
    m_jsonOffsets.clear();
    m_data.clear();
    static const QByteArray opening = QByteArrayLiteral("{\"value\":{\"cellLocations\":[");
    static const QByteArray between = QByteArrayLiteral("],\"tableCellModels\":[");
    std::map<TableCellLocation, EncodedCell> cells;
    std::vector<qsizetype> offsets;
    offsets.reserve(model.cellModels().size());
    // The locations as this encoder writes them, then each cell's object in
    // the same order: anything else is data of another writer.
    qsizetype at = 0;
    if (!data.startsWith(opening))
        return;
    at = opening.size();
    bool first = true;
    for (const auto &[location, cell] : model.cellModels()) {
        if (!first) {
            if (at >= data.size() || data[at] != ',')
                return;
            ++at;
        }
        first = false;
        const QByteArray locationJson = tableDataLocationJson(location);
        if (QByteArrayView(data).sliced(at).startsWith(locationJson) == false)
            return;
        at += locationJson.size();
        cells.emplace(location, EncodedCell{cell, locationJson, {}});
    }
    if (!QByteArrayView(data).sliced(at).startsWith(between))
        return;
    at += between.size();
    first = true;
    for (auto &[location, encoded] : cells) {
        if (!first) {
            if (at >= data.size() || data[at] != ',')
                return;
            ++at;
        }
        first = false;
        const qsizetype end = tableDataObjectEnd(data, at);
        if (end < 0)
            return;
        offsets.push_back(at);
        encoded.json = data.sliced(at, end - at);
        at = end;
    }
    QByteArray frame = tableDataFrameJson(model);
    if (data.sliced(at) != frame)
        return;
    m_cells = std::move(cells);
    m_jsonOffsets = std::move(offsets);
    m_frame = std::move(frame);
    m_data = data;
}

void TableWidgetDataEncoder::assemble() {
    qsizetype size = 0;
    for (const auto &[location, encoded] : m_cells)
        size += encoded.location.size() + encoded.json.size() + 2;
    static const QByteArray opening = QByteArrayLiteral("{\"value\":{\"cellLocations\":[");
    static const QByteArray between = QByteArrayLiteral("],\"tableCellModels\":[");
    QByteArray data = spareBuffer(opening.size() + between.size() + m_frame->size() + size);
    data.append(opening);
    bool first = true;
    for (const auto &[location, encoded] : m_cells) {
        if (!first)
            data.append(',');
        data.append(encoded.location);
        first = false;
    }
    data.append(between);
    m_jsonOffsets.clear();
    m_jsonOffsets.reserve(m_cells.size());
    first = true;
    for (const auto &[location, encoded] : m_cells) {
        if (!first)
            data.append(',');
        m_jsonOffsets.push_back(data.size());
        data.append(encoded.json);
        first = false;
    }
    data.append(*m_frame);
    keepAsSpare(std::exchange(m_data, data));
}

QByteArray TableWidgetDataEncoder::spareBuffer(qsizetype capacity) {
    // Earlier data is let go a few keystrokes later (the text and the edits
    // being recorded hold the last ones): writing into its memory again
    // spares the fresh pages of a new buffer of a megabyte or more, which
    // cost more than the copy itself.
    QByteArray buffer;
    for (QByteArray &spare : m_spares) {
        if (spare.isDetached()) {
            buffer = std::exchange(spare, QByteArray());
            break;
        }
    }
    buffer.resize(0);
    // Typing makes the data a little longer each time: room to grow keeps
    // the buffers in use instead of making new ones every few keystrokes.
    if (buffer.capacity() < capacity)
        buffer.reserve(capacity + capacity / 16);
    return buffer;
}

void TableWidgetDataEncoder::keepAsSpare(QByteArray data) {
    // The oldest spare goes, or one that is empty.
    std::rotate(m_spares.begin(), m_spares.end() - 1, m_spares.end());
    m_spares.front() = std::move(data);
}

} // namespace ondrix

// Arbitrary pasteboard bytes pasted into a table shown by the headless
// views: the paste is refused or it leaves a table within the cap whose
// grid shows exactly its model, with the pasted block selected inside it.
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "FuzzSupport.h"
#include "Modules/NoteText/Tables/Views/HeadlessTableViews.h"

using namespace tabletest;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzsupport::quietLogs();
    static const auto factory = [] {
        auto made = std::make_shared<HeadlessTableFactory>();
        TableWidgetFactory::setShared(made);
        return made;
    }();
    *factory->window = HeadlessWindow();
    TableWidgetModel model;
    model.setTableDimensions({5, 3});
    HeadlessTableHost host;
    host.text = widgetAttributedString(TextViewWidgetType::table, model);
    const auto attachment = widgetRanges(host.text).first().attachment;
    const auto widget = std::dynamic_pointer_cast<HeadlessTableWidget>(factory->makeWidget(host.text.attributes(0)));
    widget->setWidgetHostingTextView(&host);
    widget->setAssociatedAttachment(attachment);
    widget->setCurrentSelection(TableWidget::Selection::grid({4, 5}, {1, 2}));

    widget->paste(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));

    const TableDimensions &dimensions = widget->model().tableDimensions();
    if (dimensions.numberOfRows * dimensions.numberOfColumns > TableWidgetModel::maximumCellCount)
        fuzzsupport::fail("the table grew past its cap");
    if (!(widget->grid().model() == widget->model()))
        fuzzsupport::fail("the grid does not show the model");
    if (qint64(widget->grid().cellViews().size()) != dimensions.numberOfRows * dimensions.numberOfColumns)
        fuzzsupport::fail("a cell view is missing or left over");
    for (const TableCellLocation &location : widget->selectedCellLocations())
        if (!dimensions.contains(location))
            fuzzsupport::fail("the selection lies outside the table");
    *factory->window = HeadlessWindow();
    return 0;
}

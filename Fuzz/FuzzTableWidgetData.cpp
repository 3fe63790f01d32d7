// Table widget data from arbitrary bytes: decoding either fails with
// TableWidgetDataError or gives a model whose own widget data decodes to an
// equal model, and whose cells expand into stored paragraphs without fault.
#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "FuzzSupport.h"
#include "Tables/TableTransformer.h"
#include "Tables/TableWidgetModel.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzsupport::quietLogs();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    std::optional<ondrix::TableWidgetModel> model;
    try {
        model = ondrix::TableWidgetModel::decodeAttributeWidgetData(bytes);
    } catch (const ondrix::TableWidgetDataError &) {
        return 0;
    }
    const ondrix::TableWidgetModel again = ondrix::TableWidgetModel::decodeAttributeWidgetData(model->attributeWidgetData());
    if (!(again == *model)) {
        fuzzsupport::fail("a table differs from its own widget data");
    }
    static const ondrix::TableTransformer transformer(std::make_shared<ondrix::GenericSectionStyleSheet>());
    (void)transformer.paragraphs(QByteArray(bytes));
    return 0;
}

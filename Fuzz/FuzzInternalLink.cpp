// Link texts from arbitrary bytes (note text, other programs, automation),
// through the link recognition to what a window would show: no text makes
// it fail, a text names a link only under one of the program's schemes, a
// recognised link reads back from its own URL text, and a search only ever
// becomes one parsed filter.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include "DataSources/InternalLinkSearchFilter.h"
#include "FuzzSupport.h"
#include "Models/InternalLink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzsupport::quietLogs();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<ondrix::InternalLink> link = ondrix::InternalLink::withURLString(text);
    if (!link)
        return 0;

    const QString scheme = text.section(QLatin1Char(':'), 0, 0).toLower();
    if (!ondrix::InternalLink::urlSchemes().contains(scheme))
        fuzzsupport::fail("a link was read under a foreign scheme");
    const std::optional<ondrix::InternalLink> again = ondrix::InternalLink::withURLString(link->urlString());
    if (!again || again->linkCase() != link->linkCase() || again->target() != link->target())
        fuzzsupport::fail("a link does not read back from its own URL text");

    const std::optional<ondrix::CompoundFilter> filter = ondrix::searchFilter(*link);
    const bool searches = link->linkCase() == ondrix::InternalLink::Case::search && !link->target().isEmpty();
    if (filter.has_value() != searches)
        fuzzsupport::fail("a filter came from a link that asks for none, or none from a search");
    if (filter) {
        if (filter->filterOperator() != ondrix::FilterOperator::and_ || filter->filters().size() != 1 ||
            !filter->filters().front() || filter->name())
            fuzzsupport::fail("a search became something else than one parsed filter");
        (void)filter->minimumDescription();
        (void)filter->propertyDictionary();
    }
    return 0;
}

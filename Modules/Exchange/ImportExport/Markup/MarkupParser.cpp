/*
 * Holds the parts of the markup parser that need no template: two interface destructors and the
 * unbalanced-tags log message.
 */
#include "ImportExport/Markup/MarkupParser.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

ParserAdaptorClient::~ParserAdaptorClient() = default;
ParserAdaptor::~ParserAdaptor() = default;

namespace markupparser {

void logUnbalancedTags() {
    orvex::Log().error("Unbalanced tags - xml/html is probably corrupt.");
}

} // namespace markupparser
} // namespace ondrix

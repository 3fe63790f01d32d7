#pragma once
#include "OndrixExchangeExport.h"
#include "ImportExport/Markup/ENMLState.h"
#include "ImportExport/Markup/MarkupParser.h"

namespace ondrix {

/// Reads note markup (and HTML, with the same vocabulary) into the styled
/// paragraphs of its state.
class ONDRIX_EXCHANGE_EXPORT ENMLParser : public MarkupParser<ENMLState> {
public:
    ENMLParser();
};

} // namespace ondrix

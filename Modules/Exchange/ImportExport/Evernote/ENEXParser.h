#pragma once
#include "OndrixExchangeExport.h"
#include "ImportExport/Evernote/ENEXState.h"
#include "ImportExport/Markup/MarkupParser.h"

namespace ondrix {

/// Reads a note-service export into the notes of its state.
class ONDRIX_EXCHANGE_EXPORT ENEXParser : public MarkupParser<ENEXState> {
public:
    ENEXParser();
};

} // namespace ondrix

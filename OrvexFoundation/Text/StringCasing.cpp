#include "OrvexFoundation/Text/StringCasing.h"

namespace orvex {

QString propertycased(const QString &text) {
    qsizetype run = 0;
    while (run < text.size() && text.at(run).isUpper())
        ++run;
    if (run == 0)
        return text;
    // "PDFDocument": the D of "Document" stays a capital.
    if (run > 1 && run < text.size() && text.at(run).isLower())
        --run;
    QString result = text;
    for (qsizetype index = 0; index < run; ++index)
        result[index] = text.at(index).toLower();
    return result;
}

} // namespace orvex

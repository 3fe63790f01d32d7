#include "Models/DocumentPart.h"

#include <QUuid>

namespace ondrix {

QString newRecordIdentifier() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString describedTextList(const QStringList &texts) {
    QString list = QStringLiteral("[");
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            list += QStringLiteral(", ");
        QString escaped = texts[i];
        escaped.replace(u'\\', QStringLiteral("\\\\"));
        escaped.replace(u'"', QStringLiteral("\\\""));
        list += u'"' + escaped + u'"';
    }
    return list + u']';
}

} // namespace ondrix

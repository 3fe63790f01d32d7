#include "Models/DocumentPart.h"

#include <QUuid>

namespace ondrix {

QString newRecordIdentifier() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace ondrix

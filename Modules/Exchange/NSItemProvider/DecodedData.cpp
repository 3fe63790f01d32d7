/*
 * Judges by the stored type identifier alone and does not look at the bytes.
 */
#include "NSItemProvider/DecodedData.h"

#include "Platform/Images/ImageReading.h"

namespace ondrix {

bool DecodedData::representsImage() const {
    return m_uti != QLatin1String("com.adobe.pdf") && platform::imageTypes().contains(m_uti);
}

} // namespace ondrix

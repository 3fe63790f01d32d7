#pragma once
#include <QString>
#include <QUrl>
#include <optional>
#include "Models/Attachment.h"

namespace ondrix {

/// What a style sheet needs to draw an attachment as a picture.
struct AttachmentDisplayInfo {
    QString title;
    std::optional<QUrl> fileURL;
    Attachment::DisplayStyle displayStyle = Attachment::DisplayStyle::fullWidth;
    Attachment::DisplaySize displaySize = Attachment::DisplaySize::large;
    bool darkAppearance = false;
    bool lowResolution = false;
};

} // namespace ondrix

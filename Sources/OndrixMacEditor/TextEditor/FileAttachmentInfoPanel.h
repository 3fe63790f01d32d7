#pragma once
#include "OndrixMacEditorExport.h"
#include <QFrame>
#include "Models/InlineMetadata.h"

class QLabel;

namespace ondrix {

/// The information of one file attachment, shown in a small panel below its
/// card after a click on it: the file's name, its kind and its size. It
/// closes on the next click elsewhere or Escape, like any popup.
class ONDRIX_MAC_EDITOR_EXPORT FileAttachmentInfoPanel : public QFrame {
    Q_OBJECT
public:
    explicit FileAttachmentInfoPanel(const InlineMetadata::AttachmentInfo &info, QWidget *parent = nullptr);

    /// The lines shown, in order: name, kind, size.
    [[nodiscard]] QStringList lines() const;
    /// The kind of file a reader knows it by ("PDF document"); the MIME
    /// type's own name when the desktop has no description.
    [[nodiscard]] static QString kindText(const InlineMetadata::AttachmentInfo &info);
};

} // namespace ondrix

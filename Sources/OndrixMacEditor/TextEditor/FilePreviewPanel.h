#pragma once
#include "OndrixMacEditorExport.h"
#include <QString>
#include <memory>

namespace ondrix {

/// What shows a preview of a file. The one panel of the program is made on
/// first use; the view tells it to show (or reload) the item it serves.
class ONDRIX_MAC_EDITOR_EXPORT FilePreviewPanel {
public:
    virtual ~FilePreviewPanel();
    /// Whether the panel was made before.
    [[nodiscard]] virtual bool exists() const = 0;
    /// Shows the file (again, when shown already); `title` is what it is called.
    virtual void show(const QString &filePath, const QString &title, bool reload) = 0;

    /// The desktop's default application opens the file (the view hands it
    /// only private copies).
    [[nodiscard]] static std::shared_ptr<FilePreviewPanel> desktop();
    /// Makes the file private to the user and never executable (mode 0600),
    /// so that opening it can never launch it. False when that failed.
    static bool makePrivate(const QString &filePath);
};

} // namespace ondrix

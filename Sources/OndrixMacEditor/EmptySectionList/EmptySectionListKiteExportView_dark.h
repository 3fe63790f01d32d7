#pragma once
#include "OndrixMacEditorExport.h"
#include "OndrixMacEditor/EmptySectionList/LandscapeView.h"

namespace ondrix {

/// The night version of the landscape: transparent background and sea, a
/// dimmed moon and sun, fewer stars, no haze, and an island tinted through a
/// monochrome filter with a shade of its own.
class ONDRIX_MAC_EDITOR_EXPORT EmptySectionListKiteExportView_dark : public LandscapeView {
    Q_OBJECT
public:
    explicit EmptySectionListKiteExportView_dark(QWidget *parent = nullptr);

protected:
    void setupLayers();
};

/// The dark landscape frozen at `progress`.
class ONDRIX_MAC_EDITOR_EXPORT EmptySectionListOverlayDarkBackgroundView : public EmptySectionListKiteExportView_dark {
    Q_OBJECT
public:
    explicit EmptySectionListOverlayDarkBackgroundView(QWidget *parent = nullptr);

private:
    void prepareAnimations();
};

} // namespace ondrix

#pragma once
#include "OndrixMacEditorExport.h"
#include "OndrixMacEditor/EmptySectionList/LandscapeView.h"

namespace ondrix {

/// The light landscape: sky with sun and moon, stars, clouds, a sea that
/// mirrors the sky, and an island with its shadow.
class ONDRIX_MAC_EDITOR_EXPORT EmptySectionListKiteExportView : public LandscapeView {
    Q_OBJECT
public:
    explicit EmptySectionListKiteExportView(QWidget *parent = nullptr);

protected:
    void setupLayers();
};

/// The light landscape frozen at `progress`.
class ONDRIX_MAC_EDITOR_EXPORT EmptySectionListOverlayBackgroundView : public EmptySectionListKiteExportView {
    Q_OBJECT
public:
    explicit EmptySectionListOverlayBackgroundView(QWidget *parent = nullptr);

private:
    void prepareAnimations();
};

} // namespace ondrix

#pragma once
#include "OndrixMacEditorExport.h"
#include <QFrame>
#include <QStringList>

#include "StyleKit/Graphics/GraphicsContext.h"

namespace ondrix {

class PreferenceKey;

/// A box that blurs and saturates what lies behind it, shown behind headers,
/// footers and menu bars. The blur shows while `filtersAreEnabled` is set,
/// the view is visible and the local preference "turnOffVisualEffects" is not
/// true. Qt Widgets cannot filter what lies behind a widget, so the filters
/// are kept as state and the box draws a translucent fill in their place.
class ONDRIX_MAC_EDITOR_EXPORT BlurView : public QFrame {
    Q_OBJECT
public:
    /// The background filters in order: the blur, then the colour controls.
    struct Filter {
        QString name;
        QString parameter;
        double value = 0;
        friend bool operator==(const Filter &, const Filter &) = default;
    };

    explicit BlurView(QWidget *parent = nullptr);

    [[nodiscard]] static PreferenceKey turnOffVisualEffects();

    [[nodiscard]] bool filtersAreEnabled() const { return m_filtersAreEnabled; }
    void setFiltersAreEnabled(bool enabled);
    [[nodiscard]] bool useFasterBlur() const { return m_useFasterBlur; }
    void setUseFasterBlur(bool faster);
    [[nodiscard]] float saturationFactor() const { return m_saturationFactor; }
    void setSaturationFactor(float factor);
    [[nodiscard]] float blurRadius() const { return m_blurRadius; }
    void setBlurRadius(float radius);

    [[nodiscard]] Color fillColor() const { return m_fillColor; }
    void setFillColor(const Color &color) { m_fillColor = color; update(); }
    [[nodiscard]] Color borderColor() const { return m_borderColor; }
    void setBorderColor(const Color &color) { m_borderColor = color; update(); }
    [[nodiscard]] double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width) { m_borderWidth = width; update(); }

    void setVisible(bool visible) override;

    /// Reads the preference again and applies or removes the filters.
    void updateFilters();
    [[nodiscard]] bool usesFilters() const { return m_usesFilters; }
    [[nodiscard]] const std::vector<Filter> &backgroundFilters() const { return m_backgroundFilters; }
    /// How often the filters were built, for tests.
    [[nodiscard]] int filterBuilds() const { return m_filterBuilds; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_filtersAreEnabled = false;
    bool m_useFasterBlur = false;
    float m_saturationFactor = 2.0f;
    float m_blurRadius = 20.0f;
    Color m_fillColor{0, 0, 0, 0};
    Color m_borderColor{0, 0, 0, 0};
    double m_borderWidth = 0;
    bool m_usesFilters = false;
    std::vector<Filter> m_backgroundFilters;
    int m_filterBuilds = 0;
};

} // namespace ondrix

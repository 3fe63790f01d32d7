#pragma once
#include "OndrixWidgetKitExport.h"
#include <QUrl>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include "OndrixWidgetKit/Display/Host/WidgetRendering.h"
#include "OndrixWidgetKit/Display/Runtime/WidgetConfiguration.h"

namespace ondrix::widgetui {

class WidgetHost;

/// Opens a link a click on a widget asks for; the desktop's URL handler by default.
using URLOpener = std::function<bool(const QUrl &)>;

/// One widget of one family as a desktop view: paints the host's current
/// entry and opens the link under a click.
class ONDRIX_WIDGET_KIT_EXPORT WidgetSurface : public QWidget {
    Q_OBJECT
public:
    WidgetSurface(WidgetHost *host, EnvironmentValues environment, URLOpener opener, QWidget *parent = nullptr);

    [[nodiscard]] const RenderedWidget &rendered() const { return m_rendered; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void rerender();

    WidgetHost *m_host;
    EnvironmentValues m_environment;
    URLOpener m_opener;
    RenderedWidget m_rendered;
};

/// The host's window: the widget in each of its families side by side.
class ONDRIX_WIDGET_KIT_EXPORT WidgetHostWindow : public QWidget {
    Q_OBJECT
public:
    WidgetHostWindow(const WidgetConfiguration &configuration, const QVariantMap &intentParameters,
                     const EnvironmentValues &environment, URLOpener opener = {}, QWidget *parent = nullptr);

    [[nodiscard]] QList<WidgetSurface *> surfaces() const { return m_surfaces; }
    [[nodiscard]] QList<WidgetHost *> hosts() const { return m_hosts; }

private:
    QList<WidgetHost *> m_hosts;
    QList<WidgetSurface *> m_surfaces;
};

} // namespace ondrix::widgetui

/*
 * Shows a widget in a window, with one painted surface for each supported family and the family's
 * name below it. A surface renders again when its WidgetHost emits entryChanged, and keeps the
 * laid-out tree next to the image, so that clicks and pointer moves are looked up in what is on
 * screen. The window connects each surface to its host before it starts that host's first request.
 */
#include "OndrixWidgetKit/Display/Host/WidgetHostWindow.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include "OndrixWidgetKit/Display/Host/WidgetHost.h"

namespace ondrix::widgetui {

WidgetSurface::WidgetSurface(WidgetHost *host, EnvironmentValues environment, URLOpener opener, QWidget *parent)
    : QWidget(parent), m_host(host), m_environment(std::move(environment)), m_opener(std::move(opener)) {
    setFixedSize(sizeHint());
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change over links.
    setMouseTracking(true);
    connect(host, &WidgetHost::entryChanged, this, &WidgetSurface::rerender);
    // The first picture is made without waiting for a signal; it shows the host's placeholder.
    rerender();
}

QSize WidgetSurface::sizeHint() const {
    return displaySize(m_host->family()).toSize();
}

void WidgetSurface::rerender() {
    m_rendered = renderEntry(m_host->currentEntry(), m_host->family(), displaySize(m_host->family()), m_environment,
                             devicePixelRatioF());
    update();
}

void WidgetSurface::paintEvent(QPaintEvent *) {
    // The image was made for the pixel ratio of the last render. When the window moves to a screen
    // with another ratio, it is made again before it is painted.
    if (!qFuzzyCompare(m_rendered.image.devicePixelRatio(), devicePixelRatioF()))
        rerender();
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_rendered.image);
}

void WidgetSurface::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (const std::optional<QUrl> url = urlAt(m_rendered.tree, event->position()))
        m_opener(*url);
}

void WidgetSurface::mouseMoveEvent(QMouseEvent *event) {
    setCursor(urlAt(m_rendered.tree, event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

WidgetHostWindow::WidgetHostWindow(const WidgetConfiguration &configuration, const QVariantMap &intentParameters,
                                   const EnvironmentValues &environment, URLOpener opener, QWidget *parent)
    : QWidget(parent) {
    // Every surface gets a copy of the opener, so an empty one is replaced once, before the loop.
    if (!opener)
        opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    setWindowTitle(configuration.displayName);
    auto *row = new QHBoxLayout(this);
    row->setSpacing(24);
    row->setContentsMargins(24, 24, 24, 24);
    for (const WidgetFamily family : configuration.supportedFamilies) {
        // Host, surface and label are children of the window, which deletes them.
        auto *host = new WidgetHost(configuration, family, intentParameters, this);
        auto *surface = new WidgetSurface(host, environment, opener, this);
        auto *column = new QVBoxLayout;
        column->addWidget(surface, 0, Qt::AlignTop | Qt::AlignHCenter);
        column->addWidget(new QLabel(rawValue(family), this), 0, Qt::AlignHCenter);
        // The stretch takes the spare height, so the name stays right below its surface.
        column->addStretch();
        row->addLayout(column);
        m_hosts.append(host);
        m_surfaces.append(surface);
        host->reload();
    }
    // The labels inherit the window's palette, and with it the light text.
    if (environment.appearance == Appearance::dark) {
        QPalette dark = palette();
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
        setPalette(dark);
        setAutoFillBackground(true);
    }
}

} // namespace ondrix::widgetui

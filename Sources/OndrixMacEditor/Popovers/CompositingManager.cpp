#include "OndrixMacEditor/Popovers/CompositingManager.h"

#include <QBitmap>
#include <QByteArray>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace ondrix {

namespace {

struct CompositingManagerFree {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename Reply>
using CompositingManagerReply = std::unique_ptr<Reply, CompositingManagerFree>;

} // namespace

QByteArray CompositingManager::selectionName() {
    int screen = 0;
    char *host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen) != 0)
        std::free(host);
    return QByteArrayLiteral("_NET_WM_CM_S") + QByteArray::number(screen);
}

bool CompositingManager::isRunning() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return true;
    const QByteArray name = selectionName();
    const CompositingManagerReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr));
    // An atom nobody ever made: no compositor has run on this server.
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const CompositingManagerReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

void CompositingManager::shapeToOutline(QWidget &panel, const QPainterPath &outline, bool composited) {
    if (composited) {
        panel.clearMask();
        return;
    }
    QBitmap shape(panel.size());
    shape.fill(Qt::color0);
    QPainter painter(&shape);
    painter.setPen(QPen(Qt::color1, 1));
    painter.setBrush(Qt::color1);
    painter.drawPath(outline);
    painter.end();
    panel.setMask(shape);
}

} // namespace ondrix

#include "OndrixMacEditor/TextEditor/PointerPressCandidates.h"

#include <utility>

namespace ondrix {

namespace {

bool pointerPressMovedAway(QPointF from, QPointF to, qreal dragDistance) {
    return (to - from).manhattanLength() >= dragDistance;
}

} // namespace

void PointerPressCandidates::clear() {
    m_drag.reset();
    m_attachmentClick.reset();
    m_linkClick.reset();
}

void PointerPressCandidates::move(QPointF to, qreal dragDistance) {
    if (m_linkClick && pointerPressMovedAway(m_linkClick->at, to, dragDistance))
        m_linkClick.reset();
    if (m_attachmentClick && pointerPressMovedAway(m_attachmentClick->at, to, dragDistance))
        m_attachmentClick.reset();
}

PointerPressCandidates::DragStep PointerPressCandidates::dragStep(QPointF to, qreal dragDistance) {
    if (!m_drag)
        return {};
    if (!pointerPressMovedAway(m_drag->at, to, dragDistance))
        return {DragStep::Kind::waiting, m_drag->value};
    const qsizetype index = m_drag->value;
    m_drag.reset();
    return {DragStep::Kind::start, index};
}

PointerPressCandidates::Release PointerPressCandidates::release() {
    m_drag.reset();
    Release result;
    if (const auto click = std::exchange(m_attachmentClick, std::nullopt))
        result.attachmentClick = click->value;
    if (const auto click = std::exchange(m_linkClick, std::nullopt))
        result.linkClick = click->value;
    return result;
}

} // namespace ondrix

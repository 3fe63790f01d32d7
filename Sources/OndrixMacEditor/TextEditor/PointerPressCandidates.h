#pragma once
#include "OndrixMacEditorExport.h"
#include <QPointF>
#include <QUrl>
#include <QtGlobal>
#include <optional>

namespace ondrix {

/// What a press of the primary button in the note text may still become,
/// decided by where the pointer goes before the release: a click on an
/// attachment character or on a link (released where it began), or dragging
/// a file attachment out (moved far enough). Moving the start-drag distance
/// away from where it began gives a click up; a new press forgets all.
class ONDRIX_MAC_EDITOR_EXPORT PointerPressCandidates {
public:
    /// Where a held press stands towards dragging its file attachment out.
    struct DragStep {
        enum class Kind {
            none,      ///< no file attachment was pressed, or its drag began
            waiting,   ///< pressed on one, not yet moved far enough
            start,     ///< moved far enough: drag `characterIndex` out
        };
        Kind kind = Kind::none;
        qsizetype characterIndex = -1;
    };
    struct Release {
        std::optional<qsizetype> attachmentClick;
        std::optional<QUrl> linkClick;
    };

    void clear();
    void pressOnFileAttachment(qsizetype characterIndex, QPointF at) { m_drag = Candidate<qsizetype>{characterIndex, at}; }
    void pressOnAttachmentCharacter(qsizetype characterIndex, QPointF at) {
        m_attachmentClick = Candidate<qsizetype>{characterIndex, at};
    }
    void pressOnLink(const QUrl &link, QPointF at) { m_linkClick = Candidate<QUrl>{link, at}; }

    /// The pointer moved: clicks moved away from are given up.
    void move(QPointF to, qreal dragDistance);
    /// The pointer moved with the button held; a drag that starts is
    /// answered once.
    [[nodiscard]] DragStep dragStep(QPointF to, qreal dragDistance);
    /// The button went up: the clicks still standing, and nothing kept.
    [[nodiscard]] Release release();

private:
    template <typename Value>
    struct Candidate {
        Value value;
        QPointF at;
    };
    std::optional<Candidate<qsizetype>> m_drag;
    std::optional<Candidate<qsizetype>> m_attachmentClick;
    std::optional<Candidate<QUrl>> m_linkClick;
};

} // namespace ondrix

#pragma once
#include "OndrixMacEditorExport.h"
#include <QFlags>
#include <QScrollArea>
#include <functional>
#include <optional>

class QTimer;

namespace ondrix {

/// A scroll area that can be switched into a non-scrolling mode, in which
/// it hides its scrollers and hands wheel events on to its parent. It can
/// also report the direction of each scroll to a handler, no more often than
/// once per `updateSeparationInterval`.
class ONDRIX_MAC_EDITOR_EXPORT ScrollView : public QScrollArea {
    Q_OBJECT
public:
    enum class ScrollDirection { left = 1, right = 2, up = 4, down = 8 };
    Q_DECLARE_FLAGS(ScrollDirections, ScrollDirection)
    static constexpr ScrollDirections vertical() { return ScrollDirections(ScrollDirection::up) | ScrollDirection::down; }
    static constexpr ScrollDirections horizontal() { return ScrollDirections(ScrollDirection::left) | ScrollDirection::right; }

    explicit ScrollView(QWidget *parent = nullptr);
    ~ScrollView() override;

    [[nodiscard]] bool enableScrolling() const { return m_enableScrolling; }
    /// Off also removes both scrollers; on does not bring them back.
    void setEnableScrolling(bool enable);
    void setHasHorizontalScroller(bool has);
    void setHasVerticalScroller(bool has);

    [[nodiscard]] std::optional<int> updateSeparationInterval() const { return m_updateSeparationInterval; }
    /// Milliseconds between two reports; none reports every scroll at once.
    void setUpdateSeparationInterval(std::optional<int> milliseconds) { m_updateSeparationInterval = milliseconds; }
    void setDidScrollHandler(std::function<void(ScrollDirections)> handler) { m_didScrollHandler = std::move(handler); }
    [[nodiscard]] const QString &scrollingTimerName() const { return m_scrollingTimerName; }
    void setSuppressScrollUpdates(bool suppress) { m_suppressScrollUpdates = suppress; }

    /// The visible part of the document, in the document's coordinates.
    [[nodiscard]] QRect documentVisibleRect() const;

    /// Schedules or makes a direction report.
    void didScroll();
    /// Reports the direction since the last report, unless the document
    /// changed size meanwhile.
    void reportScrollDirection();

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    bool m_enableScrolling = true;
    std::optional<int> m_updateSeparationInterval = 200;
    std::function<void(ScrollDirections)> m_didScrollHandler;
    QString m_scrollingTimerName;
    bool m_suppressScrollUpdates = false;
    std::optional<QRect> m_lastDocumentVisibleRect;
    std::optional<QSize> m_lastDocumentSize;
    QTimer *m_throttle = nullptr;
    bool m_reportPending = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ScrollView::ScrollDirections)

} // namespace ondrix

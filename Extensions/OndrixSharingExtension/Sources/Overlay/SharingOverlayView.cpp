#include "Sources/Overlay/SharingOverlayView.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>
#include "OndrixMacEditor/EditorTexts.h"
#include "OndrixMacEditor/Themes/MacOndrixDarkTheme.h"
#include "OndrixMacEditor/Themes/MacOndrixLightTheme.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "Sources/Overlay/SharingOverlayBackgroundView.h"

namespace ondrix {

namespace {

QString sharingOverlayCount(const QString &key, qsizetype count, const QString &one, const QString &many) {
    // The wording for one names no number, and QString::arg warns on a text
    // without a place for it.
    const QString text = localizedText(key, count == 1 ? one : many);
    return text.contains(QLatin1String("%1")) ? text.arg(count) : text;
}

QString sharingOverlayDescription(DecodedItem::Category category, qsizetype count) {
    switch (category) {
    case DecodedItem::Category::text:
        return sharingOverlayCount(QStringLiteral("sharingextension.numberOfSharedTextsDescription"), count,
                                   QStringLiteral("this text"), QStringLiteral("these %1 texts"));
    case DecodedItem::Category::image:
        return sharingOverlayCount(QStringLiteral("sharingextension.numberOfSharedImagesDescription"), count,
                                   QStringLiteral("this image"), QStringLiteral("these %1 images"));
    case DecodedItem::Category::url:
        return sharingOverlayCount(QStringLiteral("sharingextension.numberOfSharedLinksDescription"), count,
                                   QStringLiteral("this link"), QStringLiteral("these %1 links"));
    case DecodedItem::Category::file:
        return sharingOverlayCount(QStringLiteral("sharingextension.numberOfSharedFilesDescription"), count,
                                   QStringLiteral("this file"), QStringLiteral("these %1 files"));
    }
    return {};
}

} // namespace

SharingOverlayView::SharingOverlayView(QWidget *parent) : EmptySectionListOverlayView(SceneStart::later, parent) {
    backgroundContainer()->installEventFilter(this);
}

bool SharingOverlayView::eventFilter(QObject *watched, QEvent *event) {
    // The title and background make the first frame; the landscape is built
    // on the turn of the event loop after it is on screen.
    if (watched == backgroundContainer() && event->type() == QEvent::Paint && !m_sceneScheduled) {
        m_sceneScheduled = true;
        QTimer::singleShot(0, this, [this] { buildScene(); });
    }
    return EmptySectionListOverlayView::eventFilter(watched, event);
}

void SharingOverlayView::buildScene() {
    m_sceneReady = true;
    backgroundContainer()->removeEventFilter(this);
    applyCurrentTheme();
    setProgress(0.23f);
    applyProgress();
    if (auto *parachutable = dynamic_cast<Parachutable *>(backgroundView()))
        parachutable->setShowParachutes(true);
}

QWidget *SharingOverlayView::backgroundViewForCurrentTheme() {
    if (!m_sceneReady)
        return nullptr;
    const auto theme = ThemeManager::shared().theme();
    QWidget *scene = nullptr;
    if (dynamic_cast<const MacOndrixDarkTheme *>(theme.get())) {
        if (!qobject_cast<SharingOverlayDarkBackgroundView *>(backgroundView()))
            scene = new SharingOverlayDarkBackgroundView;
    } else if (dynamic_cast<const MacOndrixLightTheme *>(theme.get())) {
        if (!qobject_cast<SharingOverlayBackgroundView *>(backgroundView()))
            scene = new SharingOverlayBackgroundView;
    }
    return scene;
}

QString SharingOverlayView::titleFor(const QList<DecodedItem::Category> &categories) {
    if (categories.isEmpty())
        return localizedText(QStringLiteral("sharingextension.welcomeTitle"), QStringLiteral("Where should this go?"));
    const bool shared = std::all_of(categories.begin(), categories.end(), [&](auto category) { return category == categories.first(); });
    const QString description =
        shared ? sharingOverlayDescription(categories.first(), categories.size())
               : sharingOverlayCount(QStringLiteral("sharingextension.numberOfSharedItemsDescription"), categories.size(),
                                     QStringLiteral("this item"), QStringLiteral("these %1 items"));
    return localizedText(QStringLiteral("sharingextension.welcomeTitleWithItems"), QStringLiteral("Where should %1 go?"))
        .arg(description);
}

SharingOverlayView *SharingOverlayView::present(QWidget &host, int bottomInset) {
    auto *overlay = new SharingOverlayView(&host);
    overlay->setAutoRefresh(false);
    overlay->cancelRefresh();
    overlay->titleLabel()->setText(titleFor({}));
    overlay->explanationLabel()->setText(
        localizedText(QStringLiteral("sharingextension.welcomeMessage"), QStringLiteral("Choose a project or note above.")));
    overlay->applyCurrentTheme();
    overlay->setAccessibleName(overlay->titleLabel()->text());
    overlay->setAccessibleDescription(overlay->explanationLabel()->text());
    overlay->setGeometry(0, 0, host.width(), std::max(0, host.height() - bottomInset));
    overlay->QWidget::show();
    overlay->raise();
    return overlay;
}

void SharingOverlayView::updateTitle(const QList<DecodedItem::Category> &categories) {
    if (categories.isEmpty())
        return;
    titleLabel()->setText(titleFor(categories));
    setAccessibleName(titleLabel()->text());
    setAccessibleDescription(explanationLabel()->text());
}

void SharingOverlayView::remove(std::function<void()> done) {
    auto *effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(500);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, this, [this, done = std::move(done)] {
        hide();
        deleteLater();
        if (done)
            done();
    });
    fade->start();
}

} // namespace ondrix

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include "OndrixMacEditor/BlurView.h"
#include "OndrixMacEditor/DotButton.h"
#include "OndrixMacEditor/FlatButton.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/TitleTextView.h"
#include "OndrixMacEditor/ThemedDrawing.h"
#include "OndrixMacEditor/Themes/MacTheme.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "OrvexFoundation/Text/Localization.h"
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Sources/Window/ElidingLabel.h"
#include "Sources/Window/ShareWindow.h"
#include "StyleKit/StyleKit.h"
#include "StyleKit/StyleKitImage.h"

// The share window's look: every piece takes its colours from the current
// theme, again after each change of theme.

namespace ondrix {

namespace {

void shareWindowAppearanceSetColor(QWidget &widget, QPalette::ColorRole role, const QColor &color) {
    QPalette colours = widget.palette();
    colours.setColor(role, color);
    // A button that takes no clicks (Save during a save) shows it.
    if (role == QPalette::ButtonText) {
        QColor dimmed = color;
        dimmed.setAlphaF(color.alphaF() * 0.5f);
        colours.setColor(QPalette::Disabled, role, dimmed);
    }
    widget.setPalette(colours);
}

/// A themed glyph as a pixmap at the widget's pixel density.
QPixmap shareWindowAppearanceGlyph(const MacTheme &theme, StyleKitImage image, const Color &tint, double side,
                                   qreal scale) {
    QPixmap pixmap = QPixmap::fromImage(theme.image(image, false, tint, QSizeF(side, side))->render(scale));
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

} // namespace

void ShareWindow::updateAppearance() {
    const std::shared_ptr<const MacTheme> theme = ThemeManager::shared().theme();
    if (!theme)
        return;
    const qreal scale = devicePixelRatioF();
    const QColor background = toQColor(theme->backgroundColor());
    const QColor text = toQColor(theme->textColor());

    // The window: a dark theme never puts light text on the desktop's light
    // background.
    QPalette colours = palette();
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        colours.setColor(role, background);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        colours.setColor(role, text);
    setPalette(colours);
    setAutoFillBackground(true);

    // Header and footer: the background, nearly opaque, or opaque when the
    // desktop asks for less transparency.
    const Color backgroundColor = theme->backgroundColor();
    const Color bandFill(backgroundColor.red(), backgroundColor.green(), backgroundColor.blue(),
                         m_reducesTransparency ? 1.0 : 0.96);
    m_headerBlur->setFillColor(bandFill);
    m_footer->setFillColor(bandFill);

    shareWindowAppearanceSetColor(*m_header, QPalette::ButtonText, toQColor(theme->primaryTextColor()));
    m_chevron->setPixmap(
        shareWindowAppearanceGlyph(*theme, StyleKitImage::downArrow, theme->secondaryTextColor(), 16, scale));
    shareWindowAppearanceSetColor(*m_done, QPalette::ButtonText, toQColor(theme->accentColor()));
    shareWindowAppearanceSetColor(*m_cancel, QPalette::ButtonText, toQColor(theme->secondaryTextColor()));

    const QColor separator = toQColor(theme->sectionListSeparatorColor());
    shareWindowAppearanceSetColor(*m_headerSeparator, QPalette::Window, separator);
    shareWindowAppearanceSetColor(*m_footerSeparator, QPalette::Window, separator);
    // The note's header shows the body behind it.
    m_sectionHeader->setAutoFillBackground(false);

    m_dot->setTintColor(theme->accentColor());

    // Both editors: links in the link colour, the title in the title colour.
    const QVariantMap linkAttributes{
        {platform::TextAttributeName::foregroundColor, QVariant::fromValue(toPlatformColor(theme->linkColor()))}};
    for (MirroredTextView *editor : {static_cast<MirroredTextView *>(m_body), static_cast<MirroredTextView *>(m_title)}) {
        editor->setLinkTextAttributes(linkAttributes);
        editor->setSelectionColor(toQColor(theme->selectionColor(true)));
    }
    m_body->sectionIsSelected = true;
    m_title->sectionIsSelected = true;
    shareWindowAppearanceSetColor(*m_body, QPalette::Text, toQColor(theme->sectionTextColor()));
    // The body lies on the window's background; painting it itself lets a
    // scroll move the pixels already drawn instead of drawing them again.
    m_body->setBackgroundColor(background);
    shareWindowAppearanceSetColor(*m_title, QPalette::Text, toQColor(theme->sectionListItemTitleColor()));

    m_insert->setBackgroundColor(theme->accentColor());
    m_insert->setBackgroundHoverColor(theme->accentColorOnHover());
    m_insert->setBackgroundHighlightColor(theme->accentColorOnPressed());
    m_insert->setTitleColor(theme->contrastColor());
    m_insert->setTitleHighlightColor(theme->contrastColor());
    m_insert->updateLayerColors();
    m_action->setIcon(QIcon(shareWindowAppearanceGlyph(*theme, StyleKitImage::gear, theme->iconTintColor(), 18, scale)));
    // The footer's status colours are the theme's too.
    if (m_sharedItemsStatus)
        showSharedItemsStatus(*m_sharedItemsStatus);
    update();
}

void ShareWindow::showSharedItemsStatus(const SharedItemsStatus &status) {
    using Kind = SharedItemsStatus::Kind;
    m_sharedItemsStatus = status;
    // Once the items are in the note the band keeps only the action button,
    // which stands in for what was shared and Insert.
    const bool inserted = status.kind == Kind::hidden;
    m_footerLabel->setVisible(!inserted);
    m_insert->setVisible(!inserted && status.kind != Kind::processing);
    m_action->setVisible(inserted);
    if (inserted)
        m_footerImage->setVisible(false);
    const std::shared_ptr<const MacTheme> theme = ThemeManager::shared().theme();
    const Color textColor = theme->textColor();
    std::optional<StyleKitImage> image;
    double side = 16;
    Color labelColor = textColor;
    QString text = status.summary;
    switch (status.kind) {
    case Kind::image: image = StyleKitImage::attachmentImage; break;
    case Kind::text: image = StyleKitImage::attachmentDocument; break;
    case Kind::link:
        image = StyleKitImage::smallLinkButtonOn;
        labelColor = theme->linkColor();
        break;
    case Kind::file:
        image = StyleKitImage::attachmentFile;
        side = 18;
        break;
    case Kind::processing: text = orvex::localized(QStringLiteral("sharingextension.processingSharedItems")); break;
    case Kind::noItems:
        text = orvex::localized(QStringLiteral("sharingextension.noSharedItems"));
        labelColor = StyleKit::categoryRed();
        break;
    case Kind::hidden: return;
    }
    m_footerImage->setVisible(image.has_value());
    if (image)
        m_footerImage->setPixmap(shareWindowAppearanceGlyph(*theme, *image, textColor, side, devicePixelRatioF()));
    m_footerLabel->setFullText(text);
    shareWindowAppearanceSetColor(*m_footerLabel, QPalette::WindowText, toQColor(labelColor));
}

} // namespace ondrix

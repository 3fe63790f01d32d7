/*
 * Builds the two attachments around a token's text and draws the capsule behind it. The
 * constructor sizes the leading badge cell from the picture and adds a fixed 4 by 12 spacer cell
 * after the text. Background drawing reads the light-style preference at each call, so a changed
 * preference shows at the next draw.
 */
#include "OndrixMacEditor/TextEditor/MacTextToken.h"
#include <QImage>
#include <cmath>
#include "LibraryManager/Preferences/TextStylePreferences.h"
#include "OndrixMacEditor/TextEditor/TextTokenAttachmentCell.h"
#include "Platform/Images/QtImage.h"
#include "StyleKit/Graphics/BezierPath.h"
#include "StyleKit/Graphics/GraphicsContext.h"

namespace ondrix {

MacTextToken::MacTextToken(std::shared_ptr<SectionStyleSheet> sectionStyleSheet, orvex::StringAttribute tokenizedAttribute,
                           QVariantMap textAttributes, platform::Image badgeImage, double baselineOffset,
                           orvex::Color backgroundColor)
    : TextToken(std::move(sectionStyleSheet), std::move(tokenizedAttribute), std::move(textAttributes)),
      m_badgeImage(std::move(badgeImage)), m_baselineOffset(baselineOffset), m_backgroundColor(backgroundColor) {
    // The size is in points: 32 pixels at a device pixel ratio of 2 measure 16. A null picture
    // leaves the invalid size of -1 by -1, whose offset rounds to zero.
    const QSizeF badgeSize = m_badgeImage.isNull() ? QSizeF() : m_badgeImage.qImage().deviceIndependentSize();
    setLeadingTextAttachment(std::make_shared<CellTextAttachment>(std::make_shared<TextTokenAttachmentCell>(
        badgeSize, badgeBaselineOffset(badgeSize.height()), m_badgeImage)));
    setTrailingTextAttachment(
        std::make_shared<CellTextAttachment>(std::make_shared<TextTokenAttachmentCell>(QSizeF(4, 12), 0)));
}

MacTextToken::~MacTextToken() = default;

// A 16-point badge gives 4, and a 10-point one gives 2.5, which becomes 3.
double MacTextToken::badgeBaselineOffset(double badgeHeight) {
    // std::round takes halves away from zero.
    return std::round(badgeHeight * 0.25);
}

void MacTextToken::drawBackground(const QRectF &inFrame) {
    GraphicsContext *context = GraphicsContext::current();
    if (!context)
        return;
    context->saveGState();
    BezierPath path = BezierPath::roundedRect(inFrame, 3);
    if (retrieve<TokenStylePreference>() == TokenStylePreference::light) {
        path.setLineWidth(1);
        context->stroke(path, m_backgroundColor);
    } else {
        context->fill(path, m_backgroundColor);
    }
    context->restoreGState();
}

} // namespace ondrix

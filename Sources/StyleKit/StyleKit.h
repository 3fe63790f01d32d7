#pragma once
#include "StyleKitExport.h"
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringView>
#include <optional>
#include <variant>
#include <vector>

#include "StyleKit/Graphics/GraphicsContext.h"
#include "StyleKit/Graphics/Image.h"
#include "StyleKit/ResizingBehavior.h"

namespace ondrix {

class StyleKitImage;

/// One argument of a message entry. A Boolean parameter also takes a number
/// (any non-zero value is true); a number parameter also takes a Boolean.
using MessageArgument = std::variant<double, Color, QString, bool>;
using MessageArguments = std::vector<MessageArgument>;

/// The artwork both extensions carry: the palette, one draw method per glyph,
/// the images of the glyphs and the message entries by which callers that
/// hold only a name reach any of them. Class members only.
///
/// Every draw method paints into the current graphics context
/// (`GraphicsContext::current()`) in its canvas coordinates, origin lower
/// left and y up, and leaves the context's state as it found it; without a
/// current context it draws nothing.
class STYLE_KIT_EXPORT StyleKit {
public:
    StyleKit() = delete;

    using ResizingBehavior = ondrix::ResizingBehavior;

    // Palette. Each colour is made once per process; every read returns the
    // same object.
    static const Color &strokeColor();
    static const Color &accentColor();
    static const Color &sidebarGray();
    static const Color &sidebarLightGray();
    static const Color &dullYellow();
    static const Color &dullOrange();
    static const Color &color8();
    static const Color &marineBlue();
    static const Color &darkText();
    static const Color &accentColorBorder();
    static const Color &accentColorBackground();
    static const Color &grayColorBorder();
    static const Color &grayColorBackground();
    static const Color &categoryRed();
    static const Color &categorySeagreen();
    static const Color &categoryPurple();
    static const Color &categoryGreen();
    static const Color &categoryYellow();
    static const Color &categoryBlue();
    static const Color &firstRunAnnotation();
    static const Color &inspectorGrayTextColor();
    static const Color &inspectorDisabledTextColor();
    static const Color &inspectorTextColor();
    static const Color &inspectorLightGrayTextColor();
    static const Color &todayBlue();
    static const Color &overviewGreen();
    static const Color &searchPurple();
    static const Color &sidebarSelection();
    static const Color &sidebarSelectionFirstResponder();
    static const Color &checkMarkGreen();
    static const Color &darkButton();
    static const Color &accentColorDarkerBackground();
    static const Color &accentHoverColor();
    static const Color &grayColorHighlight();
    static const Color &linkColor();
    static const Color &touchbarButtonSelected();
    static const Color &touchbarPersonButtonBlue();
    static const Color &touchbarTagButtonOrange();
    static const Color &attachmentGreen();
    static const Color &dueColor();
    static const Color &trashGray();
    static const Color &toDoRed();
    static const Color &scratchPadPurple();
    static const Color &tagColor();
    static const Color &returnBlue();
    static const Color &reminderRed();
    static const Color &linkPurple();
    static const Color &tableGray();
    static const Color &peopleColor();
    static const Color &dividerPurple();

    /// The palette's names in declaration order.
    static const std::vector<QString> &colorNames();
    /// The colour's message entry: the same object as the property, or none.
    static const Color *colorNamed(QStringView name);

    /// Draws `image` fitted into `size` (zero: the canvas size) by `behavior`,
    /// through the shared cache; see `StyleKitImage::image`.
    static ImagePtr image(const StyleKitImage &image, QSizeF size, bool isTemplate, ResizingBehavior behavior);

    /// Message entries. `perform` runs the draw method whose message name is
    /// given ("drawUpArrow", "drawCalendarLinkWithDayInMonth:"); false when no
    /// method has that name or the arguments do not fit its parameters.
    static bool perform(QStringView messageName, const MessageArguments &arguments = {});
    /// The image member whose message name is given ("imageOfUpArrow",
    /// "imageOfCalendarLinkWithDayInMonth:"), or null.
    static ImagePtr imageForMessage(QStringView messageName, const MessageArguments &arguments = {});

    /// What the catalogue knows of one draw method.
    struct MethodInfo {
        QString name;              // "calendarLink", "upArrow"
        QString messageName;       // "drawCalendarLinkWithDayInMonth:"
        QString imageMessageName;  // "imageOfCalendarLinkWithDayInMonth:"
        QString parameterKinds;    // one letter per parameter: f(loat), c(olour), s(tring), b(ool)
        QStringList parameterLabels;
        QSizeF canvasSize;
        bool isDrawn = false;      // false: a blank body until its glyph is drawn
        QString family;            // the data file its body comes from
        std::optional<int> imageIndex;  // position in StyleKitImage's table
        QPointF imageOrigin;       // where its image moves the origin before drawing
    };
    static const std::vector<MethodInfo> &methods();

#include "StyleKit/StyleKitMembers.inc"
};

} // namespace ondrix

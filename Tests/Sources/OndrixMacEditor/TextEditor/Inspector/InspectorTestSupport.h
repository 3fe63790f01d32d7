#pragma once
// A formatting inspector over a real note in the Qt text view, and how to
// read the colour a button's glyph is drawn in.
#include <QImage>
#include "OndrixMacEditor/SpringButton.h"
#include "OndrixMacEditor/TextEditor/Inspector/SectionTextViewInspectorController.h"
#include "OndrixMacEditor/Themes/MacTheme.h"
#include "OndrixMacEditor/Themes/ThemeManager.h"
#include "OndrixMacEditor/ThemedDrawing.h"
#include "Sources/OndrixMacEditor/TextEditor/TextEditorTestSupport.h"

namespace inspectortest {

using namespace ondrix;

/// The average colour of the clearly drawn pixels of an image; invalid when
/// nothing is drawn.
inline QColor inkColor(const ImagePtr &image) {
    if (!image)
        return {};
    const QImage pixels = image->render(2).convertToFormat(QImage::Format_ARGB32);
    double red = 0, green = 0, blue = 0;
    int count = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor pixel = pixels.pixelColor(x, y);
            if (pixel.alpha() < 230)
                continue;
            red += pixel.red();
            green += pixel.green();
            blue += pixel.blue();
            ++count;
        }
    }
    if (count == 0)
        return {};
    return QColor(int(red / count), int(green / count), int(blue / count));
}

inline bool inkIs(const ImagePtr &image, const Color &wanted, int tolerance = 40) {
    const QColor ink = inkColor(image);
    const QColor target = toQColor(wanted);
    return ink.isValid() && std::abs(ink.red() - target.red()) <= tolerance &&
           std::abs(ink.green() - target.green()) <= tolerance && std::abs(ink.blue() - target.blue()) <= tolerance;
}

/// The inspector for the first paragraph of a two-paragraph note, with
/// every handler counted.
struct InspectorSession {
    texteditortest::QtSession session;
    SectionTextViewInspectorController inspector;
    int paragraphStyleChanges = 0;
    QList<InlineStyle> inlineStyles;
    QList<bool> starStates;
    int closes = 0;
    QStringList inserts;

    explicit InspectorSession(const QStringList &paragraphs = {QStringLiteral("Alpha beta"), QStringLiteral("Second one")})
        : session(texteditortest::bodyNote(paragraphs)) {
        inspector.sectionTextView = session.view.get();
        inspector.paragraphRange = platform::Range(0, paragraphs.value(0).size() + 1);
        inspector.paragraphStyleDidChangeHandler = [this] { ++paragraphStyleChanges; };
        inspector.inlineStyleDidChangeHandler = [this](InlineStyle style) { inlineStyles.append(style); };
        inspector.changeStarredStateHandler = [this](bool starred) { starStates.append(starred); };
        inspector.closePopoverHandler = [this] { ++closes; };
        const auto recordInsert = [this](const char *name) { return [this, name] { inserts.append(QString::fromLatin1(name)); }; };
        inspector.addTagHandler = recordInsert("tag");
        inspector.addPersonHandler = recordInsert("person");
        inspector.addReminderHandler = recordInsert("reminder");
        inspector.addAttachmentHandler = recordInsert("attachment");
        inspector.addTableHandler = recordInsert("table");
        inspector.addHorizontalRuleHandler = recordInsert("rule");
        inspector.addLinkHandler = recordInsert("link");
        inspector.addSoftReturnHandler = recordInsert("softReturn");
        inspector.addCurrentDateHandler = recordInsert("date");
        inspector.addCurrentTimeHandler = recordInsert("time");
        inspector.applyCurrentTheme();
    }

    [[nodiscard]] static std::shared_ptr<const MacTheme> theme() { return ThemeManager::shared().theme(); }
};

} // namespace inspectortest

/*
 * Lets callers that hold only a method's name run its drawing or get its image. A name goes
 * through a hash to its catalogue entry, the arguments are checked against the entry's kinds, and
 * only then is the entry's function pointer called, because the argument readers convert without
 * checking. The hashes and the method list are built once, on first use, and only read afterwards.
 */
#include "StyleKit/StyleKit.h"

#include <QHash>

#include "StyleKit/StyleKitCatalogueData.h"
#include "StyleKit/StyleKitImage.h"

namespace ondrix {

namespace {

struct Registry {
    QHash<QString, const StyleKitMethodEntry *> draws;
    QHash<QString, const StyleKitMethodEntry *> images;
};

const Registry &registry() {
    static const Registry result = [] {
        Registry r;
        for (const auto &entry : styleKitMethodEntries()) {
            // The hashes keep addresses of the table's own elements, so that vector must not grow
            // or move once this has run. With a repeated name the later entry replaces the
            // earlier.
            r.draws.insert(QString::fromLatin1(entry.messageName), &entry);
            r.images.insert(QString::fromLatin1(entry.imageMessageName), &entry);
        }
        return r;
    }();
    return result;
}

// Compares the count first, then each argument with its kind letter: "fc" takes {true, Color},
// since numbers and Booleans stand in for each other, but refuses {1.0}. An unknown letter refuses
// the call.
bool argumentsFit(const StyleKitMethodEntry &entry, const MessageArguments &arguments) {
    const QByteArray kinds(entry.kinds);
    if (static_cast<size_t>(kinds.size()) != arguments.size())
        return false;
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        const MessageArgument &a = arguments[static_cast<size_t>(i)];
        switch (kinds[i]) {
        case 'f': if (!std::holds_alternative<double>(a) && !std::holds_alternative<bool>(a)) return false; break;
        case 'c': if (!std::holds_alternative<Color>(a)) return false; break;
        case 's': if (!std::holds_alternative<QString>(a)) return false; break;
        case 'b': if (!std::holds_alternative<bool>(a) && !std::holds_alternative<double>(a)) return false; break;
        default: return false;
        }
    }
    return true;
}

} // namespace

bool StyleKit::perform(QStringView messageName, const MessageArguments &arguments) {
    const auto &draws = registry().draws;
    const auto found = draws.constFind(messageName.toString());
    if (found == draws.constEnd() || !argumentsFit(**found, arguments))
        return false;
    (*found)->invoke(arguments);
    // True says the method was found and called, not that anything was painted.
    return true;
}

ImagePtr StyleKit::imageForMessage(QStringView messageName, const MessageArguments &arguments) {
    const auto &images = registry().images;
    const auto found = images.constFind(messageName.toString());
    if (found == images.constEnd() || !argumentsFit(**found, arguments))
        return nullptr;
    return (*found)->makeImage(arguments);
}

const std::vector<StyleKit::MethodInfo> &StyleKit::methods() {
    static const std::vector<MethodInfo> result = [] {
        std::vector<MethodInfo> infos;
        for (const auto &entry : styleKitMethodEntries()) {
            MethodInfo info;
            info.name = QString::fromLatin1(entry.name);
            info.messageName = QString::fromLatin1(entry.messageName);
            info.imageMessageName = QString::fromLatin1(entry.imageMessageName);
            info.parameterKinds = QString::fromLatin1(entry.kinds);
            const QString labels = QString::fromLatin1(entry.labels);
            // Splitting an empty string would give one empty label, so that case is turned into an
            // empty list.
            info.parameterLabels = labels.isEmpty() ? QStringList() : labels.split(QLatin1Char(','));
            info.canvasSize = QSizeF(entry.width, entry.height);
            info.isDrawn = entry.drawn;
            info.family = QString::fromLatin1(entry.family);
            // A negative index leaves the optional empty; 0 is a valid position.
            if (entry.imageIndex >= 0)
                info.imageIndex = entry.imageIndex;
            info.imageOrigin = QPointF(entry.originX, entry.originY);
            infos.push_back(info);
        }
        return infos;
    }();
    return result;
}

ImagePtr StyleKit::image(const StyleKitImage &image, QSizeF size, bool isTemplate, ResizingBehavior behavior) {
    return image.image(size, isTemplate, behavior);
}

} // namespace ondrix

/*
 * Gives each named library folder its folder name, its case name and its location. The location is
 * worked out from the two roots and the folder name, with nested folders built by asking url for
 * their parent first. Because the folder names become path components, changing one makes the
 * library look in a different place on disk.
 */
#include "LibraryManager/LibraryDirectory.h"

#include "Core/FileURL.h"
#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

using D = LibraryDirectory;

// For most cases this is the name used on disk. The values of the two roots serve only as
// identifiers, since url returns a root itself and never appends them.
QString rawValue(LibraryDirectory directory) {
    switch (directory) {
    case D::privateRoot: return QString();
    case D::sharedRoot: return QStringLiteral("<shared>");
    case D::stores: return QStringLiteral("Stores");
    case D::persistentInfo: return QStringLiteral("PersistentInfo");
    case D::derivedInfo: return QStringLiteral("DerivedInfo");
    case D::revisions: return QStringLiteral("Revisions");
    case D::uiDatabase: return QStringLiteral("UI Database");
    case D::mirrorService: return QStringLiteral("Mirror Service");
    case D::widgets: return QStringLiteral("Widgets");
    case D::fullTextSearchService: return QStringLiteral("Full Text Search");
    case D::cachedInfo: return QStringLiteral("CachedInfo");
    case D::cachedAttachments: return QStringLiteral("CachedAttachments");
    }
    return {};
}

std::optional<LibraryDirectory> fromRawValue(std::type_identity<LibraryDirectory>, const QString &rawValue) {
    // The list must name every case, because a folder left out could not be found from its raw
    // value.
    return orvex::caseWithRawValue(rawValue, {D::privateRoot, D::sharedRoot, D::stores, D::persistentInfo,
                                              D::derivedInfo, D::revisions, D::uiDatabase, D::mirrorService,
                                              D::widgets, D::fullTextSearchService, D::cachedInfo,
                                              D::cachedAttachments});
}

QString name(LibraryDirectory directory) {
    switch (directory) {
    case D::privateRoot: return QStringLiteral("privateRoot");
    case D::sharedRoot: return QStringLiteral("sharedRoot");
    case D::stores: return QStringLiteral("stores");
    case D::persistentInfo: return QStringLiteral("persistentInfo");
    case D::derivedInfo: return QStringLiteral("derivedInfo");
    case D::revisions: return QStringLiteral("revisions");
    case D::uiDatabase: return QStringLiteral("uiDatabase");
    case D::mirrorService: return QStringLiteral("mirrorService");
    case D::widgets: return QStringLiteral("widgets");
    case D::fullTextSearchService: return QStringLiteral("fullTextSearchService");
    case D::cachedInfo: return QStringLiteral("cachedInfo");
    case D::cachedAttachments: return QStringLiteral("cachedAttachments");
    }
    return {};
}

// With private root /P and shared root /S, stores gives /S/Stores, revisions gives
// /P/DerivedInfo/Revisions and cachedAttachments gives /S/DerivedInfo/CachedAttachments. When both
// roots are the same folder, everything lies under it.
QUrl url(LibraryDirectory directory, const QUrl &withPrivateRoot, const QUrl &sharedRoot) {
    switch (directory) {
    case D::privateRoot:
        return withPrivateRoot;
    case D::sharedRoot:
        return sharedRoot;
    case D::stores:
    case D::widgets:
        return appendingPathComponent(sharedRoot, rawValue(directory));
    case D::persistentInfo:
    case D::derivedInfo:
        return appendingPathComponent(withPrivateRoot, rawValue(directory));
    case D::revisions:
    case D::uiDatabase:
    case D::mirrorService:
    case D::fullTextSearchService:
    case D::cachedInfo:
        // Asks for the parent through the derivedInfo case, so the place of DerivedInfo is decided
        // in one branch only; the recursion ends after that single step.
        return appendingPathComponent(url(D::derivedInfo, withPrivateRoot, sharedRoot), rawValue(directory));
    case D::cachedAttachments:
        // The attachment cache is shared with the extensions: it lies in the
        // shared root's "DerivedInfo", not in the private one.
        return appendingPathComponent(url(D::derivedInfo, sharedRoot, sharedRoot), rawValue(directory));
    }
    return {};
}

} // namespace ondrix

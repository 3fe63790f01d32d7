/*
 * Builds the descriptions of where an import comes from and where it goes, and converts source
 * categories to and from text. Each factory fills the fields its category uses and leaves the
 * others empty.
 */
#include "LibraryManager/Services/UIDatabase/ImportSource.h"

#include "OrvexFoundation/Core/RawRepresentable.h"

namespace ondrix {

ImportSource ImportSource::application(const QString &bundleIdentifier) {
    return ImportSource(Category::application, bundleIdentifier, {});
}
// A single URL is stored as a list of one, the same form that several files use.
ImportSource ImportSource::file(const QUrl &url) { return ImportSource(Category::file, {}, {url}); }
ImportSource ImportSource::files(const QList<QUrl> &urls) { return ImportSource(Category::files, {}, urls); }
ImportSource ImportSource::directory(const QUrl &url) { return ImportSource(Category::directory, {}, {url}); }

QString rawValue(ImportSource::Category category) {
    switch (category) {
    case ImportSource::Category::application: return QStringLiteral("application");
    case ImportSource::Category::file: return QStringLiteral("file");
    case ImportSource::Category::files: return QStringLiteral("files");
    case ImportSource::Category::directory: return QStringLiteral("directory");
    }
    return {};
}

// The unnamed first parameter only selects the overload, since functions cannot be overloaded by
// return type.
std::optional<ImportSource::Category> fromRawValue(std::type_identity<ImportSource::Category>, const QString &rawValue) {
    using C = ImportSource::Category;
    // A new category needs an entry in this list as well as in the switch above.
    return orvex::caseWithRawValue<C>(rawValue, {C::application, C::file, C::files, C::directory});
}

ImportDestination ImportDestination::sections(const QString &documentIdentifier) {
    return ImportDestination(Category::sections, documentIdentifier, std::nullopt);
}

ImportDestination ImportDestination::documents(const std::optional<QString> &categoryIdentifier) {
    return ImportDestination(Category::documents, {}, categoryIdentifier);
}

} // namespace ondrix

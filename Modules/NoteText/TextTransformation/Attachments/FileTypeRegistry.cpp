/*
 * Reads a JSON list of file types and finds the description and icons for a file extension. shared
 * loads the bundled resource once, decodedFileTypes parses it, and the nested decoded functions
 * check each member through the small helpers, which throw FileTypeRegistryError at the first
 * mismatch. bestRepresentation then searches the types in list order and returns a copy of an app
 * or type, or a built-in fallback. Descriptions are stored as text or keys and looked up in the
 * foundation bundle when asked for.
 */
#include "TextTransformation/Attachments/FileTypeRegistry.h"

#include <QJsonDocument>
#include "Core/FoundationBundle.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Text/Localization.h"
#include "OrvexFoundation/Text/StringCasing.h"
#include "Platform/Resources/Bundle.h"

namespace ondrix {

namespace {

// Tells a missing member from a null one: a JSON null is returned here and then fails the type
// check of the calling helper.
QVariant member(const QVariantMap &object, const QString &key) {
    if (!object.contains(key))
        throw FileTypeRegistryError(QStringLiteral("member \"%1\" is missing").arg(key));
    return object.value(key);
}

// The type is compared, not converted, so a number is refused although QVariant could turn it into
// text.
QString stringMember(const QVariantMap &object, const QString &key) {
    const QVariant value = member(object, key);
    if (value.typeId() != QMetaType::QString)
        throw FileTypeRegistryError(QStringLiteral("member \"%1\" is not a string").arg(key));
    return value.toString();
}

// An empty array is accepted, but a single element that is not a string rejects the whole member.
QList<QString> stringsMember(const QVariantMap &object, const QString &key) {
    const QVariant value = member(object, key);
    if (value.typeId() != QMetaType::QVariantList)
        throw FileTypeRegistryError(QStringLiteral("member \"%1\" is not an array").arg(key));
    QList<QString> strings;
    for (const QVariant &element : value.toList()) {
        if (element.typeId() != QMetaType::QString)
            throw FileTypeRegistryError(QStringLiteral("member \"%1\" holds a non-string").arg(key));
        strings.append(element.toString());
    }
    return strings;
}

QVariantMap objectOf(const QVariant &value) {
    if (value.typeId() != QMetaType::QVariantMap)
        throw FileTypeRegistryError(QStringLiteral("an element is not an object"));
    return value.toMap();
}

// Built element by element because a QList<QString> put straight into a QVariant would be a string
// list, which stringsMember does not accept as a QVariantList.
QVariantList stringList(const QList<QString> &strings) {
    QVariantList list;
    for (const QString &string : strings)
        list.append(string);
    return list;
}

// The key fragment of a description or name: without spaces, property-cased.
QString keyFragment(const QString &text) {
    QString compact = text;
    compact.remove(QLatin1Char(' '));
    return orvex::propertycased(compact);
}

// Marks a generic description that is already a complete localisation key.
const QString prefix = QStringLiteral("attachments.");

// Makes a type without extensions or apps. The kind "Cloud" gives the icons "attachmentCloud" and
// "attachmentIconCloud".
FileTypeRegistry::AttachmentFileType fallback(const QString &descriptionKey, const QString &kind) {
    return {orvex::localized(descriptionKey, foundationBundle()), {}, QStringLiteral("attachment") + kind,
            QStringLiteral("attachmentIcon") + kind, {}};
}

} // namespace

QString FileTypeRegistry::App::localizedFileDescription() const {
    return orvex::localized(QStringLiteral("attachments.fileDescription.") + keyFragment(fileDescription), foundationBundle());
}

QString FileTypeRegistry::App::localizedName() const {
    return orvex::localized(QStringLiteral("attachments.app.") + keyFragment(name), foundationBundle());
}

// The keys must stay the same as those read in decoded, or an encoded app can no longer be read
// back.
QVariantMap FileTypeRegistry::App::encoded() const {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("iconIdentifier"), iconIdentifier},
            {QStringLiteral("inlineIconIdentifier"), inlineIconIdentifier},
            {QStringLiteral("fileDescription"), fileDescription},
            {QStringLiteral("extensions"), stringList(extensions)}};
}

// The values fill the struct by position, so their order must follow the field declarations in
// App. Extensions are kept as written; bestRepresentation lower-cases only the extension it looks
// for, so an upper-case entry would never match.
FileTypeRegistry::App FileTypeRegistry::App::decoded(const QVariant &value) {
    const QVariantMap object = objectOf(value);
    return {stringMember(object, QStringLiteral("name")), stringMember(object, QStringLiteral("iconIdentifier")),
            stringMember(object, QStringLiteral("inlineIconIdentifier")),
            stringMember(object, QStringLiteral("fileDescription")), stringsMember(object, QStringLiteral("extensions"))};
}

// A complete key is looked up as it stands; other text is first turned into a key under
// "attachments.fileType.".
QString FileTypeRegistry::AttachmentFileType::localizedGenericDescription() const {
    if (genericDescription.startsWith(prefix))
        return orvex::localized(genericDescription, foundationBundle());
    return orvex::localized(QStringLiteral("attachments.fileType.") + keyFragment(genericDescription), foundationBundle());
}

QVariantMap FileTypeRegistry::AttachmentFileType::encoded() const {
    QVariantList encodedApps;
    for (const App &app : apps)
        encodedApps.append(app.encoded());
    return {{QStringLiteral("genericDescription"), genericDescription},
            {QStringLiteral("genericExtensions"), stringList(genericExtensions)},
            {QStringLiteral("genericIconIdentifier"), genericIconIdentifier},
            {QStringLiteral("genericInlineIconIdentifier"), genericInlineIconIdentifier},
            {QStringLiteral("apps"), encodedApps}};
}

FileTypeRegistry::AttachmentFileType FileTypeRegistry::AttachmentFileType::decoded(const QVariant &value) {
    const QVariantMap object = objectOf(value);
    const QVariant rawApps = member(object, QStringLiteral("apps"));
    if (rawApps.typeId() != QMetaType::QVariantList)
        throw FileTypeRegistryError(QStringLiteral("member \"apps\" is not an array"));
    // The array order is kept, since bestRepresentation takes the first app that matches.
    QList<App> apps;
    for (const QVariant &app : rawApps.toList())
        apps.append(App::decoded(app));
    return {stringMember(object, QStringLiteral("genericDescription")),
            stringsMember(object, QStringLiteral("genericExtensions")),
            stringMember(object, QStringLiteral("genericIconIdentifier")),
            stringMember(object, QStringLiteral("genericInlineIconIdentifier")), apps};
}

// The variant holds either an app or a type, so generic() is dereferenced only when app() is null.
// The two icon getters rely on the same rule.
QString FileTypeRegistry::Representation::description() const {
    return app() ? app()->localizedFileDescription() : generic()->localizedGenericDescription();
}

QString FileTypeRegistry::Representation::iconIdentifier() const {
    return app() ? app()->iconIdentifier : generic()->genericIconIdentifier;
}

QString FileTypeRegistry::Representation::inlineIconIdentifier() const {
    return app() ? app()->inlineIconIdentifier : generic()->genericInlineIconIdentifier;
}

FileTypeRegistry::FileTypeRegistry(QList<AttachmentFileType> availableFileTypes)
    : m_availableFileTypes(std::move(availableFileTypes)) {}

// An empty array gives an empty list. One bad element throws, so no partial list is returned.
QList<FileTypeRegistry::AttachmentFileType> FileTypeRegistry::decodedFileTypes(const QByteArray &json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        throw FileTypeRegistryError(QStringLiteral("not a JSON array"));
    QList<AttachmentFileType> types;
    // toVariant turns JSON objects into QVariantMap and arrays into QVariantList, the very types
    // the decoding helpers test for.
    for (const QVariant &type : document.toVariant().toList())
        types.append(AttachmentFileType::decoded(type));
    return types;
}

const FileTypeRegistry &FileTypeRegistry::shared() {
    // A function-local static is initialised once even when several threads arrive together, and
    // later calls return the same object.
    static const FileTypeRegistry registry = [] {
        const std::optional<QByteArray> data =
            foundationBundle().data(QStringLiteral("AttachmentTypes"), QStringLiteral("json"));
        if (!data)
            orvex::fatalError(QStringLiteral("The resource AttachmentTypes.json is missing"));
        try {
            return FileTypeRegistry(decodedFileTypes(*data));
        } catch (const FileTypeRegistryError &error) {
            orvex::fatalError(QStringLiteral("The resource AttachmentTypes.json is malformed: ") +
                              error.description());
        }
    }();
    return registry;
}

FileTypeRegistry::Representation FileTypeRegistry::bestRepresentation(
    const std::optional<QString> &forFileWithExtension) const {
    // Only an absent extension means the cloud file; an empty one is still searched for like any
    // other.
    if (!forFileWithExtension)
        return Representation(fallback(QStringLiteral("attachments.cloudFileAttachmentFileDescription"), QStringLiteral("Cloud")));
    const QString extension = forFileWithExtension->toLower();
    // Each type is tried completely, apps before generic extensions, before the next one. If the
    // first type lists "pdf" generically and the second has an app for it, "PDF" gives the first
    // type.
    for (const AttachmentFileType &type : m_availableFileTypes) {
        for (const App &app : type.apps)
            if (app.extensions.contains(extension))
                return Representation(app);
        if (type.genericExtensions.contains(extension))
            return Representation(type);
    }
    // Reached when no type lists the extension, so callers get a representation even from an empty
    // registry.
    return Representation(fallback(QStringLiteral("attachments.attachedFileAttachmentFileDescription"), QStringLiteral("File")));
}

} // namespace ondrix

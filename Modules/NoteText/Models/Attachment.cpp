/*
 * Keeps an attachment's fields in one implicitly shared payload and converts them to and from a
 * property dictionary. Copies share the payload until a setter reaches it through the non-const
 * pointer, which detaches it first. The raw-value functions supply the stored forms of the keys
 * and the two display enums. Equality compares whole dictionaries, while ordering and hashing use
 * the identifier alone. The blob filename functions only compose or check names; no file is opened
 * here.
 */
#include "Models/Attachment.h"

#include <QHashFunctions>
#include <QSharedData>
#include <QUrl>
#include "Core/FoundationBundle.h"
#include "Models/DocumentPart.h"
#include "Models/TypeIdentifierExtensions.h"
#include "OrvexFoundation/Merging/ValueMerge.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryBuilder.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryComparison.h"
#include "OrvexFoundation/PropertyDictionary/DictionaryExtractor.h"
#include "OrvexFoundation/Text/Localization.h"

namespace ondrix {

// These texts are the keys of stored dictionaries, so changing one leaves values saved under the
// old key unread.
QString rawValue(AttachmentProperty key) {
    switch (key) {
    case AttachmentProperty::identifier: return QStringLiteral("identifier");
    case AttachmentProperty::storeIdentifier: return QStringLiteral("storeIdentifier");
    case AttachmentProperty::parentIdentifier: return QStringLiteral("parentIdentifier");
    case AttachmentProperty::sectionIdentifier: return QStringLiteral("sectionIdentifier");
    case AttachmentProperty::blobIdentifier: return QStringLiteral("blobIdentifier");
    case AttachmentProperty::name: return QStringLiteral("name");
    case AttachmentProperty::mimeType: return QStringLiteral("mimeType");
    case AttachmentProperty::originalFilename: return QStringLiteral("originalFilename");
    case AttachmentProperty::displayStyle: return QStringLiteral("displayStyle");
    case AttachmentProperty::displaySize: return QStringLiteral("displaySize");
    case AttachmentProperty::canBeFullSize: return QStringLiteral("canBeFullSize");
    case AttachmentProperty::fileSize: return QStringLiteral("fileSize");
    case AttachmentProperty::markedDeleted: return QStringLiteral("markedDeleted");
    }
    return {};
}

std::optional<AttachmentProperty> fromRawValue(std::type_identity<AttachmentProperty>, const QString &rawValue) {
    using P = AttachmentProperty;
    // The candidates are listed by hand, so a new property needs an entry here as well as a case
    // in the switch above.
    return orvex::caseWithRawValue(rawValue, {P::identifier, P::storeIdentifier, P::parentIdentifier,
                                              P::sectionIdentifier, P::blobIdentifier, P::name, P::mimeType,
                                              P::originalFilename, P::displayStyle, P::displaySize, P::canBeFullSize,
                                              P::fileSize, P::markedDeleted});
}

std::optional<Attachment::DisplayStyle> fromRawValue(std::type_identity<Attachment::DisplayStyle>, qint64 rawValue) {
    using S = Attachment::DisplayStyle;
    return orvex::caseWithRawValue(rawValue, {S::fullWidth, S::thumbnail, S::thumbnailWithDetails, S::inline_});
}

const QList<Attachment::DisplayStyle> &Attachment::allDisplayStyles() {
    // Built once, on the first call, so the returned reference stays valid until the program ends.
    static const QList<DisplayStyle> all = {DisplayStyle::fullWidth, DisplayStyle::thumbnail,
                                            DisplayStyle::thumbnailWithDetails, DisplayStyle::inline_};
    return all;
}

float rawValue(Attachment::DisplaySize size) {
    switch (size) {
    // All four fractions are exact in binary floating point, so they survive a trip through double
    // and back and can be matched by plain equality.
    case Attachment::DisplaySize::tiny: return 0.25f;
    case Attachment::DisplaySize::small: return 0.5f;
    case Attachment::DisplaySize::medium: return 0.75f;
    case Attachment::DisplaySize::large: return 1.0f;
    }
    // Reached only by a value outside the four cases, which then counts as full size.
    return 1.0f;
}

std::optional<Attachment::DisplaySize> fromRawValue(std::type_identity<Attachment::DisplaySize>, float rawValue) {
    using S = Attachment::DisplaySize;
    return orvex::caseWithRawValue(rawValue, {S::tiny, S::small, S::medium, S::large});
}

const QList<Attachment::DisplaySize> &Attachment::allDisplaySizes() {
    static const QList<DisplaySize> all = {DisplaySize::tiny, DisplaySize::small, DisplaySize::medium,
                                           DisplaySize::large};
    return all;
}

std::optional<Attachment::DisplaySize> Attachment::displaySizeWithString(const QString &string) {
    const QString text = string.toLower();
    const auto isOneOf = [&](std::initializer_list<const char *> words) {
        for (const char *word : words) {
            // The whole text must match and nothing is trimmed, so "25 %" and " tiny" find no
            // size.
            if (text == QLatin1String(word))
                return true;
        }
        return false;
    };
    if (isOneOf({"tiny", "0.25", "25", "25%"}))
        return DisplaySize::tiny;
    if (isOneOf({"small", "0.5", "50", "50%"}))
        return DisplaySize::small;
    if (isOneOf({"medium", "0.75", "75", "75%"}))
        return DisplaySize::medium;
    // A lone "1" is read as the fraction 1.0, not as one percent; "1.0" and "1%" are not listed
    // and give none.
    if (isOneOf({"large", "1", "100", "100%"}))
        return DisplaySize::large;
    return std::nullopt;
}

// The shared payload; QSharedData adds the reference count. The initialisers below are the state
// of a new attachment.
class AttachmentProperties : public QSharedData {
public:
    // Generated for a new payload only: a detach uses the copy constructor, which copies both
    // identifiers, so a changed copy keeps its identity.
    QString identifier = newRecordIdentifier();
    std::optional<QString> storeIdentifier;
    std::optional<QString> sectionIdentifier;
    std::optional<QString> parentIdentifier;
    QString blobIdentifier = newRecordIdentifier();
    // Looked up at construction and then kept as ordinary text, so a later change of language does
    // not rename existing attachments.
    QString name = orvex::localized(QStringLiteral("models.attachmentDefaultName"), foundationBundle());
    std::optional<QString> mimeType;
    Attachment::DisplayStyle displayStyle = Attachment::DisplayStyle::thumbnailWithDetails;
    Attachment::DisplaySize displaySize = Attachment::DisplaySize::large;
    bool canBeFullSize = true;
    // Zero also stands for an unknown size: merging passes over it in favour of another side's
    // value.
    quint64 fileSize = 0;
    std::optional<QString> originalFilename;
    bool markedDeleted = false;
};

Attachment::Attachment() : d(new AttachmentProperties) {}

// Delegates first, so the generated identifiers are overwritten and every other field keeps its
// default. Parent comes before section and both have the same type, so swapped arguments would
// still compile.
Attachment::Attachment(const QString &identifier, const QString &blobIdentifier,
                       const std::optional<QString> &parentIdentifier, const std::optional<QString> &sectionIdentifier)
    : Attachment() {
    d->identifier = identifier;
    d->blobIdentifier = blobIdentifier;
    d->sectionIdentifier = sectionIdentifier;
    d->parentIdentifier = parentIdentifier;
}

// Defaulted here because copying and destroying the pointer needs the complete
// AttachmentProperties, which the header only declares. A moved-from attachment holds a null
// pointer, so it may only be assigned to or destroyed.
Attachment::Attachment(const Attachment &) = default;
Attachment::Attachment(Attachment &&) noexcept = default;
Attachment &Attachment::operator=(const Attachment &) = default;
Attachment &Attachment::operator=(Attachment &&) noexcept = default;
Attachment::~Attachment() = default;

Attachment Attachment::withPropertyDictionary(const QVariantMap &dictionary) {
    return orvex::withPropertyDictionary<Attachment>(dictionary);
}

QString Attachment::identifier() const { return d->identifier; }
// As in the other setters, the non-const access detaches a shared payload even when the new value
// equals the old. Changing the identifier also changes hash and order, so it must not be done to
// an attachment that serves as a container key.
void Attachment::setIdentifier(const QString &identifier) { d->identifier = identifier; }
std::optional<QString> Attachment::storeIdentifier() const { return d->storeIdentifier; }
void Attachment::setStoreIdentifier(const std::optional<QString> &storeIdentifier) {
    d->storeIdentifier = storeIdentifier;
}
std::optional<QString> Attachment::sectionIdentifier() const { return d->sectionIdentifier; }
void Attachment::setSectionIdentifier(const std::optional<QString> &sectionIdentifier) {
    d->sectionIdentifier = sectionIdentifier;
}
std::optional<QString> Attachment::parentIdentifier() const { return d->parentIdentifier; }
void Attachment::setParentIdentifier(const std::optional<QString> &parentIdentifier) {
    d->parentIdentifier = parentIdentifier;
}
QString Attachment::blobIdentifier() const { return d->blobIdentifier; }
void Attachment::setBlobIdentifier(const QString &blobIdentifier) { d->blobIdentifier = blobIdentifier; }
QString Attachment::name() const { return d->name; }
void Attachment::setName(const QString &name) { d->name = name; }
std::optional<QString> Attachment::mimeType() const { return d->mimeType; }
void Attachment::setMimeType(const std::optional<QString> &mimeType) { d->mimeType = mimeType; }
Attachment::DisplayStyle Attachment::displayStyle() const { return d->displayStyle; }
void Attachment::setDisplayStyle(DisplayStyle displayStyle) { d->displayStyle = displayStyle; }
Attachment::DisplaySize Attachment::displaySize() const { return d->displaySize; }
void Attachment::setDisplaySize(DisplaySize displaySize) { d->displaySize = displaySize; }
bool Attachment::canBeFullSize() const { return d->canBeFullSize; }
void Attachment::setCanBeFullSize(bool canBeFullSize) { d->canBeFullSize = canBeFullSize; }
quint64 Attachment::fileSize() const { return d->fileSize; }
void Attachment::setFileSize(quint64 fileSize) { d->fileSize = fileSize; }
std::optional<QString> Attachment::originalFilename() const { return d->originalFilename; }
void Attachment::setOriginalFilename(const std::optional<QString> &originalFilename) {
    d->originalFilename = originalFilename;
}
bool Attachment::markedDeleted() const { return d->markedDeleted; }
void Attachment::setMarkedDeleted(bool markedDeleted) { d->markedDeleted = markedDeleted; }

namespace {

/// The extension of a path's last component, as file names are read: the
/// text after its last "."; empty when there is none or when the only dot
/// begins the name (".profile" has no extension). Trailing slashes are ignored.
QString pathExtensionOf(QString path) {
    // The size check leaves a lone "/" in place; "/a/b.txt//" becomes "/a/b.txt".
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    // Without a slash lastIndexOf returns -1, so the component starts at 0 and is the whole text.
    const QString lastComponent = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = lastComponent.lastIndexOf(u'.');
    // Covers both -1, no dot, and 0, a leading dot.
    if (dot <= 0)
        return {};
    // For "archive.tar.gz" the last dot is at 11, which gives "gz"; a name ending in a dot gives
    // an empty text.
    return lastComponent.mid(dot + 1);
}

} // namespace

QString Attachment::blobFilename() const {
    if (!d->originalFilename)
        return d->blobIdentifier;
    // Derived on each call, with the extension's case kept: "ab" and "photo.JPG" give "ab.JPG".
    // Setting another blob identifier, or a filename with another extension, therefore changes
    // which blob name the attachment refers to.
    return d->blobIdentifier + u'.' + pathExtensionOf(*d->originalFilename);
}

std::optional<QString> Attachment::pathExtension() const {
    if (!d->originalFilename)
        return std::nullopt;
    return pathExtensionOf(*d->originalFilename);
}

QString Attachment::blobFilename(const QString &forIdentifier, const QUrl &sourcedFrom) {
    // QUrl::path() leaves out query and fragment, so a source ending in "cat.png?v=1.2" gives
    // "png" and not "2".
    return forIdentifier + u'.' + pathExtensionOf(sourcedFrom.path());
}

QString Attachment::blobFilename(const QString &forIdentifier, const QString &mimeType) {
    if (const std::optional<QString> extension = preferredFilenameExtension(mimeType))
        return forIdentifier + u'.' + *extension;
    return forIdentifier;
}

bool Attachment::isSafeBlobFilename(const QString &name) {
    // Only the whole name is compared, so "a..b" passes; "." and ".." would name the folder itself
    // and its parent.
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    return !name.contains(u'/') && !name.contains(QChar(u'\0'));
}

// Writes every property. Since equality compares these dictionaries, a field left out here would
// be neither stored nor noticed as a difference.
QVariantMap Attachment::propertyDictionary() const {
    using P = AttachmentProperty;
    orvex::DictionaryBuilder<P> builder;
    builder.add(P::identifier, d->identifier);
    builder.add(P::storeIdentifier, d->storeIdentifier);
    builder.add(P::parentIdentifier, d->parentIdentifier);
    builder.add(P::sectionIdentifier, d->sectionIdentifier);
    builder.add(P::blobIdentifier, d->blobIdentifier);
    builder.add(P::name, d->name);
    builder.add(P::mimeType, d->mimeType);
    builder.add(P::originalFilename, d->originalFilename);
    // Enums go in by raw value: an integer for the style, a float for the size.
    builder.addRawValue(P::displayStyle, d->displayStyle);
    builder.addRawValue(P::displaySize, d->displaySize);
    builder.add(P::canBeFullSize, d->canBeFullSize);
    builder.add(P::fileSize, d->fileSize);
    builder.add(P::markedDeleted, d->markedDeleted);
    // The builder is consumed by this call and must not be used afterwards.
    return std::move(builder).dictionary();
}

void Attachment::setPropertyValues(const QVariantMap &dictionary) {
    using P = AttachmentProperty;
    const orvex::DictionaryExtractor<P> extractor(dictionary);
    // Taking the reference detaches once, so all the reads below write to this attachment's own
    // payload and leave other copies alone.
    AttachmentProperties &p = *d;
    // Each read gets the current field as its target, and a key missing from the dictionary leaves
    // that field as it was.
    extractor.read(P::identifier, p.identifier);
    extractor.read(P::storeIdentifier, p.storeIdentifier);
    extractor.read(P::parentIdentifier, p.parentIdentifier);
    extractor.read(P::sectionIdentifier, p.sectionIdentifier);
    extractor.read(P::blobIdentifier, p.blobIdentifier);
    extractor.read(P::name, p.name);
    extractor.read(P::mimeType, p.mimeType);
    extractor.read(P::originalFilename, p.originalFilename);
    extractor.readRawValue(P::displayStyle, p.displayStyle);
    extractor.readRawValue(P::displaySize, p.displaySize);
    extractor.read(P::canBeFullSize, p.canBeFullSize);
    extractor.read(P::fileSize, p.fileSize);
    extractor.read(P::markedDeleted, p.markedDeleted);
}

QString Attachment::description() const {
    return QStringLiteral("Attachment - ") + d->identifier + QStringLiteral(" - ") + d->name + QStringLiteral(": ") +
           blobFilename() + QStringLiteral(")");
}

QString Attachment::debugDescription() const { return orvex::debugDescription(*this); }

Attachment Attachment::merged(const Attachment &counterpart, const Attachment &commonAncestor,
                              orvex::MergeContext *context) const {
    const orvex::AtomicMergeResult<Attachment> whole = orvex::atomicallyMerged(*this, counterpart, commonAncestor);
    if (!whole.conflicted)
        return whole.value;
    const Attachment &a = commonAncestor;
    const Attachment &c = counterpart;
    // The identifier and the store, section and parent identifiers are not merged below; they stay
    // as the whole-attachment merge chose them.
    Attachment result = whole.value;
    result.setBlobIdentifier(orvex::merged(blobIdentifier(), c.blobIdentifier(), a.blobIdentifier(), context));
    result.setName(orvex::merged(name(), c.name(), a.name(), context));
    result.setMimeType(orvex::merged(mimeType(), c.mimeType(), a.mimeType(), context));
    result.setOriginalFilename(orvex::merged(originalFilename(), c.originalFilename(), a.originalFilename(), context));
    result.setDisplayStyle(orvex::mergedRawValue(displayStyle(), c.displayStyle(), a.displayStyle(), context));
    result.setDisplaySize(orvex::mergedRawValue(displaySize(), c.displaySize(), a.displaySize(), context));
    result.setCanBeFullSize(orvex::merged(canBeFullSize(), c.canBeFullSize(), a.canBeFullSize(), context));
    // The ancestor does not decide here, only fills in: 0 here, 500 in the counterpart and 300 in
    // the ancestor give 500, while 400 here would win over 500.
    result.setFileSize(fileSize() != 0 ? fileSize() : c.fileSize() != 0 ? c.fileSize() : a.fileSize());
    // A deletion on either side survives the merge, even if the other side changed different
    // fields.
    result.setMarkedDeleted(c.markedDeleted() || markedDeleted());
    return result;
}

void Attachment::deleteObsoleteValues(const Attachment &, orvex::MergeContext &) const {}

bool operator==(const Attachment &a, const Attachment &b) {
    // Copies that still share a payload are equal without building any dictionary.
    if (a.d == b.d)
        return true;
    // A cheap test that settles most comparisons of different attachments before two dictionaries
    // are built.
    if (a.d->identifier != b.d->identifier)
        return false;
    return orvex::dictionariesEqual(a.propertyDictionary(), b.propertyDictionary());
}

// Two versions of one attachment are unordered yet can be unequal, so a sorted container keyed
// this way holds only one of them.
bool operator<(const Attachment &a, const Attachment &b) { return a.d->identifier < b.d->identifier; }

// Agrees with equality, which requires equal identifiers; versions that differ in other fields
// merely collide.
size_t qHash(const Attachment &attachment, size_t seed) { return ::qHash(attachment.identifier(), seed); }

} // namespace ondrix

#pragma once
#include "OndrixPlatformExport.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <memory>
#include <optional>

namespace platform {

class FilePromiseReceiver;

/// The standard content types by the names a pasteboard knows them: MIME
/// formats, so that other programs on the desktop read and offer them. The
/// system's own types ("com.tarvelo.ondrix.…") are used as format names
/// unchanged.
namespace StandardPasteboardType {
inline const QString string = QStringLiteral("text/plain;charset=utf-8");
/// What other programs often offer instead of `string`; read, never written.
inline const QString plainText = QStringLiteral("text/plain");
inline const QString rtf = QStringLiteral("text/rtf");
/// The other name of RTF; read, never written.
inline const QString rtfAlternative = QStringLiteral("application/rtf");
inline const QString html = QStringLiteral("text/html");
inline const QString tiff = QStringLiteral("image/tiff");
inline const QString png = QStringLiteral("image/png");
inline const QString pdf = QStringLiteral("application/pdf");
/// A list of URLs, one a line (RFC 2483); file URLs and web URLs alike.
inline const QString uriList = QStringLiteral("text/uri-list");
/// One URL and its title: UTF-16 "url\ntitle".
inline const QString mozillaURL = QStringLiteral("text/x-moz-url");
/// Files promised by the program a drag comes from (see
/// `FilePromiseReceiver`); the desktop has no format of its own for them.
inline const QString filePromise = QStringLiteral("application/x-ondrix-file-promise");
} // namespace StandardPasteboardType

/// A named board of typed content, as copy and paste, drag and drop and
/// services exchange it: an ordered list of types, each with its data.
/// Writing a type that is already there replaces its data and keeps its
/// place. Main thread only.
class ONDRIX_PLATFORM_EXPORT Pasteboard {
public:
    /// The names of the boards every program shares.
    static const QString generalName;
    static const QString dragName;

    explicit Pasteboard(QString name);
    Pasteboard(const Pasteboard &) = delete;
    Pasteboard &operator=(const Pasteboard &) = delete;
    virtual ~Pasteboard();

    [[nodiscard]] const QString &name() const { return m_name; }

    [[nodiscard]] virtual QStringList types() const = 0;
    [[nodiscard]] virtual std::optional<QByteArray> data(const QString &type) const = 0;
    virtual void setData(const QByteArray &data, const QString &type) = 0;
    /// Empties the board before a new set of types is written.
    virtual void clearContents() = 0;

    [[nodiscard]] bool hasType(const QString &type) const { return types().contains(type); }
    /// The first of `from` that the board carries.
    [[nodiscard]] std::optional<QString> availableType(const QStringList &from) const;

    /// Text as UTF-8 (UTF-16 for `mozillaURL`, as that format is defined).
    [[nodiscard]] std::optional<QString> string(const QString &type) const;
    void setString(const QString &string, const QString &type);
    /// A property list, stored in its XML form; none when the data is not a
    /// well-formed property list.
    [[nodiscard]] std::optional<QVariant> propertyList(const QString &type) const;
    /// False (and nothing written) for a value no property list can hold.
    bool setPropertyList(const QVariant &propertyList, const QString &type);

    /// The URLs of the board's URL list, in order; comments, blank lines and
    /// entries that are not absolute URLs are skipped.
    [[nodiscard]] QList<QUrl> urls() const;
    void setURLs(const QList<QUrl> &urls);
    /// A single URL: the URL list's first, or the one of `mozillaURL`; none
    /// when the board has neither.
    [[nodiscard]] std::optional<QUrl> url() const;
    /// The title `mozillaURL` carries after its URL; none when empty or absent.
    [[nodiscard]] std::optional<QString> urlTitle() const;

    /// The receivers of the files a `filePromise` board promises.
    [[nodiscard]] virtual QList<std::shared_ptr<FilePromiseReceiver>> filePromiseReceivers() const { return {}; }

private:
    QString m_name;
};

} // namespace platform

/*
 * Does path arithmetic as text work: a URL is reduced to its clean local path, cut or extended at
 * a "/" or ".", and turned back into a file URL. The extension functions for plain names share
 * extensionDot(), so they agree on where an extension starts.
 */
#include "Core/FileURL.h"

#include <QDir>

namespace ondrix {

bool isSafePathComponent(const QString &name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QString cleanLocalPath(const QUrl &url) {
    return QDir::cleanPath(url.toLocalFile());
}

bool sameLocation(const QUrl &a, const QUrl &b) {
    // toLocalFile() is empty for other schemes, so without this test two different web URLs would
    // compare as equal.
    if (!a.isLocalFile() || !b.isLocalFile())
        return a == b;
    return cleanLocalPath(a) == cleanLocalPath(b);
}

QUrl appendingPathComponent(const QUrl &url, const QString &component) {
    const QString base = cleanLocalPath(url);
    if (component.isEmpty())
        return QUrl::fromLocalFile(base);
    // The root already ends in "/": appending "x" must give "/x", not "//x".
    return QUrl::fromLocalFile(base == QLatin1String("/") ? base + component : base + QLatin1Char('/') + component);
}

QUrl deletingLastPathComponent(const QUrl &url) {
    const QString path = cleanLocalPath(url);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/a/b" has its last slash at 2 and gives "/a". For "/a" it is at 0, and for a path without a
    // slash -1; both give the root.
    if (slash <= 0)
        return QUrl::fromLocalFile(QStringLiteral("/"));
    return QUrl::fromLocalFile(path.left(slash));
}

QString lastPathComponent(const QUrl &url) {
    const QString path = cleanLocalPath(url);
    if (path == QLatin1String("/"))
        return path;
    // Without a slash, lastIndexOf gives -1 and mid(0) returns the whole path.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

namespace {

/// Where the extension's "." is; -1 when the name has none.
qsizetype extensionDot(const QString &name) {
    // The last "." of ".." is at index 1 and would otherwise pass the test below, which turns away
    // only a leading dot.
    if (name == QLatin1String(".."))
        return -1;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? dot : -1;
}

} // namespace

QString pathExtension(const QString &name) {
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString deletingPathExtension(const QString &name) {
    const qsizetype dot = extensionDot(name);
    // "a.tar.gz" becomes "a.tar", as only the last extension goes; "notes." loses its dot although
    // its extension is empty.
    return dot < 0 ? name : name.left(dot);
}

QUrl appendingPathExtension(const QUrl &url, const QString &extension) {
    const QString path = cleanLocalPath(url);
    if (extension.isEmpty())
        return QUrl::fromLocalFile(path);
    return QUrl::fromLocalFile(path + QLatin1Char('.') + extension);
}

} // namespace ondrix

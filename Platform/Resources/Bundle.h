#pragma once
#include "OndrixPlatformExport.h"
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace platform {

class BundleStorage;

/// A deliverable's Info.plist and resources, all under one root folder: a Qt
/// resource prefix such as ":/bundles/Ondrix" for what is compiled in, or any
/// folder on disk (tests use a scratch folder). Inside the root:
///
///   Info.plist                        the info dictionary, XML or binary
///   [<subdirectory>/]<name>.<ext>     resources
///   <table>.strings.json              an English string table: one JSON object
///                                     whose members map a localisation key to
///                                     its text; "Localizable" is the default table
///
/// Bundles are values that share their storage: every Bundle of one root
/// reads its Info.plist and each string table once, at first use, and keeps
/// them for the life of the process. Safe to use from any thread.
class ONDRIX_PLATFORM_EXPORT Bundle {
public:
    /// The empty bundle: no root, no info dictionary, no resources.
    Bundle();
    Bundle(const Bundle &);
    Bundle &operator=(const Bundle &);
    ~Bundle();

    /// The bundle rooted at a resource prefix (":/…") or a folder path; an
    /// empty prefix gives the empty bundle. The root need not exist.
    [[nodiscard]] static Bundle withResourcePrefix(const QString &prefix);
    /// The compiled-in bundle at ":/bundles/<name>".
    [[nodiscard]] static Bundle named(const QString &name);

    /// The running program's own bundle: set by the executable (or a test)
    /// with `setMain`; the empty bundle until then.
    [[nodiscard]] static Bundle main();
    static void setMain(const Bundle &bundle);

    [[nodiscard]] bool isEmpty() const;
    /// The root without trailing slash (":/bundles/Ondrix" or "/abs/folder").
    [[nodiscard]] QString bundlePath() const;
    /// The root as a URL: "qrc:/bundles/…" for resources, a file URL otherwise.
    [[nodiscard]] QUrl bundleUrl() const;

    /// The info dictionary; empty when the bundle has no readable Info.plist.
    [[nodiscard]] QVariantMap infoDictionary() const;
    /// An entry of the info dictionary; an invalid QVariant when absent.
    [[nodiscard]] QVariant object(const QString &forInfoDictionaryKey) const;
    /// "CFBundleIdentifier" when it is a text.
    [[nodiscard]] std::optional<QString> bundleIdentifier() const;
    /// "CFBundleName" when it is a non-empty text, else the last component of the root.
    [[nodiscard]] QString bundleName() const;

    /// The path of an existing resource, usable with QFile (":/…" inside a
    /// resource bundle). The extension may be given with or without its dot,
    /// or be part of the name; names that would leave the root give none.
    [[nodiscard]] std::optional<QString> path(const QString &forResource, const QString &ofType = {},
                                              const QString &inDirectory = {}) const;
    [[nodiscard]] std::optional<QUrl> url(const QString &forResource, const QString &withExtension = {},
                                          const QString &subdirectory = {}) const;
    /// The bytes of a resource; none when it is missing or cannot be read.
    [[nodiscard]] std::optional<QByteArray> data(const QString &forResource, const QString &withExtension = {},
                                                 const QString &subdirectory = {}) const;

    /// The text of a key in a string table (empty table: "Localizable"). A key
    /// without an entry gives `value` when it is not empty, else the key itself.
    [[nodiscard]] QString localizedString(const QString &forKey, const QString &value = {},
                                          const QString &table = {}) const;

    friend bool operator==(const Bundle &a, const Bundle &b) { return a.bundlePath() == b.bundlePath(); }

private:
    explicit Bundle(std::shared_ptr<BundleStorage> storage);
    std::shared_ptr<BundleStorage> d;
};

} // namespace platform

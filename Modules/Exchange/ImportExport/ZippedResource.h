#pragma once
#include "OndrixExchangeExport.h"
#include <QString>
#include <QUrl>
#include <optional>
#include "OrvexFoundation/Core/Error.h"
#include "Platform/Resources/Bundle.h"

namespace ondrix {

/// A ZIP archive shipped among a bundle's resources and used as a folder:
/// expanded once per process into a temporary folder, shared by every
/// resource object of the same archive until one of them is removed.
class ONDRIX_EXCHANGE_EXPORT ZippedResource {
public:
    class Error : public orvex::Error {
    public:
        Error(QString name, QString extension, platform::Bundle bundle);
        ~Error() override;
        [[nodiscard]] const QString &name() const { return m_name; }
        [[nodiscard]] const QString &extension() const { return m_extension; }
        [[nodiscard]] const platform::Bundle &bundle() const { return m_bundle; }
        [[nodiscard]] QString domain() const override;
        [[nodiscard]] QString description() const override;

    private:
        QString m_name;
        QString m_extension;
        platform::Bundle m_bundle;
    };

    /// Finds the archive in `bundle` (the main bundle when none) and expands
    /// it, or reuses an earlier expansion. Throws Error when the archive is
    /// not there, and the archive layer's error when it cannot be expanded.
    ZippedResource(const QString &name, const QString &withExtension, const std::optional<QString> &subdirectory = std::nullopt,
                   const std::optional<platform::Bundle> &bundle = std::nullopt);
    virtual ~ZippedResource();
    ZippedResource(const ZippedResource &) = delete;
    ZippedResource &operator=(const ZippedResource &) = delete;

    [[nodiscard]] const QUrl &archiveURL() const { return m_archiveURL; }
    [[nodiscard]] const QUrl &unzippedURL() const { return m_unzippedURL; }

    /// Deletes the expanded folder (failures ignored) and forgets the
    /// expansion, so the next resource of the archive expands it anew.
    void remove();

private:
    QUrl m_archiveURL;
    QUrl m_unzippedURL;
};

/// An HTML animation shipped as "<name>[_dark].zip", holding
/// "<htmlIndex>/<htmlIndex>.html" and its ".hyperesources" folder.
class ONDRIX_EXCHANGE_EXPORT HypeResource : public ZippedResource {
public:
    /// With a localisation table, writes "localize.js" into the resources
    /// folder: `var Localize = { "key": "value", … };`, every key and value
    /// written as a JSON string so any text stays one literal.
    HypeResource(const QString &name, const QString &htmlIndex, const std::optional<QString> &subdirectory = std::nullopt,
                 const std::optional<platform::Bundle> &bundle = std::nullopt, bool darkMode = false,
                 const std::optional<QList<std::pair<QString, QString>>> &localization = std::nullopt);
    ~HypeResource() override;

    [[nodiscard]] const QString &htmlIndex() const { return m_htmlIndex; }
    [[nodiscard]] QUrl indexPageURL() const;

    /// The script text for a localisation table.
    [[nodiscard]] static QByteArray localizationScript(const QList<std::pair<QString, QString>> &localization);

private:
    QString m_htmlIndex;
};

} // namespace ondrix

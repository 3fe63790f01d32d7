#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include "OrvexFoundation/PropertyDictionary/JSONTransformable.h"

namespace ondrix {

/// A change-set bundle without its changes: which change sets it holds. It
/// travels beside the bundle, so a device can tell whether it needs the
/// bundle before it downloads it. A plain value without equality.
///
/// Reading never fails: a missing or mistyped key leaves its field empty,
/// and an element of "changeSetIdentifiers" that is not a text is logged and
/// left out.
class ONDRIX_LIBRARY_EXPORT ChangeSetBundleMetadataPayload : public orvex::JSONTransformable<ChangeSetBundleMetadataPayload> {
public:
    ChangeSetBundleMetadataPayload() = default;

    [[nodiscard]] static ChangeSetBundleMetadataPayload withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] const QString &storeIdentifier() const { return m_storeIdentifier; }
    void setStoreIdentifier(const QString &storeIdentifier) { m_storeIdentifier = storeIdentifier; }
    [[nodiscard]] const QString &bundleIdentifier() const { return m_bundleIdentifier; }
    void setBundleIdentifier(const QString &bundleIdentifier) { m_bundleIdentifier = bundleIdentifier; }
    /// In the order in which they were given and travel.
    [[nodiscard]] const QStringList &changeSetIdentifiers() const { return m_changeSetIdentifiers; }
    void setChangeSetIdentifiers(const QStringList &changeSetIdentifiers) {
        m_changeSetIdentifiers = changeSetIdentifiers;
    }

    [[nodiscard]] QVariantMap propertyDictionary() const;
    /// Replaces every field with what the dictionary holds.
    void setPropertyValues(const QVariantMap &dictionary);

    [[nodiscard]] QString debugDescription() const;

private:
    QString m_storeIdentifier;
    QString m_bundleIdentifier;
    QStringList m_changeSetIdentifiers;
};

} // namespace ondrix

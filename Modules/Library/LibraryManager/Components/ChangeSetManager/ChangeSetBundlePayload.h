#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QString>
#include <QVariantMap>
#include "LibraryManager/Components/ChangeSetManager/ChangeSetPayload.h"
#include "OrvexFoundation/PropertyDictionary/JSONTransformable.h"

namespace ondrix {

/// Several change sets of one store under one bundle identifier, moved to
/// and from the cloud as one unit. A plain value without equality: bundles
/// are told apart by their identifiers.
///
/// Reading never fails: a missing or mistyped key leaves its field empty,
/// and an element of "changeSetPayloads" that is not a dictionary is logged
/// and left out; every other element is read as a `ChangeSetPayload`, with
/// its own rules for what it leaves out.
class ONDRIX_LIBRARY_EXPORT ChangeSetBundlePayload : public orvex::JSONTransformable<ChangeSetBundlePayload> {
public:
    ChangeSetBundlePayload() = default;

    [[nodiscard]] static ChangeSetBundlePayload withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] const QString &storeIdentifier() const { return m_storeIdentifier; }
    void setStoreIdentifier(const QString &storeIdentifier) { m_storeIdentifier = storeIdentifier; }
    [[nodiscard]] const QString &bundleIdentifier() const { return m_bundleIdentifier; }
    void setBundleIdentifier(const QString &bundleIdentifier) { m_bundleIdentifier = bundleIdentifier; }
    /// In the order in which they were given and travel.
    [[nodiscard]] const QList<ChangeSetPayload> &changeSetPayloads() const { return m_changeSetPayloads; }
    void setChangeSetPayloads(const QList<ChangeSetPayload> &changeSetPayloads) {
        m_changeSetPayloads = changeSetPayloads;
    }

    [[nodiscard]] QVariantMap propertyDictionary() const;
    /// Replaces every field with what the dictionary holds.
    void setPropertyValues(const QVariantMap &dictionary);

    [[nodiscard]] QString debugDescription() const;

private:
    QString m_storeIdentifier;
    QString m_bundleIdentifier;
    QList<ChangeSetPayload> m_changeSetPayloads;
};

} // namespace ondrix

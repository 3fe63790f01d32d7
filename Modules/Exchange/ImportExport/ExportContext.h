#pragma once
#include "OndrixExchangeExport.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <type_traits>

namespace ondrix {

// The view an export was started from: the selected sidebar items and the
// groups the exported notes were shown in. The own archive writes it beside
// the notes; nothing reads it back into the library.

/// A category a group of notes belongs to.
struct ONDRIX_EXCHANGE_EXPORT ExportCategory {
    QString name;
    QString identifier;

    [[nodiscard]] QVariantMap propertyDictionary() const;
    /// Reads the keys present; a missing or mistyped key leaves its field.
    void setPropertyValues(const QVariantMap &dictionary);
    [[nodiscard]] static ExportCategory withPropertyDictionary(const QVariantMap &dictionary);
    friend bool operator==(const ExportCategory &, const ExportCategory &) = default;
};

/// A sidebar item that was selected.
struct ONDRIX_EXCHANGE_EXPORT ExportSidebarItem {
    enum class ItemType { overview, searchAll, dateOverview, smartOverview, document };

    ItemType itemType = ItemType::document;
    QString identifier;
    QString title;

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);
    [[nodiscard]] static ExportSidebarItem withPropertyDictionary(const QVariantMap &dictionary);
    friend bool operator==(const ExportSidebarItem &, const ExportSidebarItem &) = default;
};

[[nodiscard]] ONDRIX_EXCHANGE_EXPORT QString rawValue(ExportSidebarItem::ItemType type);
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT std::optional<ExportSidebarItem::ItemType> fromRawValue(std::type_identity<ExportSidebarItem::ItemType>,
                                                                      const QString &rawValue);

/// A group of exported notes, by identifier, in order.
struct ONDRIX_EXCHANGE_EXPORT ExportSectionGroup {
    QString name;
    QString identifier;
    std::optional<ExportCategory> category;
    QStringList itemIdentifiers;

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);
    [[nodiscard]] static ExportSectionGroup withPropertyDictionary(const QVariantMap &dictionary);
    friend bool operator==(const ExportSectionGroup &, const ExportSectionGroup &) = default;
};

class ONDRIX_EXCHANGE_EXPORT ExportContext {
public:
    QList<ExportSidebarItem> selectedSidebarItems;
    QList<ExportSectionGroup> sectionGroups;

    [[nodiscard]] QVariantMap propertyDictionary() const;
    void setPropertyValues(const QVariantMap &dictionary);
    [[nodiscard]] static ExportContext withPropertyDictionary(const QVariantMap &dictionary);
    friend bool operator==(const ExportContext &, const ExportContext &) = default;
};

} // namespace ondrix

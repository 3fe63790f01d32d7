#pragma once
#include "OndrixLibraryExport.h"
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>
#include <type_traits>
#include <variant>

namespace ondrix {

/// What an import reads: another application, one file, several files or a folder.
class ONDRIX_LIBRARY_EXPORT ImportSource {
public:
    enum class Category { application, file, files, directory };
    /// Every category, in the order `allPathExtensions` visits them.
    static constexpr Category allCategories[] = {Category::application, Category::file, Category::files, Category::directory};

    static ImportSource application(const QString &bundleIdentifier);
    static ImportSource file(const QUrl &url);
    static ImportSource files(const QList<QUrl> &urls);
    static ImportSource directory(const QUrl &url);

    [[nodiscard]] Category category() const { return m_category; }
    /// The bundle identifier of an `application` source; empty otherwise.
    [[nodiscard]] const QString &bundleIdentifier() const { return m_bundleIdentifier; }
    /// Empty for `application`; one URL for `file` and `directory`.
    [[nodiscard]] const QList<QUrl> &urls() const { return m_urls; }

    friend bool operator==(const ImportSource &, const ImportSource &) = default;

private:
    ImportSource(Category category, QString bundleIdentifier, QList<QUrl> urls)
        : m_category(category), m_bundleIdentifier(std::move(bundleIdentifier)), m_urls(std::move(urls)) {}

    Category m_category;
    QString m_bundleIdentifier;
    QList<QUrl> m_urls;
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(ImportSource::Category category);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<ImportSource::Category> fromRawValue(std::type_identity<ImportSource::Category>, const QString &rawValue);

/// Where imported material goes: notes into a project, or projects into a category.
class ONDRIX_LIBRARY_EXPORT ImportDestination {
public:
    enum class Category { sections, documents };

    static ImportDestination sections(const QString &documentIdentifier);
    static ImportDestination documents(const std::optional<QString> &categoryIdentifier);

    [[nodiscard]] Category category() const { return m_category; }
    /// The receiving project of a `sections` destination; empty otherwise.
    [[nodiscard]] const QString &documentIdentifier() const { return m_documentIdentifier; }
    /// The receiving category of a `documents` destination, when it names one.
    [[nodiscard]] const std::optional<QString> &categoryIdentifier() const { return m_categoryIdentifier; }

private:
    ImportDestination(Category category, QString documentIdentifier, std::optional<QString> categoryIdentifier)
        : m_category(category), m_documentIdentifier(std::move(documentIdentifier)),
          m_categoryIdentifier(std::move(categoryIdentifier)) {}

    Category m_category;
    QString m_documentIdentifier;
    std::optional<QString> m_categoryIdentifier;
};

} // namespace ondrix

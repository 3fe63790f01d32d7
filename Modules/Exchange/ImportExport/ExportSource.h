/*
 * Describes both ends of an export as plain values: what is written, where it goes and what came
 * out. An ExportSource and an ExportDestination go into Exporter::exportSource, which returns
 * ExportProducts naming the URL written and the sources in it. The category of a source is not
 * stored but derived from the type its payload holds, so the two cannot drift apart.
 */
#pragma once
#include "OndrixExchangeExport.h"
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>
#include <type_traits>
#include <variant>
#include "LibraryManager/Services/UIDatabase/RepositedDocument.h"
#include "LibraryManager/Services/UIDatabase/RepositedSection.h"

namespace ondrix {

/// What an export writes: one or several notes or projects, each with the
/// repository its attachment files are read from.
class ONDRIX_EXCHANGE_EXPORT ExportSource {
public:
    // The order must match the alternatives of Payload, because category() casts the variant's
    // index to this enum.
    enum class Category { section, sections, document, documents };
    using Payload = std::variant<RepositedSection, QList<RepositedSection>, RepositedDocument, QList<RepositedDocument>>;

    // The argument type alone selects the variant alternative, which works because the four types
    // differ. A list with a single section still counts as sections.
    static ExportSource section(const RepositedSection &section) { return ExportSource(section); }
    static ExportSource sections(const QList<RepositedSection> &sections) { return ExportSource(sections); }
    static ExportSource document(const RepositedDocument &document) { return ExportSource(document); }
    static ExportSource documents(const QList<RepositedDocument> &documents) { return ExportSource(documents); }

    // A payload of QList<RepositedDocument> has index 3 and so gives documents; swapping two
    // alternatives in Payload alone would mislabel sources without a compile error.
    [[nodiscard]] Category category() const { return static_cast<Category>(m_payload.index()); }
    [[nodiscard]] const Payload &payload() const { return m_payload; }

private:
    explicit ExportSource(Payload payload) : m_payload(std::move(payload)) {}

    Payload m_payload;
};

// Declared outside the class, next to its tagged counterpart, so that generic code can call the
// same two names for different enums.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT QString rawValue(ExportSource::Category category);
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT std::optional<ExportSource::Category> fromRawValue(std::type_identity<ExportSource::Category>, const QString &rawValue);

/// Where an export goes: a file or a folder.
class ONDRIX_EXCHANGE_EXPORT ExportDestination {
public:
    enum class Category { file, directory };

    // Only records the pair; whether the URL really names a file or folder is not checked here.
    ExportDestination(Category category, const QUrl &url) : m_category(category), m_url(url) {}
    static ExportDestination file(const QUrl &url) { return ExportDestination(Category::file, url); }
    static ExportDestination directory(const QUrl &url) { return ExportDestination(Category::directory, url); }

    [[nodiscard]] Category category() const { return m_category; }
    [[nodiscard]] const QUrl &url() const { return m_url; }

private:
    Category m_category;
    QUrl m_url;
};

/// What one export wrote: a file or a folder, and the sources written into it.
class ONDRIX_EXCHANGE_EXPORT ExportProduct {
public:
    // A type of its own, although the values match ExportDestination::Category, so a product
    // cannot be mistaken for a requested destination.
    enum class Kind { file, directory };

    static ExportProduct file(const QUrl &url, const QList<ExportSource> &sources) { return {Kind::file, url, sources}; }
    static ExportProduct directory(const QUrl &url, const QList<ExportSource> &sources) { return {Kind::directory, url, sources}; }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const QUrl &url() const { return m_url; }
    [[nodiscard]] const QList<ExportSource> &sources() const { return m_sources; }

private:
    // The arguments are taken by value and moved into the members; the factories reach this
    // through a braced return.
    ExportProduct(Kind kind, QUrl url, QList<ExportSource> sources)
        : m_kind(kind), m_url(std::move(url)), m_sources(std::move(sources)) {}

    Kind m_kind;
    QUrl m_url;
    QList<ExportSource> m_sources;
};

} // namespace ondrix

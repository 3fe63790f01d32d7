#pragma once
#include "OndrixLibraryExport.h"
#include <QUrl>
#include <optional>

namespace ondrix {

/// How a library manager picks its roots:
/// - `custom`: the given private, shared and optional migration roots;
/// - `application`: the standard application root as both roots, with the
///   legacy root as the library to move in on first set-up;
/// - `extension`: the running bundle's own folder under "Extensions" as
///   private root and the standard application root as shared root.
/// The standard locations are those of LibraryManager (found when the
/// manager is made, not here).
class ONDRIX_LIBRARY_EXPORT RootsConfiguration {
public:
    enum class Kind { custom, application, extension };

    [[nodiscard]] static RootsConfiguration custom(const QUrl &privateRoot, const QUrl &sharedRoot,
                                                   const std::optional<QUrl> &migration = std::nullopt);
    [[nodiscard]] static RootsConfiguration application();
    [[nodiscard]] static RootsConfiguration extension();

    [[nodiscard]] Kind kind() const { return m_kind; }
    /// The given roots of a `custom` configuration; empty for the others.
    [[nodiscard]] const QUrl &privateRoot() const { return m_privateRoot; }
    [[nodiscard]] const QUrl &sharedRoot() const { return m_sharedRoot; }
    [[nodiscard]] const std::optional<QUrl> &migrationRoot() const { return m_migrationRoot; }

    friend bool operator==(const RootsConfiguration &, const RootsConfiguration &) = default;

private:
    explicit RootsConfiguration(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    QUrl m_privateRoot;
    QUrl m_sharedRoot;
    std::optional<QUrl> m_migrationRoot;
};

} // namespace ondrix

#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <type_traits>

namespace ondrix {

/// The bookkeeping of a section controller: for each pathway between two
/// copies of one note, what changed at the source and has not yet been
/// carried to the destination. Holds no note data; main thread only.
class ONDRIX_LIBRARY_EXPORT SectionCirculation {
public:
    enum class Stage { view, controllerCurrent, controllerBase, databaseCache, disk };

    struct Pathway {
        Stage source = Stage::view;
        Stage destination = Stage::view;
        [[nodiscard]] QString debugDescription() const;
        friend bool operator==(const Pathway &, const Pathway &) = default;
    };

    class Mutation {
    public:
        enum class Kind { changed, unchanged, propertyChanged, allChanged };

        Mutation() = default;

        [[nodiscard]] static Mutation changed(QSet<QString> changedParagraphs);
        [[nodiscard]] static Mutation unchanged() { return Mutation(Kind::unchanged); }
        [[nodiscard]] static Mutation propertyChanged() { return Mutation(Kind::propertyChanged); }
        [[nodiscard]] static Mutation allChanged() { return Mutation(Kind::allChanged); }

        [[nodiscard]] Kind kind() const { return m_kind; }
        /// Nothing for `allChanged`; an empty set for `unchanged` and `propertyChanged`.
        /// Gathers every name: after a long insertion, a walk over all its
        /// paragraphs, for a writer off the main thread rather than a slice.
        [[nodiscard]] std::optional<QSet<QString>> changedParagraphIdentifiers() const;
        /// Whether a paragraph is named; cheap however many there are.
        [[nodiscard]] bool hasTextChanges() const { return m_kind == Kind::changed && !m_chunks.isEmpty(); }
        /// Symmetric: `allChanged` absorbs everything, `changed` absorbs
        /// `propertyChanged`, two `changed` unite their sets.
        [[nodiscard]] Mutation united(const Mutation &other) const;
        /// `united` in place, at a cost that follows the other's size only: a
        /// mark that grows with every slice of a long insertion is never
        /// rehashed or copied whole on one of them.
        void unite(const Mutation &other);
        [[nodiscard]] QString description() const;
        /// Equal kinds naming the same paragraphs, however the names are kept.
        friend bool operator==(const Mutation &left, const Mutation &right) { return left.namesSameAs(right); }

        /// Sets of at least this many names are kept as they are: a small one
        /// joins the last set while both stay below it.
        static constexpr qsizetype sealedChunkSize = 4096;

    private:
        explicit Mutation(Kind kind, QSet<QString> paragraphs = {});
        void addChunk(const QSet<QString> &chunk);
        [[nodiscard]] QSet<QString> allParagraphs() const;
        [[nodiscard]] bool namesSameAs(const Mutation &other) const;
        Kind m_kind = Kind::unchanged;
        /// The named paragraphs, as sets whose union they are; none empty.
        /// One paragraph may be named in more than one of them.
        QList<QSet<QString>> m_chunks;
    };

    struct PathwayMutation {
        Pathway pathway;
        Mutation mutation;
    };

    /// Asks for a full population of the view: `allChanged` on
    /// controllerCurrent → view.
    SectionCirculation();
    /// The other's marks, nothing added.
    [[nodiscard]] static SectionCirculation copying(const SectionCirculation &other);

    [[nodiscard]] static const QSet<Pathway> &allowedPathways();
    [[nodiscard]] static const QSet<Pathway> &pathwaysWhichMayContainUncommittedChanges();
    [[nodiscard]] static const QSet<Pathway> &pathwaysWhichMayContainUnsavedChanges();

    [[nodiscard]] const QHash<Pathway, Mutation> &mutationsByPathway() const { return m_mutationsByPathway; }
    void setMutationsByPathway(const QHash<Pathway, Mutation> &mutations) { m_mutationsByPathway = mutations; }

    void reset();
    /// True for an entry other than `unchanged` (an empty `changed` counts).
    [[nodiscard]] bool isMutated(Stage between, Stage and_) const;
    /// Stores the union with the pathway's current mark, even `unchanged`.
    void mutate(const Mutation &mutation, const Pathway &along);
    void mutate(const Mutation &mutation, Stage between, Stage and_) { mutate(mutation, Pathway{between, and_}); }
    [[nodiscard]] std::optional<Mutation> mutation(const Pathway &along) const;
    [[nodiscard]] std::optional<Mutation> mutation(Stage between, Stage and_) const {
        return mutation(Pathway{between, and_});
    }
    void removeMutation(const Pathway &along) { m_mutationsByPathway.remove(along); }
    void removeMutation(Stage between, Stage and_) { removeMutation(Pathway{between, and_}); }
    /// Every entry other than `unchanged`, in no particular order.
    [[nodiscard]] QList<PathwayMutation> mutationsWithChanges() const;

private:
    struct NoMarks {};
    explicit SectionCirculation(NoMarks) {}
    QHash<Pathway, Mutation> m_mutationsByPathway;
};

[[nodiscard]] ONDRIX_LIBRARY_EXPORT QString rawValue(SectionCirculation::Stage stage);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<SectionCirculation::Stage> fromRawValue(std::type_identity<SectionCirculation::Stage>,
                                                                    const QString &rawValue);
[[nodiscard]] inline SectionCirculation::Pathway path(SectionCirculation::Stage from, SectionCirculation::Stage to) {
    return {from, to};
}
ONDRIX_LIBRARY_EXPORT size_t qHash(SectionCirculation::Stage stage, size_t seed = 0) noexcept;
ONDRIX_LIBRARY_EXPORT size_t qHash(const SectionCirculation::Pathway &pathway, size_t seed = 0) noexcept;

} // namespace ondrix

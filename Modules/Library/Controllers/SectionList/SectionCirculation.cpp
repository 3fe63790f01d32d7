#include "Controllers/SectionList/SectionCirculation.h"
#include <QStringList>
#include <algorithm>
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

namespace {

const orvex::Logger::Channel &circulationChannel() {
    static const orvex::Logger::Channel channel(QStringLiteral("sectionCirculation"));
    return channel;
}

using Stage = SectionCirculation::Stage;
using Pathway = SectionCirculation::Pathway;

constexpr Stage allStages[] = {Stage::view, Stage::controllerCurrent, Stage::controllerBase, Stage::databaseCache,
                               Stage::disk};

} // namespace

QString rawValue(Stage stage) {
    switch (stage) {
    case Stage::view: return QStringLiteral("view");
    case Stage::controllerCurrent: return QStringLiteral("controllerCurrent");
    case Stage::controllerBase: return QStringLiteral("controllerBase");
    case Stage::databaseCache: return QStringLiteral("databaseCache");
    case Stage::disk: return QStringLiteral("disk");
    }
    return {};
}

std::optional<Stage> fromRawValue(std::type_identity<Stage>, const QString &raw) {
    for (Stage stage : allStages)
        if (rawValue(stage) == raw)
            return stage;
    return std::nullopt;
}

size_t qHash(Stage stage, size_t seed) noexcept {
    return qHash(rawValue(stage), seed);
}

size_t qHash(const Pathway &pathway, size_t seed) noexcept {
    return qHashMulti(seed, rawValue(pathway.source), rawValue(pathway.destination));
}

QString Pathway::debugDescription() const {
    return QStringLiteral("Pathway: ") + rawValue(source) + QStringLiteral(" --> ") + rawValue(destination);
}

SectionCirculation::Mutation::Mutation(Kind kind, QSet<QString> paragraphs) : m_kind(kind) {
    if (!paragraphs.isEmpty())
        m_chunks.append(std::move(paragraphs));
}

SectionCirculation::Mutation SectionCirculation::Mutation::changed(QSet<QString> changedParagraphs) {
    return Mutation(Kind::changed, std::move(changedParagraphs));
}

QSet<QString> SectionCirculation::Mutation::allParagraphs() const {
    if (m_chunks.size() == 1)
        return m_chunks.first();
    qsizetype total = 0;
    for (const QSet<QString> &chunk : m_chunks)
        total += chunk.size();
    QSet<QString> all;
    all.reserve(total);
    for (const QSet<QString> &chunk : m_chunks)
        all.unite(chunk);
    return all;
}

std::optional<QSet<QString>> SectionCirculation::Mutation::changedParagraphIdentifiers() const {
    switch (m_kind) {
    case Kind::changed: return allParagraphs();
    case Kind::allChanged: return std::nullopt;
    case Kind::unchanged:
    case Kind::propertyChanged: return QSet<QString>();
    }
    return QSet<QString>();
}

SectionCirculation::Mutation SectionCirculation::Mutation::united(const Mutation &other) const {
    if (m_kind == Kind::allChanged || other.m_kind == Kind::allChanged)
        return allChanged();
    if (m_kind == Kind::changed && other.m_kind == Kind::changed) {
        Mutation both = *this;
        both.unite(other);
        return both;
    }
    if (m_kind == Kind::changed)
        return *this;
    if (other.m_kind == Kind::changed)
        return other;
    if (m_kind == Kind::propertyChanged || other.m_kind == Kind::propertyChanged)
        return propertyChanged();
    return unchanged();
}

void SectionCirculation::Mutation::addChunk(const QSet<QString> &chunk) {
    if (chunk.isEmpty())
        return;
    // Two small sets become one, so marks of many keystrokes stay a few
    // sets; a large one is shared as it is, never copied or rehashed.
    if (!m_chunks.isEmpty() && m_chunks.last().size() < sealedChunkSize && chunk.size() < sealedChunkSize)
        m_chunks.last().unite(chunk);
    else
        m_chunks.append(chunk);
}

void SectionCirculation::Mutation::unite(const Mutation &other) {
    if (m_kind != Kind::changed || other.m_kind != Kind::changed) {
        *this = united(other);
        return;
    }
    if (this == &other)
        return;
    for (const QSet<QString> &chunk : other.m_chunks)
        addChunk(chunk);
}

bool SectionCirculation::Mutation::namesSameAs(const Mutation &other) const {
    if (m_kind != other.m_kind)
        return false;
    if (m_chunks == other.m_chunks)
        return true;
    return allParagraphs() == other.allParagraphs();
}

QString SectionCirculation::Mutation::description() const {
    switch (m_kind) {
    case Kind::changed: {
        const QSet<QString> paragraphs = allParagraphs();
        QStringList identifiers(paragraphs.cbegin(), paragraphs.cend());
        std::sort(identifiers.begin(), identifiers.end());
        return QStringLiteral("changed(changedParagraphs: [") + identifiers.join(QStringLiteral(", ")) +
               QStringLiteral("])");
    }
    case Kind::unchanged: return QStringLiteral("unchanged");
    case Kind::propertyChanged: return QStringLiteral("propertyChanged");
    case Kind::allChanged: return QStringLiteral("allChanged");
    }
    return {};
}

SectionCirculation::SectionCirculation() {
    reset();
}

SectionCirculation SectionCirculation::copying(const SectionCirculation &other) {
    SectionCirculation copy{NoMarks{}};
    copy.m_mutationsByPathway = other.m_mutationsByPathway;
    return copy;
}

const QSet<Pathway> &SectionCirculation::allowedPathways() {
    static const QSet<Pathway> pathways{
        {Stage::view, Stage::controllerCurrent},          {Stage::controllerCurrent, Stage::view},
        {Stage::controllerCurrent, Stage::controllerBase}, {Stage::controllerBase, Stage::databaseCache},
        {Stage::databaseCache, Stage::disk},               {Stage::disk, Stage::controllerBase},
    };
    return pathways;
}

const QSet<Pathway> &SectionCirculation::pathwaysWhichMayContainUncommittedChanges() {
    static const QSet<Pathway> pathways{{Stage::view, Stage::controllerCurrent},
                                        {Stage::controllerCurrent, Stage::controllerBase},
                                        {Stage::controllerBase, Stage::databaseCache}};
    return pathways;
}

const QSet<Pathway> &SectionCirculation::pathwaysWhichMayContainUnsavedChanges() {
    static const QSet<Pathway> pathways = pathwaysWhichMayContainUncommittedChanges() +
                                          QSet<Pathway>{{Stage::databaseCache, Stage::disk}};
    return pathways;
}

void SectionCirculation::reset() {
    m_mutationsByPathway.clear();
    mutate(Mutation::allChanged(), Stage::controllerCurrent, Stage::view);
}

bool SectionCirculation::isMutated(Stage between, Stage and_) const {
    const auto found = mutation(between, and_);
    return found && found->kind() != Mutation::Kind::unchanged;
}

void SectionCirculation::mutate(const Mutation &mutation, const Pathway &along) {
    ORVEX_LOG_AT(orvex::Logger::Level::trace, circulationChannel(),
                 QStringLiteral("Adding mutation ") + mutation.description() + QStringLiteral(" for ") +
                     along.debugDescription());
    const auto existing = m_mutationsByPathway.find(along);
    if (existing == m_mutationsByPathway.end())
        m_mutationsByPathway.insert(along, mutation.united(Mutation::unchanged()));
    else
        existing->unite(mutation);
}

std::optional<SectionCirculation::Mutation> SectionCirculation::mutation(const Pathway &along) const {
    const auto found = m_mutationsByPathway.constFind(along);
    if (found == m_mutationsByPathway.cend())
        return std::nullopt;
    return *found;
}

QList<SectionCirculation::PathwayMutation> SectionCirculation::mutationsWithChanges() const {
    QList<PathwayMutation> result;
    for (auto it = m_mutationsByPathway.cbegin(); it != m_mutationsByPathway.cend(); ++it)
        if (it->kind() != Mutation::Kind::unchanged)
            result.append({it.key(), *it});
    return result;
}

} // namespace ondrix

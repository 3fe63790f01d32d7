#pragma once
#include <QSet>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include "Filter/Filter.h"
#include "Filter/FilterDatabase.h"
#include "Filter/SearchService.h"
#include "Models/Document.h"
#include "Models/Person.h"
#include "Models/Section.h"
#include "Models/Tag.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"

namespace filtertests {

/// A database that knows nothing and counts what it was asked.
class EmptyFilterDatabase final : public ondrix::FilterDatabase {
public:
    QList<ondrix::Person> peopleMatching(const orvex::Predicate &) override { ++reads; return {}; }
    QList<ondrix::Tag> tagsMatching(const orvex::Predicate &) override { ++reads; return {}; }
    QList<ondrix::Document> documentsMatching(const orvex::Predicate &) override { ++reads; return {}; }
    QHash<QString, QStringList> paragraphIdentifiers(const QStringList &) override { ++reads; return {}; }
    // Asking for the service does not raise the read count. The null result lets a test see how a
    // filter behaves when there is no search service.
    std::shared_ptr<ondrix::SearchService> fullTextSearchService() const override { return nullptr; }
    int reads = 0;
};

inline ondrix::Section note(const QString &identifier, const QString &store = QStringLiteral("D")) {
    ondrix::Section section;
    section.setIdentifier(identifier);
    section.setStoreIdentifier(store);
    return section;
}

inline QSet<ondrix::Section> notes(std::initializer_list<const char *> identifiers) {
    QSet<ondrix::Section> result;
    for (const char *identifier : identifiers)
        result.insert(note(QString::fromLatin1(identifier)));
    return result;
}

inline QSet<QString> ids(std::initializer_list<const char *> identifiers) {
    QSet<QString> result;
    for (const char *identifier : identifiers)
        result.insert(QString::fromLatin1(identifier));
    return result;
}

// A QSet has no fixed order, so the identifiers are sorted before joining; equal sets then give
// equal text, and a failed comparison prints readably.
inline std::string sorted(const QSet<QString> &identifiers) {
    QStringList list(identifiers.cbegin(), identifiers.cend());
    list.sort();
    return list.join(QLatin1Char(',')).toStdString();
}

/// A member that selects fixed notes and counts how often it was applied.
class PickingFilter final : public ondrix::Filter {
public:
    PickingFilter(QSet<QString> picks, QString description, QSet<ondrix::SearchTerm> terms = {})
        : m_picks(std::move(picks)), m_description(std::move(description)), m_terms(std::move(terms)) {}
    QString filterType() const override { return QStringLiteral("TagFilter"); }
    QVariantMap propertyDictionary() const override { return {{QStringLiteral("query"), m_description}}; }
    QString minimumDescription() const override { return m_description; }
    QSet<ondrix::SearchTerm> matchingTerms() const override { return m_terms; }
    // Counts the call and keeps the identifiers it was given, so a test can tell whether this
    // member was skipped or received an already narrowed set. A pick that is not among the given
    // notes is not added. Both records are mutable because apply is const.
    QSet<ondrix::Section> apply(const QSet<ondrix::Section> &sections, ondrix::FilterDatabase &) const override {
        ++applications;
        seen = ondrix::sectionIdentifiers(sections);
        return ondrix::sectionsWithIdentifiers(sections, m_picks);
    }
    mutable int applications = 0;
    mutable QSet<QString> seen;

private:
    QSet<QString> m_picks;
    QString m_description;
    QSet<ondrix::SearchTerm> m_terms;
};

} // namespace filtertests

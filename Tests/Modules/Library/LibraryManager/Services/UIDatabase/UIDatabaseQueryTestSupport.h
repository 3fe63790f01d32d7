/*
 * Builds projects and notes as plain values, writes them to the test database and reduces query
 * results to identifiers that are easy to compare. A test nests sections in a project and hands it
 * to write, which passes the whole tree to update. Tests that look for pending changes call commit
 * first, so that hasChanges reports only what was done afterwards.
 */
#pragma once
#include <QSet>
#include "LibraryManager/Services/UIDatabase/UIDatabaseDocumentWriting.h"
#include "Models/Document.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"
#include "UIDatabaseTestSupport.h"

namespace uidatabasetests {

/// A UI database with helpers that write whole projects through the writes
/// under test, and read the identifiers of values back.
class UIDatabaseQueryFixture : public UIDatabaseFixture {
protected:
    static ondrix::Document project(const QString &identifier, const QString &title,
                                    const QList<ondrix::Section> &sections = {}) {
        ondrix::Document result = ondrix::Document::withIdentifier(identifier);
        result.setTitle(title);
        result.setSections(sections);
        return result;
    }

    // The priority is the note's own; its paragraphs are numbered from 0, and the number serves as
    // both identifier suffix and priority. N2 with a count of 2 gets N2-P0 at priority 0 and N2-P1
    // at 1.
    static ondrix::Section noteWithParagraphs(const QString &identifier, const QString &store, float priority,
                                              int paragraphCount) {
        ondrix::Section result = note(identifier, store, identifier);
        result.setPriority(priority);
        QList<ondrix::Paragraph> paragraphs;
        for (int index = 0; index < paragraphCount; ++index)
            paragraphs.append(paragraph(identifier + QStringLiteral("-P%1").arg(index), result, float(index)));
        result.setParagraphs(paragraphs);
        return result;
    }

    void write(const ondrix::Document &document) { ondrix::update(*database, document); }

    /// Saves without writing to the stores, so the context starts clean.
    void commit() { database->save(ondrix::SaveContext(nullptr, {}, ondrix::ContextFlags::suppressStoreUpdates)); }

    // The context is asked inside performAndWait, so the read takes its turn with other work on
    // the context.
    [[nodiscard]] bool hasChanges() {
        return database->managedObjectContext()->performAndWait([&] { return database->managedObjectContext()->hasChanges(); });
    }

    // Keeps the order of the values, so it suits checks on sorting.
    template <typename T>
    static QStringList identifiers(const QList<T> &values) {
        QStringList result;
        for (const T &value : values)
            result.append(value.identifier());
        return result;
    }

    // Returns a set, so comparisons ignore the order in which a hash yields its keys.
    template <typename Map>
    static QSet<QString> keys(const Map &map) {
        return QSet<QString>(map.keyBegin(), map.keyEnd());
    }
};

} // namespace uidatabasetests

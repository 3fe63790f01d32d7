/*
 * Keeps the view state in the UI database as compact JSON in the `viewStateData` value of a
 * view-state object. Reading and writing both run on the context's own queue and use the same
 * fetch, which tells a failure (no value) from an empty database (an empty list). Writing reuses
 * the first object found, so repeated updates do not pile up objects. The context is not saved
 * here; a written state stays a pending change until the caller saves.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include "LibraryManager/Services/UIDatabase/ViewStateSnapshot.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseModel.h"
#include "LibraryManager/Services/UIDatabase/UIDatabaseObject.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "OrvexFoundation/ObjectStore/FetchRequest.h"
#include "OrvexFoundation/ObjectStore/ManagedObjectContext.h"

namespace ondrix {

namespace {

void logViewStateFailure(const QString &error) {
    orvex::Log().error([&] { return QStringLiteral("Failed to fetch view state: ") + error; });
}

/// Every view-state object; none and logged when the fetch fails.
std::optional<QList<std::shared_ptr<orvex::ManagedObject>>> viewStateObjects(orvex::ManagedObjectContext &context) {
    try {
        orvex::FetchRequest request;
        request.entityName = UIDatabaseModel::viewState;
        return context.fetch(request);
    } catch (const std::exception &error) {
        logViewStateFailure(QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

} // namespace

std::optional<ViewStateSnapshot> UIDatabaseViewState::viewStateSnapshot(orvex::ManagedObjectContext &in) {
    std::optional<ViewStateSnapshot> result;
    // A `return` in this block ends only the block, leaving the result empty for the caller.
    in.performAndWait([&] {
        const auto objects = viewStateObjects(in);
        if (!objects || objects->isEmpty())
            return;
        const QVariant data = objects->front()->value(QStringLiteral("viewStateData"));
        // An object whose data was not set yet is no error and is not logged, unlike data that
        // cannot be read.
        if (!data.isValid())
            return;
        QJsonParseError parseError;
        const QJsonDocument json = QJsonDocument::fromJson(data.toByteArray(), &parseError);
        // Broken bytes come with a parse error, but valid JSON such as [1,2] does not and still is
        // no dictionary, so it gets a message of its own.
        if (!json.isObject()) {
            logViewStateFailure(parseError.error != QJsonParseError::NoError
                                    ? parseError.errorString()
                                    : QStringLiteral("The view state is not a dictionary"));
            return;
        }
        result = ViewStateSnapshot::withPropertyDictionary(json.object().toVariantMap());
    });
    return result;
}

void UIDatabaseViewState::update(orvex::ManagedObjectContext &in, const ViewStateSnapshot &with) {
    in.performAndWait([&] {
        const auto objects = viewStateObjects(in);
        // A failed fetch must not be taken for an empty database, or a second view-state object
        // could be inserted beside the existing one.
        if (!objects)
            return;
        const std::shared_ptr<orvex::ManagedObject> object =
            objects->isEmpty() ? in.insertNewObject(UIDatabaseModel::viewState) : objects->front();
        const QJsonObject json = QJsonObject::fromVariantMap(with.propertyDictionary());
        object->setValue(QJsonDocument(json).toJson(QJsonDocument::Compact), QStringLiteral("viewStateData"));
    });
}

} // namespace ondrix

/*
 * Builds the store's errors: each factory passes a code and a readable text to the constructor,
 * then fills in the details its callers read back.
 */
#include "OrvexFoundation/ObjectStore/ObjectStoreError.h"
#include "OrvexFoundation/ObjectStore/ManagedObject.h"

namespace orvex {

ObjectStoreError::ObjectStoreError(int code, QString description)
    : Error(QStringLiteral("ObjectStoreErrorDomain"), code, std::move(description)) {}

ObjectStoreError ObjectStoreError::missingMandatoryProperty(const std::shared_ptr<ManagedObject> &object,
                                                            const QString &key) {
    // `object` must not be null, since its entity name goes into the text.
    ObjectStoreError error(validationMissingMandatoryProperty,
                           key + QStringLiteral(" is a required value of ") + object->entityName());
    error.m_object = object;
    error.m_key = key;
    return error;
}

ObjectStoreError ObjectStoreError::multipleValidationErrors(QList<std::shared_ptr<const ObjectStoreError>> errors) {
    // The count goes into the text before `errors` is moved away below.
    ObjectStoreError error(validationMultipleErrors,
                           QStringLiteral("Multiple validation errors occurred (%1)").arg(errors.size()));
    error.m_detailed = std::move(errors);
    return error;
}

} // namespace orvex

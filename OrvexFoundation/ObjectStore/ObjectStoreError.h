#pragma once
#include "OrvexFoundationExport.h"
#include <QList>
#include <QString>
#include <memory>
#include "OrvexFoundation/Core/Error.h"

namespace orvex {

class ManagedObject;

/// A failure of the object store. Validation failures use the platform's
/// codes: 1570 for one missing mandatory value (naming the object and key),
/// 1560 for several at once, with each single error in `detailedErrors()`.
class ORVEX_FOUNDATION_EXPORT ObjectStoreError : public Error {
public:
    enum Code {
        invalidRequest = 1,                      ///< unknown entity or key, or a value the key cannot hold
        validationMissingMandatoryProperty = 1570,
        validationMultipleErrors = 1560,
        persistentStoreIncompatibleVersion = 134100,
    };

    ObjectStoreError(int code, QString description);

    [[nodiscard]] static ObjectStoreError missingMandatoryProperty(const std::shared_ptr<ManagedObject> &object,
                                                                   const QString &key);
    [[nodiscard]] static ObjectStoreError multipleValidationErrors(QList<std::shared_ptr<const ObjectStoreError>> errors);

    /// The object a validation error is about (`NSValidationObjectErrorKey`); null otherwise.
    [[nodiscard]] std::shared_ptr<ManagedObject> validationObject() const { return m_object; }
    [[nodiscard]] QString validationKey() const { return m_key; }
    /// The single errors of a 1560 error (`NSDetailedErrorsKey`).
    [[nodiscard]] const QList<std::shared_ptr<const ObjectStoreError>> &detailedErrors() const { return m_detailed; }

    void setValidationObject(std::shared_ptr<ManagedObject> object) { m_object = std::move(object); }

private:
    std::shared_ptr<ManagedObject> m_object;
    QString m_key;
    QList<std::shared_ptr<const ObjectStoreError>> m_detailed;
};

} // namespace orvex

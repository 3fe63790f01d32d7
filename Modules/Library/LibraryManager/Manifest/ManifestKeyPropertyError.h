#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

/// A manifest was asked to look up, sort or store by something its key
/// columns cannot hold. Both cases are mistakes of the calling code; they
/// are reported instead of matching or storing something else.
class ONDRIX_LIBRARY_EXPORT ManifestKeyPropertyError : public orvex::Error {
public:
    enum class Case {
        unknownProperty,    ///< the name is not one of the key properties
        valueOfWrongType,   ///< the value is not of the key property's attribute type
    };

    ManifestKeyPropertyError(Case errorCase, QString propertyName, QString detail = {});
    ~ManifestKeyPropertyError() override;

    [[nodiscard]] Case errorCase() const { return m_case; }
    [[nodiscard]] QString propertyName() const { return m_propertyName; }
    [[nodiscard]] QString domain() const override;
    [[nodiscard]] int code() const override;
    [[nodiscard]] QString description() const override;

private:
    Case m_case;
    QString m_propertyName;
    QString m_detail;
};

} // namespace ondrix

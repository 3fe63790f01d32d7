#pragma once
#include "OndrixExchangeExport.h"
#include <QMap>
#include <QStringList>
#include <memory>
#include <optional>
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

class Category;
class Document;
class UIDatabase;

/// Puts the welcome samples into a library: four sample projects, each made
/// from a template file of the main bundle, filed under the category
/// "Samples", with the attachment files their notes refer to copied into
/// their stores. Only missing samples are imported: a sample is present
/// when the library holds a project with its identifier or the owner has
/// reported that identifier as known to the cloud.
class ONDRIX_EXCHANGE_EXPORT SampleDataImporter {
public:
    static const QString sampleCategoryIdentifier;

    class Error : public orvex::Error {
    public:
        enum class Case { sampleDataFileNotFound, failedToCreateDocument };
        explicit Error(Case errorCase, QString filename = {}) : m_case(errorCase), m_filename(std::move(filename)) {}
        ~Error() override;
        [[nodiscard]] Case errorCase() const { return m_case; }
        [[nodiscard]] const QString &filename() const { return m_filename; }
        [[nodiscard]] QString domain() const override;
        [[nodiscard]] int code() const override;
        [[nodiscard]] QString description() const override;

    private:
        Case m_case;
        QString m_filename;
    };

    explicit SampleDataImporter(std::shared_ptr<UIDatabase> uiDatabase);
    ~SampleDataImporter();

    [[nodiscard]] const std::optional<QStringList> &cloudDocumentIdentifiers() const { return m_cloudDocumentIdentifiers; }
    void setCloudDocumentIdentifiers(const std::optional<QStringList> &identifiers) { m_cloudDocumentIdentifiers = identifiers; }
    [[nodiscard]] bool samplesWereImported() const { return m_samplesWereImported; }
    [[nodiscard]] const QStringList &sampleDocumentFilenames() const { return m_sampleDocumentFilenames; }
    /// The template identifiers of the sample files that could be read, in file order.
    [[nodiscard]] const QStringList &sampleDocumentIdentifiers();
    /// Template identifier to resource name, read once.
    [[nodiscard]] const QMap<QString, QString> &templateNamesByIdentifier();

    [[nodiscard]] bool someSampleDocumentsNeedImporting();
    [[nodiscard]] QStringList missingSampleDocumentIdentifiers();
    /// Imports what is missing; failures are logged, nothing is thrown.
    void importMissingSampleDocuments();

    /// The project of the sample template file of that resource name.
    [[nodiscard]] static Document loadTemplate(const QString &named);

private:
    void importSample(const Document &project, const Category &category, float priority);

    std::shared_ptr<UIDatabase> m_uiDatabase;
    std::optional<QStringList> m_cloudDocumentIdentifiers;
    bool m_samplesWereImported = false;
    const QStringList m_sampleDocumentFilenames{QStringLiteral("Welcome-Welcome"), QStringLiteral("Welcome-BusinessSample"),
                                                QStringLiteral("Welcome-PersonalSample"), QStringLiteral("Welcome-TechnicalSample")};
    QStringList m_sampleDocumentIdentifiers;
    std::optional<QMap<QString, QString>> m_templateNamesByIdentifier;
};

} // namespace ondrix

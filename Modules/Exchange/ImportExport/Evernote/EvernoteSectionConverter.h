#pragma once
#include "OndrixExchangeExport.h"
#include <QStringList>
#include <functional>
#include <memory>
#include "ImportExport/Markup/ENMLParagraph.h"
#include "ImportExport/SectionConverters.h"

class QIODevice;

namespace ondrix {

struct ENEXNote;
class StagingBlobRepository;

/// Turns a note-service export into notes: each note's resources are staged
/// as attachment files and its body is read by the note-markup converter.
/// The export is streamed, each note converted and dropped as it ends.
class ONDRIX_EXCHANGE_EXPORT EvernoteSectionConverter : public DataToSectionsConverter {
public:
    /// Creates the staging repository; none when that fails.
    EvernoteSectionConverter();
    ~EvernoteSectionConverter() override;

    /// The notes of an export held in memory.
    QList<Section> sections(const QByteArray &data) override;
    /// The notes of an export read from a device. Throws ImportError
    /// (`invalidFormat`) for data that holds no export.
    QList<Section> convert(QIODevice &device);
    /// The same, each note handed on as soon as it is read, in order.
    void convert(QIODevice &device, const std::function<void(Section &&)> &onSection);

    /// Stages the attachments of the notes converted from now on in a new
    /// folder; the products holding the present one keep it.
    void renewStagingRepository();

    /// Where every attachment file of this converter's notes is staged.
    [[nodiscard]] const std::shared_ptr<StagingBlobRepository> &stagingRepository() const { return m_stagingRepository; }
    /// The names of the notes skipped so far, as the log gave them.
    [[nodiscard]] const QStringList &skippedNotes() const { return m_skippedNotes; }

    /// The staged attachment of each resource and the text that stands for
    /// it, by resource digest. Resources that cannot be staged are left out.
    [[nodiscard]] ENMLResources attachments(const ENEXNote &note) const;

private:
    std::shared_ptr<StagingBlobRepository> m_stagingRepository;
    QStringList m_skippedNotes;
};

} // namespace ondrix

#include "OndrixMacEditor/TextEditor/FileAttachmentInfoPanel.h"

#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QVBoxLayout>

namespace ondrix {

FileAttachmentInfoPanel::FileAttachmentInfoPanel(const InlineMetadata::AttachmentInfo &info, QWidget *parent)
    : QFrame(parent, Qt::Popup) {
    setObjectName(QStringLiteral("FileAttachmentInspector"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(4);
    auto *name = new QLabel(info.originalFilename().value_or(info.name()), this);
    name->setObjectName(QStringLiteral("fileAttachmentName"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(name);
    auto *kind = new QLabel(kindText(info), this);
    kind->setObjectName(QStringLiteral("fileAttachmentKind"));
    layout->addWidget(kind);
    auto *size = new QLabel(QLocale().formattedDataSize(qint64(info.fileSize())), this);
    size->setObjectName(QStringLiteral("fileAttachmentSize"));
    layout->addWidget(size);
}

QStringList FileAttachmentInfoPanel::lines() const {
    QStringList shown;
    for (const char *name : {"fileAttachmentName", "fileAttachmentKind", "fileAttachmentSize"})
        if (const auto *label = findChild<QLabel *>(QString::fromLatin1(name)))
            shown.append(label->text());
    return shown;
}

QString FileAttachmentInfoPanel::kindText(const InlineMetadata::AttachmentInfo &info) {
    const QMimeDatabase database;
    QMimeType type;
    if (info.mimeType())
        type = database.mimeTypeForName(*info.mimeType());
    if (!type.isValid())
        type = database.mimeTypeForFile(info.originalFilename().value_or(info.name()), QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return info.mimeType().value_or(QString());
    return type.comment().isEmpty() ? type.name() : type.comment();
}

} // namespace ondrix

#pragma once
#include "OndrixNoteTextExport.h"
#include <QByteArray>
#include <QRectF>
#include <memory>
#include <QString>
#include <optional>
#include <type_traits>
#include "OrvexFoundation/Core/Color.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/TextStyles/TextAttachment.h"

namespace ondrix {

/// The kinds of widget shown inside note text.
enum class TextViewWidgetType { table, horizontalRule };
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString rawValue(TextViewWidgetType type);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<TextViewWidgetType> fromRawValue(std::type_identity<TextViewWidgetType>,
                                                             const QString &rawValue);

/// The attributes a widget character of editor text carries.
namespace WidgetAttributeName {
/// "table" or "horizontalRule".
inline const QString widgetType = QStringLiteral("widgetType");
/// The model as JSON: {"value": model}.
inline const QString widgetData = QStringLiteral("widgetData");
inline const QString widgetIdentifier = QStringLiteral("widgetIdentifier");
/// Marks text taken out of a paragraph range while it is rebuilt.
inline const QString paragraphExtractionRange = QStringLiteral("paragraphExtractionRange");
} // namespace WidgetAttributeName

/// What a widget shows: its identity and its data as the widget character carries it.
class ONDRIX_NOTE_TEXT_EXPORT TextViewWidgetModel {
public:
    virtual ~TextViewWidgetModel();
    [[nodiscard]] virtual QString widgetIdentifier() const = 0;
    /// The JSON object {"value": the encoded model}.
    [[nodiscard]] virtual QByteArray attributeWidgetData() const = 0;
};

class TextViewWidget;

/// The attachment of a widget character. It knows the view shown for it
/// only weakly: the layout manager owns the view.
class ONDRIX_NOTE_TEXT_EXPORT TextViewWidgetTextAttachment : public platform::TextAttachment {
public:
    ~TextViewWidgetTextAttachment() override;
    [[nodiscard]] std::shared_ptr<TextViewWidget> associatedView() const { return m_associatedView.lock(); }
    void setAssociatedView(const std::weak_ptr<TextViewWidget> &view) { m_associatedView = view; }
    /// The attachment's own rectangle, used while it has no view.
    [[nodiscard]] QRectF bounds() const { return m_bounds; }
    void setBounds(const QRectF &bounds) { m_bounds = bounds; }

private:
    std::weak_ptr<TextViewWidget> m_associatedView;
    QRectF m_bounds;
};

/// One widget character (U+FFFC with a new widget attachment) carrying the
/// widget's type, data and identifier.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT platform::MutableAttributedString widgetAttributedString(TextViewWidgetType type,
                                                                        const TextViewWidgetModel &model);

/// A horizontal rule: its identity, height in points and colour.
class ONDRIX_NOTE_TEXT_EXPORT HorizontalRuleWidgetModel : public TextViewWidgetModel {
public:
    /// A new identifier, 20 points high, black.
    HorizontalRuleWidgetModel();
    HorizontalRuleWidgetModel(QString widgetIdentifier, double height, QString colorHexString);
    [[nodiscard]] QString widgetIdentifier() const override { return m_widgetIdentifier; }
    [[nodiscard]] double height() const { return m_height; }
    [[nodiscard]] QString colorHexString() const { return m_colorHexString; }
    /// The stroke colour; black for a hexadecimal string that does not read.
    [[nodiscard]] orvex::Color color() const;
    [[nodiscard]] QByteArray attributeWidgetData() const override;
    /// The model of widget data; none when it is no rule's data (all three
    /// fields are required).
    [[nodiscard]] static std::optional<HorizontalRuleWidgetModel> withAttributeWidgetData(const QByteArray &data);

private:
    QString m_widgetIdentifier;
    double m_height;
    QString m_colorHexString;
};

ONDRIX_NOTE_TEXT_EXPORT bool operator==(const HorizontalRuleWidgetModel &a, const HorizontalRuleWidgetModel &b);

} // namespace ondrix

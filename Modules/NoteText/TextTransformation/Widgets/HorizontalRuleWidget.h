#pragma once
#include "OndrixNoteTextExport.h"
#include "TextTransformation/Widgets/TextViewWidget.h"

namespace ondrix {

/// The view of a horizontal rule: a thin line across the text at half its
/// height. Its model travels in the text as the character's widget data.
class ONDRIX_NOTE_TEXT_EXPORT HorizontalRuleWidget : public TextViewWidget {
public:
    using Model = HorizontalRuleWidgetModel;

    /// The model in the attributes' widget data; the default model when
    /// there is none or it does not decode.
    explicit HorizontalRuleWidget(const QVariantMap &withAttributes);

    [[nodiscard]] const Model &model() const { return m_model; }
    void setModel(const Model &model) { m_model = model; }

    [[nodiscard]] QByteArray widgetData() const override;
    /// Data that encodes the current model, or does not decode, changes nothing.
    void setWidgetData(const QByteArray &widgetData) override;
    [[nodiscard]] TextViewWidgetType type() const override { return TextViewWidgetType::horizontalRule; }
    [[nodiscard]] QString widgetIdentifier() const override { return m_model.widgetIdentifier(); }
    /// The full width of the line fragment at its origin, the model's height.
    [[nodiscard]] QRectF attachmentAreaInText(const QRectF &forLineFragment, const QRectF &remainingLineFragment,
                                              const std::optional<QVariantMap> &leadingAttributes,
                                              const std::optional<QVariantMap> &trailingAttributes) const override;
    /// A 0.5-point line at half height from the left edge to 15 points short
    /// of the right, drawn by the installed `NoteTextPainting`.
    void draw(QPainter &painter, const QRectF &dirtyRect) override;

private:
    Model m_model;
};

} // namespace ondrix

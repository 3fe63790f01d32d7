#pragma once
#include "OndrixWidgetKitExport.h"
#include "OndrixWidgetKit/Display/Runtime/EnvironmentValues.h"
#include "OndrixWidgetKit/Display/Runtime/View.h"
#include "OndrixWidgetKit/Model/WidgetColor.h"
#include "OndrixWidgetKit/Model/WidgetNoteList.h"

namespace ondrix {

/// The root view of an entry: the first note as a card in the small family,
/// the notes as a list in every other. Reads the family from the environment
/// and nothing of the list but its notes and title.
class ONDRIX_WIDGET_KIT_EXPORT WidgetView {
public:
    WidgetView(WidgetNoteList noteList, const WidgetColor &accentColor)
        : m_noteList(std::move(noteList)), m_accentColor(accentColor) {}

    [[nodiscard]] widgetui::View body(const widgetui::EnvironmentValues &environment) const;

private:
    WidgetNoteList m_noteList;
    WidgetColor m_accentColor;
};

} // namespace ondrix

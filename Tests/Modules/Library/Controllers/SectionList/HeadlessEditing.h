#pragma once
// An editor on a headless text view with the generic style sheet, bound to
// a controller and showing its note. Shared by tests and benchmarks.
#include <memory>
#include "Controllers/SectionList/SectionController.h"
#include "Support/Foundation/HeadlessSectionTextView.h"
#include "Editing/SectionTextViewEditor.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"

namespace headlessediting {

struct HeadlessEditor {
    std::shared_ptr<ondrix::HeadlessSectionTextView> view = std::make_shared<ondrix::HeadlessSectionTextView>();
    std::shared_ptr<ondrix::SectionTextViewEditor> editor =
        std::make_shared<ondrix::SectionTextViewEditor>(std::make_shared<ondrix::GenericSectionStyleSheet>());

    HeadlessEditor() {
        editor->setSectionTextView(view);
        view->setSectionTextViewEditor(editor);
    }
    /// Binds the controller and fills the view from its note.
    void show(const std::shared_ptr<ondrix::SectionController> &controller) {
        editor->setSectionController(controller);
        controller->populateTextViewWithViewSection();
    }
};

} // namespace headlessediting

#pragma once
#include "OndrixShareKitExport.h"
#include <QList>
#include <functional>
#include <memory>
#include <optional>
#include "Models/Document.h"
#include "Models/Section.h"

class QWidget;

namespace ondrix {

class Destination;
class DestinationChooser;
class DestinationHost;
class MenuItem;
class Store;

/// What a template item of the new-note menu carries: the template note and
/// the project the new note goes into.
struct ONDRIX_SHARE_KIT_EXPORT TemplateChoice {
    Section templateSection;
    std::optional<Document> project;
};

/// New notes, notes from templates and new projects as destinations. Every
/// path first asks to save unsaved edits; a new note is stored with its
/// project at once and the project store is handed over to the main
/// application.
class ONDRIX_SHARE_KIT_EXPORT DestinationCreation {
public:
    DestinationCreation(DestinationHost &host, DestinationChooser &chooser);

    /// Makes the note (plain, or from the template), stores it with the
    /// project's notes and everything its paragraphs hold, and answers the
    /// destination. A project store that cannot be made gives an alert and a
    /// new note that is stored nowhere.
    [[nodiscard]] Destination createNewDestination(Document project, const std::optional<Section> &fromTemplate);
    void createNewProject();
    void createNewNote(const std::shared_ptr<MenuItem> &sender);
    void createNewNoteFromTemplate(const std::shared_ptr<MenuItem> &sender);
    /// The project of the open project submenu.
    [[nodiscard]] std::optional<Document> projectForNewNote() const;
    /// Opens the template submenu over the chooser.
    void showTemplates(QWidget *sender);
    [[nodiscard]] QList<std::shared_ptr<MenuItem>> templateMenuItems(const std::optional<Document> &project);

private:
    /// Closes the chooser, asks to save unsaved edits, then makes the
    /// destination and selects it (nothing when the user cancels).
    void createAskingToSaveFirst(std::function<Destination(DestinationCreation &)> make);
    [[nodiscard]] Section makeNote(const std::optional<Section> &fromTemplate, const std::shared_ptr<Store> &projectStore);

    DestinationHost &m_host;
    DestinationChooser &m_chooser;
};

} // namespace ondrix

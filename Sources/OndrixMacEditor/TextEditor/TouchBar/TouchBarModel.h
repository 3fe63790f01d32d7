#pragma once
#include "OndrixMacEditorExport.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include "Models/InlineStyle.h"
#include "Models/ParagraphStyle.h"
#include "OrvexFoundation/Core/Color.h"
#include "OndrixMacEditor/TextEditor/TouchBar/TouchBarItems.h"

namespace ondrix {

class SectionTextViewEditor;
class SectionTextViewProtocol;

/// The two name scrubbers of the Touch Bar's tag and people popovers.
enum class TouchBarScrubber { tags, people };

/// One item of the body editor's Touch Bar as the model keeps it; the host
/// shows it.
struct ONDRIX_MAC_EDITOR_EXPORT TouchBarItem {
    enum class Kind { button, popover, scrubber };

    QString identifier;
    Kind kind = Kind::button;
    /// Buttons only.
    std::optional<TouchBarButtonDescription> button;
    /// The button's bezel colour: the highlight of a style in force, or the
    /// fixed colour of the "new" buttons.
    std::optional<orvex::Color> bezelColor;
    /// The button's image (it changes with the list-style preference), or a
    /// popover's collapsed image.
    std::optional<QString> imageName;
    /// Popovers: the customisation label key and the items they hold.
    QString customizationLabelKey;
    QStringList popoverIdentifiers;
    /// Scrubbers.
    std::optional<TouchBarScrubber> scrubber;
    double scrubberItemSpacing = 0;
};

/// What the highlight of the style buttons is computed from.
struct ONDRIX_MAC_EDITOR_EXPORT TouchBarSelectionState {
    /// The paragraph style in force at the selection (none without one).
    std::optional<ParagraphStyle> paragraphStyle;
    /// The inline styles covering the entire selection.
    QList<InlineStyle> inlineStylesCoveringSelection;
    bool linkCoversSelection = false;
    bool selectionIsInsertionPoint = false;
    QVariantMap typingAttributes;

    /// The state of the editor's text view now.
    [[nodiscard]] static TouchBarSelectionState of(const SectionTextViewEditor &editor,
                                                   const SectionTextViewProtocol &textView);
};

/// What shows the Touch Bar. Linux has none, so production has no host and
/// the model never arms its update timer; tests use a fake.
class ONDRIX_MAC_EDITOR_EXPORT TouchBarHost {
public:
    virtual ~TouchBarHost();
    [[nodiscard]] virtual bool supportsTouchBar() const = 0;
    /// The item's look changed: redraw it.
    virtual void touchBarItemDidChange(const TouchBarItem &item) = 0;
    /// The scrubber's selection goes back to none, so the same name can be
    /// chosen again.
    virtual void clearScrubberSelection(TouchBarScrubber scrubber) = 0;
};

/// The body editor's customisable Touch Bar of formatting buttons and its two
/// popovers of tag and people names: which items exist, how each is made
/// (once, then served from the cache), which style buttons are highlighted
/// for the selection, and what choosing a name does.
class ONDRIX_MAC_EDITOR_EXPORT TouchBarModel {
public:
    /// The editor is reached through a function because it is made after the
    /// view and may be gone.
    using EditorProvider = std::function<std::shared_ptr<SectionTextViewEditor>()>;

    TouchBarModel(TouchBarHost *host, EditorProvider editor, std::function<ListStylePreference()> listStyle);

    /// The item of `identifier`: the cached one, else made and cached; none
    /// for identifiers that name no item of ours (the host's own items
    /// included).
    const TouchBarItem *itemForIdentifier(const QString &identifier);
    [[nodiscard]] const TouchBarItem *cachedItem(const QString &identifier) const;

    /// Brings the bezel colours of the style buttons made so far in line
    /// with the selection, and the bullet-list image with the preference.
    void updateTouchBar(const TouchBarSelectionState &state);
    /// `updateTouchBar` from the editor's view; nothing without a host,
    /// editor or first responder.
    void updateTouchBar(const SectionTextViewProtocol &textView);

    /// Whether a deferred update would be scheduled now: never without a
    /// Touch Bar, for a view of a prototype, or a view that is not first
    /// responder.
    [[nodiscard]] bool shouldScheduleUpdate(bool isUsedInPrototype, bool isFirstResponder) const;

    [[nodiscard]] const QStringList &tagNames() const { return m_tagNames; }
    [[nodiscard]] const QStringList &personAliases() const { return m_personAliases; }
    /// Stores the names in ascending order; none (no library or no UI
    /// database) keeps the names shown so far.
    void reloadTagNames(const std::optional<QSet<QString>> &names);
    void reloadPersonAliases(const std::optional<QSet<QString>> &aliases);

    [[nodiscard]] int numberOfItems(TouchBarScrubber scrubber) const;
    [[nodiscard]] QString itemText(TouchBarScrubber scrubber, int index) const;
    /// Replaces the selection by the chosen tag or person and clears the
    /// scrubber's selection.
    void didSelectItem(TouchBarScrubber scrubber, int index);

private:
    TouchBarItem makeItem(const QString &identifier) const;
    void redrawHighlight(TouchBarItem &item, bool highlighted);

    TouchBarHost *m_host;
    EditorProvider m_editor;
    std::function<ListStylePreference()> m_listStyle;
    QHash<QString, TouchBarItem> m_cachedItems;
    QSet<QString> m_paragraphStyleButtonIdentifiers;
    QSet<QString> m_listStyleButtonIdentifiers;
    QSet<QString> m_inlineStyleButtonIdentifiers;
    QStringList m_tagNames;
    QStringList m_personAliases;
};

} // namespace ondrix

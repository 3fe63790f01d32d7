/*
 * Builds the entries of an action menu in two layers. A template menu, made once, owns the actions
 * that do the work; each opening clears the visible menu and refills it with copies that pass
 * their trigger on to the template. The text view's current selection, or else the paragraph range
 * held by the controller, then picks the text that TextStatistics counts, and the counts are added
 * as disabled entries. Titles go through the localization table with an English fallback.
 */
#include <QMenu>
#include "OndrixMacEditor/EditorTexts.h"
#include "OndrixMacEditor/TextEditor/Inspector/SectionTextViewInspectorController.h"
#include "OndrixMacEditor/TextEditor/Inspector/TextStatistics.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/SectionTextViewPasteboard.h"
#include "OrvexFoundation/Text/Localization.h"

// The gear's menu: copy commands, then counts of the selection or of the
// inspector's paragraph. It is rebuilt from a template at every opening.

namespace ondrix {

namespace {

/// A key's format with the numbers put in: the program's table when it has
/// the key, else the English format ("%1", "%2").
QString inspectorMenuFormatted(const QString &key, const QString &englishFormat, const QList<qsizetype> &numbers) {
    // A lookup that returns the key itself counts as missing, so the first call only tests for the
    // entry and the second one puts the numbers in.
    const QString found = orvex::localized(key);
    if (found != key) {
        QVariantList arguments;
        for (const qsizetype number : numbers)
            arguments.append(QVariant::fromValue(qlonglong(number)));
        return orvex::localized(key, arguments);
    }
    // Each arg() call fills the lowest marker left, so the order of the numbers decides where they
    // land: {12, 10} in "%1 characters (%2 without spaces)" gives "12 characters (10 without
    // spaces)".
    QString text = englishFormat;
    for (const qsizetype number : numbers)
        text = text.arg(number);
    return text;
}

// Disabled, so the line can be read but not chosen.
QAction *inspectorMenuInfoEntry(QMenu *menu, const QString &title) {
    QAction *entry = menu->addAction(title);
    entry->setEnabled(false);
    return entry;
}

/// A copy of an entry (and of its submenu) that shares its action.
void inspectorMenuCopyEntry(QAction *entry, QMenu *into) {
    if (entry->isSeparator()) {
        into->addSeparator();
        return;
    }
    // A submenu is copied child by child through recursion; its title entry needs no trigger
    // connection, because it only opens the submenu.
    if (QMenu *submenu = entry->menu()) {
        QMenu *copy = into->addMenu(entry->text());
        copy->menuAction()->setData(entry->data());
        for (QAction *child : submenu->actions())
            inspectorMenuCopyEntry(child, copy);
        return;
    }
    QAction *copy = into->addAction(entry->text());
    copy->setData(entry->data());
    copy->setEnabled(entry->isEnabled());
    // The copy has no behaviour of its own: triggering it triggers the template's entry, which
    // must therefore outlive it.
    QObject::connect(copy, &QAction::triggered, entry, &QAction::trigger);
}

} // namespace

QMenu *SectionTextViewInspectorController::actionMenu() {
    // The template is a child of this widget and stays for its lifetime, so the connections made
    // from copied entries keep a valid target.
    if (!m_actionMenu)
        m_actionMenu = makeActionMenu();
    return m_actionMenu;
}

QMenu *SectionTextViewInspectorController::makeActionMenu() {
    auto *menu = new QMenu(this);
    QAction *copy = menu->addAction(localizedText(QStringLiteral("sectionList.copyMenuTitle"), QStringLiteral("Copy")));
    copy->setData(copyMenuTag);
    // The view is looked up when the entry is triggered, not when the menu is built; the QPointer
    // is null once the view has been destroyed, and the command then does nothing.
    connect(copy, &QAction::triggered, this, [this] {
        if (sectionTextView)
            sectionTextView->pasteboard().copy();
    });
    QMenu *copyAs = menu->addMenu(localizedText(QStringLiteral("sectionList.copyAsMenuTitle"), QStringLiteral("Copy As")));
    copyAs->menuAction()->setData(copyAsMenuTag);
    copyAs->addAction(localizedText(QStringLiteral("sectionList.markdownMenuTitle"), QStringLiteral("Markdown")))
        ->setData(markdownMenuTag);
    copyAs->addAction(localizedText(QStringLiteral("sectionList.htmlMenuTitle"), QStringLiteral("HTML")))
        ->setData(htmlMenuTag);
    return menu;
}

void SectionTextViewInspectorController::populateActionMenu(QMenu *menu) {
    // Clearing first keeps entries and counts from an earlier opening from piling up.
    menu->clear();
    for (QAction *entry : actionMenu()->actions())
        inspectorMenuCopyEntry(entry, menu);
    if (!sectionTextView)
        return;
    const platform::Range selected = sectionTextView->selectedRange();
    const bool hasSelection = selected.length >= 1;
    // Relies on Copy being the template's first entry. Only the copy is renamed, so the next
    // opening without a selection shows the plain title again.
    if (hasSelection && !menu->actions().isEmpty())
        menu->actions().first()->setText(
            localizedText(QStringLiteral("sectionList.copySelection"), QStringLiteral("Copy Selection")));

    // A selection takes precedence over the paragraph; a bare insertion point has length 0 and
    // falls back to the paragraph, which may be unset.
    const std::optional<platform::Range> range = hasSelection ? std::optional(selected) : paragraphRange;
    const QString string = sectionTextView->string();
    // A range that no longer fits the text (the note shrank) shows no counts.
    if (!range || range->isNotFound() || range->length < 1 || range->end() > string.size())
        return;
    const QString text = string.mid(range->location, range->length);
    const TextStatistics statistics = TextStatistics::of(text);
    if (statistics.characters < 1)
        return;
    menu->addSeparator();
    inspectorMenuInfoEntry(menu, localizedText(QStringLiteral("sectionList.statisticsMenuTitle"), QStringLiteral("Statistics")));
    inspectorMenuInfoEntry(menu, hasSelection
                                     ? inspectorMenuFormatted(QStringLiteral("sectionList.wordCountSelectedMenuTitle"),
                                                              QStringLiteral("%1 words selected"), {statistics.words})
                                     : inspectorMenuFormatted(QStringLiteral("sectionList.wordCountMenuTitle"),
                                                              QStringLiteral("%1 words"), {statistics.words}));
    inspectorMenuInfoEntry(menu, inspectorMenuFormatted(QStringLiteral("sectionList.characterCountMenuTitle"),
                                                        QStringLiteral("%1 characters (%2 without spaces)"),
                                                        {statistics.characters, statistics.charactersWithoutWhiteSpace}));
    inspectorMenuInfoEntry(menu, inspectorMenuFormatted(QStringLiteral("sectionList.paragraphCountMenuTitle"),
                                                        QStringLiteral("%1 paragraphs"), {statistics.paragraphs}));
    // Exactly 100 words still show no reading time; 600 words show 600 / 228 = 2 minutes.
    if (statistics.words > 100) {
        menu->addSeparator();
        inspectorMenuInfoEntry(menu, localizedText(QStringLiteral("sectionList.readingTimeMenuTitle"), QStringLiteral("Reading Time")));
        inspectorMenuInfoEntry(menu, inspectorMenuFormatted(QStringLiteral("sectionList.numberOfMinutesMenuTitle"),
                                                            QStringLiteral("%1 minutes"), {statistics.readingMinutes}));
    }
}

} // namespace ondrix

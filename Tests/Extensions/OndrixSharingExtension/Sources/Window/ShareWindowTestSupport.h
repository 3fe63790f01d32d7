#pragma once
// The share window on screen as a person meets it: a session over the
// harness's scratch library, the window active, and the mouse and keys
// going where a person's would.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <optional>
#include <string>
#include "DataSources/Sidebar/SidebarItem.h"
#include "DataSources/Sidebar/SidebarItemCache.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineMetadataText.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/Values/AttributedString.h"
#include "Extensions/OndrixSharingExtension/Sources/Controller/ShareHarness.h"
#include "OndrixMacEditor/FlatButton.h"
#include "OndrixMacEditor/Popovers/MenuItem.h"
#include "OndrixMacEditor/Popovers/PopoverMenuController.h"
#include "OndrixMacEditor/Popovers/PopoverMenuView.h"
#include "Sources/Host/ShareSession.h"
#include "Sources/Overlay/SharingOverlayView.h"
#include "Sources/Window/ShareWindow.h"

namespace sharewindowtests {

/// How long, in milliseconds, a test waits for the window to get where it
/// should. Generous, as a machine running several test runs at once is many
/// times slower than an idle one; only a failing test waits it out.
inline constexpr int patience = 30000;

inline QString screenshotPath(const QString &name) {
    const QString folder = qEnvironmentVariable("ONDRIX_TEST_BINARY_DIR", QDir::currentPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder + u'/' + name;
}

/// The destination menu's window while it is shown.
inline ondrix::PopoverMenuPopup *shownPopup() {
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *popup = qobject_cast<ondrix::PopoverMenuPopup *>(widget); popup && popup->isVisible())
            return popup;
    return nullptr;
}

/// The cell paragraphs "cell r0" and "cell r1" of a two by one table, their
/// places `firstPriority` on by `step`; with `storageBreaks` each ends in
/// the line break the table code stores (it exists only in storage).
inline QList<ondrix::Paragraph> tableCellParagraphs(float firstPriority, float step, bool storageBreaks) {
    QList<ondrix::Paragraph> cells;
    for (const QString &row : {QStringLiteral("r0"), QStringLiteral("r1")}) {
        platform::MutableAttributedString text(QStringLiteral("cell ") + row);
        if (storageBreaks) {
            platform::MutableAttributedString newline(QStringLiteral("\n"));
            ondrix::addInlineMetadata(newline, ondrix::InlineMetadata::removedInView(), newline.wholeRange());
            text.append(newline);
        }
        ondrix::addInlineMetadata(
            text, ondrix::InlineMetadata::table({"TABLE", row + "c0", row, "c0", ondrix::TableTextAlignment::left}),
            text.wholeRange());
        ondrix::Paragraph made =
            sharetests::paragraph(QStringLiteral("T") + row, QString(), firstPriority + step * float(cells.size()));
        made.setContentText(text);
        cells.append(made);
    }
    return cells;
}

/// A left click at a point of a widget as the pointer gives it: to the
/// widget's window, which hands it to whatever lies on top there, so a
/// widget covering the target takes the click as it would on screen.
inline void clickAt(QWidget *widget, const QPoint &point, Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget *top = widget->window();
    QWindow *window = top->windowHandle();
    const QPoint inWindow = widget->mapTo(top, point);
    QTest::mouseMove(window, inWindow);
    QTest::mouseClick(window, button, modifiers, inWindow);
}

/// A left double click at a point of a widget, through its window.
inline void doubleClickAt(QWidget *widget, const QPoint &point) {
    QWidget *top = widget->window();
    QWindow *window = top->windowHandle();
    const QPoint inWindow = widget->mapTo(top, point);
    QTest::mouseMove(window, inWindow);
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, inWindow);
}

/// A left click on the middle of a widget, as the pointer would give it.
inline void clickCentre(QWidget *widget) { clickAt(widget, widget->rect().center()); }

/// The box of a character of the body, in its viewport (where the mouse
/// events land).
inline QRect characterBox(const ondrix::SectionTextView &body, qsizetype index) {
    return body.mirror().boundingRect(index).translated(body.textContainerOrigin()).toAlignedRect();
}

/// The character of the body's `nth` check box (from 0); -1 when there are fewer.
inline qsizetype checkboxCharacter(const ondrix::SectionTextView &body, int nth = 0) {
    const auto text = body.textStorage();
    const QString marker = rawValue(ondrix::InlineMetadata::AttributeKey::listMarker);
    for (qsizetype index = 0; index < text->length(); ++index) {
        const platform::Attributes attributes = text->attributes(index);
        if (attributes.contains(marker) && attributes.contains(platform::TextAttributeName::attachment) && nth-- == 0)
            return index;
    }
    return -1;
}

/// Ticks or unticks the body's `nth` checklist item as a person does: one
/// click on its circle. False when there is no such check box.
inline bool clickCheckbox(ondrix::SectionTextView &body, int nth = 0) {
    const qsizetype box = checkboxCharacter(body, nth);
    if (box < 0)
        return false;
    clickAt(body.viewport(), characterBox(body, box).center());
    return true;
}

/// Pastes a web page into the body with Ctrl+V, as a browser puts a copied
/// page on the clipboard: the page as HTML and its words as plain text.
inline void pasteHTMLPage(ondrix::SectionTextView &body, const QString &html, const QString &plainText) {
    auto *data = new QMimeData;
    data->setHtml(html);
    data->setText(plainText);
    QGuiApplication::clipboard()->setMimeData(data);
    body.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&body, Qt::Key_V, Qt::ControlModifier);
}

/// The row of the deepest shown level whose title is `title`, or -1.
inline int rowTitled(ondrix::PopoverMenuView &view, const QString &title) {
    const auto items = view.controller()->deepestController()->displayedItems();
    for (int row = 0; row < items.size(); ++row)
        if (items.at(row)->title == title)
            return row;
    return -1;
}

/// Clicks a row of the shown menu with the mouse.
inline void clickRow(ondrix::PopoverMenuView &view, int row) { clickAt(&view, view.rowRect(row).center().toPoint()); }

/// A project the main application made, with its notes, and listed in the
/// sidebar it caches for the extensions.
struct SeededProject {
    QString identifier;
    QString title;
    QStringList noteTitles;
};

/// Writes the projects into the harness's library and the sidebar cache
/// (after the harness's own project "Project").
inline void seedProjects(sharetests::ShareHarness &harness, const QList<SeededProject> &projects) {
    QList<std::shared_ptr<ondrix::SidebarItem>> sidebar{ondrix::SidebarItem::forDocument(sharetests::ShareHarness::seededProject())};
    harness.withApplicationLibrary([&](ondrix::StoreManager &stores) {
        for (const SeededProject &seeded : projects) {
            ondrix::Document project = ondrix::Document::withIdentifier(seeded.identifier);
            project.setTitle(seeded.title);
            const std::shared_ptr<ondrix::Store> store = stores.make(seeded.identifier);
            store->save(project);
            int index = 0;
            for (const QString &title : seeded.noteTitles) {
                ondrix::Section note;
                note.setIdentifier(seeded.identifier + QStringLiteral("-N%1").arg(index));
                note.setTitle(title);
                note.setType(ondrix::SectionType::regular);
                note.setStoreIdentifier(seeded.identifier);
                note.setParagraphs({sharetests::paragraph(note.identifier() + QStringLiteral("-p"),
                                                          QStringLiteral("About ") + title, float(index))});
                store->save(note);
                ondrix::Paragraph stored = note.paragraphs().first();
                stored.setStoreIdentifier(seeded.identifier);
                stored.setSectionIdentifier(note.identifier());
                store->save(stored);
                ++index;
            }
            store->tearDownNow();
            sidebar.append(ondrix::SidebarItem::forDocument(project));
        }
    });
    ondrix::SidebarItemCache::storeCachedSidebarItemInfo(QUrl::fromLocalFile(harness.applicationPath()), sidebar);
}

/// The note as a project's store holds it now, with its paragraphs.
inline std::optional<ondrix::Section> storedNote(sharetests::ShareHarness &harness, const QString &project,
                                                 const QString &identifier) {
    std::optional<ondrix::Section> found;
    harness.withApplicationLibrary([&](ondrix::StoreManager &stores) {
        const auto store = stores.store(project, false);
        if (!store)
            return;
        found = store->fetchSection(identifier);
        if (found)
            found->setParagraphs(store->fetchParagraphs(*found));
        store->tearDownNow();
    });
    return found;
}

/// The texts of the note's stored paragraphs, in order; none when the
/// note is not stored.
inline QStringList storedParagraphTexts(sharetests::ShareHarness &harness, const QString &project,
                                        const QString &identifier) {
    const std::optional<ondrix::Section> stored = storedNote(harness, project, identifier);
    QStringList texts;
    if (stored)
        for (const ondrix::Paragraph &paragraph : stored->paragraphs())
            texts.append(paragraph.contentText().string());
    return texts;
}

/// About `characters` characters of `words` in numbered paragraphs of
/// varying length, so a lost, doubled or reordered paragraph shows.
inline QString numberedParagraphsText(qsizetype characters, const QString &words, int step, int lengths) {
    QStringList paragraphs;
    qsizetype total = 0;
    for (int index = 0; total < characters; ++index) {
        const QString paragraph = QStringLiteral("Paragraph %1 ").arg(index) + words.repeated(3 + (index * step) % lengths);
        paragraphs.append(paragraph.trimmed());
        total += paragraph.size();
    }
    return paragraphs.join(u'\n');
}

/// Where two long texts first differ, with a few characters of each from
/// there; empty when they are equal.
inline std::string textDifference(const QString &actual, const QString &expected) {
    if (actual == expected)
        return {};
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual.at(at) == expected.at(at))
        ++at;
    return QStringLiteral("at %1 of %2/%3: \"%4\" instead of \"%5\"")
        .arg(at)
        .arg(actual.size())
        .arg(expected.size())
        .arg(actual.mid(std::max<qsizetype>(0, at - 20), 60), expected.mid(std::max<qsizetype>(0, at - 20), 60))
        .toStdString();
}

/// A session on screen over the harness's library, active as a person's
/// window is once they look at it, its shared items read.
class OnScreen {
public:
    OnScreen(sharetests::ShareHarness &harness, QList<platform::ExtensionItem> items,
             std::shared_ptr<sharetests::ScriptedAlerts> alerts = std::make_shared<sharetests::ScriptedAlerts>())
        : alerts(std::move(alerts)) {
        session.emplace(std::move(items), [this] { ++completions; }, harness.extensionRoots(), this->alerts);
        session->show();
    }
    ~OnScreen() {
        if (shown() && !session->isCompleted())
            session->controller()->cancel();
        session.reset();
        ondrix::setSharedLibraryManager(nullptr);
    }

    /// Shows and activates the window; false when it never got there.
    [[nodiscard]] bool activate() {
        ondrix::ShareWindow &shown = window();
        if (!QTest::qWaitForWindowExposed(&shown, patience))
            return false;
        // Without a window manager nothing activates the window for the user.
        shown.activateWindow();
        QApplication::setActiveWindow(&shown);
        return QTest::qWaitForWindowActive(&shown, patience) &&
               QTest::qWaitFor([&] { return session->controller()->canInsertSharedItems(); }, patience);
    }
    [[nodiscard]] bool shown() const { return session.has_value(); }
    [[nodiscard]] ondrix::ShareWindow &window() const { return session->window(); }
    [[nodiscard]] ondrix::ShareViewController &controller() const { return *session->controller(); }

    /// Shows the seeded note; true once the welcome overlay has gone.
    [[nodiscard]] bool showSeededNote() const {
        controller().showDestination(sharetests::ShareHarness::seededProject(), sharetests::ShareHarness::seededNote());
        return QTest::qWaitFor([&] { return window().findChildren<ondrix::SharingOverlayView *>().isEmpty(); }, patience);
    }

    /// Shows the seeded note, puts the caret at its end and clicks Insert;
    /// true once the shared items are in the note.
    [[nodiscard]] bool insertAtEndOfSeededNote() const {
        if (!showSeededNote())
            return false;
        window().moveInsertionPointToEndOfBody();
        clickCentre(window().insertButton());
        return QTest::qWaitFor([&] { return controller().hasInsertedContent(); }, patience);
    }

    /// Opens the destination menu with a click on the header.
    [[nodiscard]] ondrix::PopoverMenuPopup *openMenu() const {
        clickCentre(window().headerButton());
        if (!QTest::qWaitFor([] { return shownPopup() != nullptr; }, patience))
            return nullptr;
        ondrix::PopoverMenuPopup *popup = shownPopup();
        return QTest::qWaitForWindowExposed(popup, patience) ? popup : nullptr;
    }

    /// Chooses a note with the mouse in the destination menu that is shown:
    /// back to the projects if a project is open, the project's row, the
    /// note's row. True once the window shows that note and the menu closed.
    [[nodiscard]] bool chooseInShownMenu(const QString &project, const QString &note) const {
        if (!QTest::qWaitFor([] { return shownPopup() != nullptr; }, patience))
            return false;
        ondrix::PopoverMenuView &view = *shownPopup()->menuView();
        if (view.controller()->submenuController())
            clickCentre(view.backButton());
        if (!QTest::qWaitFor([&] { return rowTitled(view, project) >= 0; }, patience))
            return false;
        clickRow(view, rowTitled(view, project));
        if (!QTest::qWaitFor([&] { return rowTitled(view, note) >= 0; }, patience))
            return false;
        clickRow(view, rowTitled(view, note));
        return QTest::qWaitFor([&] {
            const auto current = controller().currentDestination();
            return current && current->section().title() == note && shownPopup() == nullptr;
        }, patience);
    }

    std::shared_ptr<sharetests::ScriptedAlerts> alerts;
    std::optional<ondrix::ShareSession> session;
    int completions = 0;
};

} // namespace sharewindowtests

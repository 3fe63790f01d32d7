/*
 * Carries out one automation by visiting the variant it holds. Searches and the fixed overviews
 * are handled here by selecting a sidebar item, opening a note is a lookup followed by `showNote`,
 * and the other kinds go to functions that open or write records. Each branch turns what it got
 * back into the result list, which is empty for the kinds with nothing to report. Nothing is
 * caught here, so an error from any step goes straight to the caller.
 */
#include "DataSources/Automations/Automator.h"
#include "Core/ChangeContext.h"
#include "DataSources/Automations/AutomationEventCalendar.h"
#include "DataSources/Automations/AutomationNavigation.h"
#include "DataSources/Automations/AutomationRecordWrites.h"
#include "DataSources/Automations/AutomationTargetLookup.h"
#include "DataSources/Automations/AutomatorError.h"
#include "Filter/CompoundFilter.h"
#include "LibraryManager/LibraryManager.h"
#include "LibraryManager/Models/SettingsParts/Category.h"
#include "LibraryManager/Services/UIDatabase/DataSourceStack.h"
#include "LibraryManager/Services/UIDatabase/SectionListViewState.h"
#include "LibraryManager/Services/UIDatabase/UIDatabase.h"
#include "Models/Document.h"
#include "Models/Section.h"
#include "TextTransformation/Tokens/FilterTextParsing.h"

namespace ondrix {

Automator::Automator(std::shared_ptr<DataSourceStack> dataSourceStack) : m_dataSourceStack(std::move(dataSourceStack)) {}

// A calendar given to `setEventCalendar` wins. Otherwise the library is asked again on each call,
// so the answer follows the stack's current library; without a library it is null.
std::shared_ptr<AutomationEventCalendar> Automator::eventCalendar() const {
    if (m_eventCalendar)
        return m_eventCalendar;
    const std::shared_ptr<LibraryManager> library = m_dataSourceStack->libraryManager();
    return library ? automationEventCalendar(*library) : nullptr;
}

QList<Automation::Result> Automator::automate(const Automation &with) {
    const std::shared_ptr<DataSourceStack> &stack = m_dataSourceStack;
    // `weak_from_this().lock()` gives null when no shared pointer owns the automator, where
    // `shared_from_this()` would throw; the context then simply has no source.
    const ChangeContext fromAutomator(std::shared_ptr<const void>(weak_from_this().lock()), {});
    // The lambda is instantiated once for each alternative, and `if constexpr` discards the
    // branches of the other types. That is why a branch may use members, such as `query`, that
    // only its own type has.
    return std::visit(
        [&](const auto &value) -> QList<Automation::Result> {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Automation::OpenSearch>) {
                stack->select(QStringList{AutomationSidebarItem::searchAll}, false, fromAutomator);
                // Without a query the search item is only selected and no filter is applied. With
                // one, the selection comes first and the filter second.
                if (value.query) {
                    stack->applySearchFilter(CompoundFilter(FilterOperator::and_, {parsedAsFilter(*value.query)}),
                                             fromAutomator);
                }
                return {};
            } else if constexpr (std::is_same_v<T, Automation::OpenOverview>) {
                return {Automation::Result::overview(openOverview(stack, value.smartOverview))};
            } else if constexpr (std::is_same_v<T, Automation::OpenDocument>) {
                return {Automation::Result::project(openProject(stack, value.document))};
            } else if constexpr (std::is_same_v<T, Automation::OpenSection>) {
                const std::shared_ptr<LibraryManager> library = stack->libraryManager();
                const std::shared_ptr<UIDatabase> database = library ? library->uiDatabase() : nullptr;
                // A missing library, a missing database and a missing note all end as none, so the
                // caller sees the same `targetNotFound` for each of them.
                const std::optional<Section> note = database ? noteFor(*database, value.section) : std::nullopt;
                if (!note)
                    throw AutomatorError(AutomatorError::Case::targetNotFound, QStringLiteral("Target note was not found"));
                // The source of this change is the stack, not the automator as in `fromAutomator`,
                // so a listener that compares sources tells the two apart.
                showNote(*stack, *note, ChangeContext(std::shared_ptr<const void>(stack), {}));
                return {Automation::Result::note(note->identifier()), Automation::Result::noteTitle(note->title())};
            } else if constexpr (std::is_same_v<T, Automation::CreateCategory>) {
                return {Automation::Result::category(createCategory(stack, value.category).identifier())};
            } else if constexpr (std::is_same_v<T, Automation::CreateDocument>) {
                return {Automation::Result::project(createProject(stack, value.document, value.content, value.select).identifier())};
            } else if constexpr (std::is_same_v<T, Automation::AppendToSection>) {
                // `eventCalendar()` returns a temporary shared pointer that lives until the end of
                // this full expression. The raw pointer is therefore valid during the call but
                // must not be kept beyond it. The same holds for the two branches below.
                const Section note = appendToNote(stack, value.section, value.content, value.select, eventCalendar().get());
                return {Automation::Result::note(note.identifier()), Automation::Result::noteTitle(note.title())};
            } else if constexpr (std::is_same_v<T, Automation::ReplaceSection>) {
                const Section note = replaceNote(stack, value.section, value.content, value.select, eventCalendar().get());
                return {Automation::Result::note(note.identifier()), Automation::Result::noteTitle(note.title())};
            } else if constexpr (std::is_same_v<T, Automation::CreateSection>) {
                const Section note = createNote(stack, value.document, value.content, value.templateTarget, value.select,
                                                eventCalendar().get());
                // Only the identifier is reported here, while appending and replacing report the
                // title as well.
                return {Automation::Result::note(note.identifier())};
            } else if constexpr (std::is_same_v<T, Automation::OpenOnTheOndrixOverview>) {
                stack->select(QStringList{AutomationSidebarItem::onTheOndrix}, false, fromAutomator);
                return {};
            } else {
                // Makes a kind added to the variant without its own branch a compile error,
                // instead of letting it open the today overview.
                static_assert(std::is_same_v<T, Automation::OpenTodayOverview>);
                stack->select(QStringList{AutomationSidebarItem::today}, false, fromAutomator);
                return {};
            }
        },
        with.value());
}

} // namespace ondrix

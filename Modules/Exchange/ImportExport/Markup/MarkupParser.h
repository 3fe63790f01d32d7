#pragma once
#include "OndrixExchangeExport.h"
#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>
#include "ImportExport/Markup/MarkupElement.h"

namespace ondrix {

namespace markupparser {
/// Logs that a parse ended with elements still open.
ONDRIX_EXCHANGE_EXPORT void logUnbalancedTags();
} // namespace markupparser

/// Turns the events of an adaptor into a stack of typed elements. Each start
/// tag creates the element class registered for its name (a dictionary
/// element when none is), each end tag closes the innermost element and
/// hands its value to the element below. The results of a parse are what the
/// elements write into `state()`.
template <typename State>
class ONDRIX_EXCHANGE_EXPORT MarkupParser : public ParserAdaptorClient {
public:
    using Element = MarkupElement<State>;
    using ElementPointer = std::shared_ptr<Element>;
    using ElementFactory =
        std::function<ElementPointer(const QString &kind, const MarkupAttributes &attributes, MarkupParser &parser)>;

    MarkupParser() = default;
    ~MarkupParser() override = default;
    MarkupParser(const MarkupParser &) = delete;
    MarkupParser &operator=(const MarkupParser &) = delete;

    [[nodiscard]] State &state() { return m_state; }
    [[nodiscard]] const State &state() const { return m_state; }
    /// The open elements, innermost last.
    [[nodiscard]] const std::vector<ElementPointer> &context() const { return m_context; }

    /// Makes `ElementClass` the class of each name; a later registration of
    /// a name replaces an earlier one. Names are compared exactly.
    template <typename ElementClass>
    void registerElement(const QStringList &forNames) {
        for (const QString &name : forNames)
            m_elementTypes.insert(name, [](const QString &kind, const MarkupAttributes &attributes,
                                           MarkupParser &parser) -> ElementPointer {
                return std::make_shared<ElementClass>(kind, attributes, parser);
            });
    }

    void start(const QString &elementName, const MarkupAttributes &attributes) override {
        const auto factory = m_elementTypes.constFind(elementName);
        if (factory != m_elementTypes.constEnd())
            m_context.push_back((*factory)(elementName, attributes, *this));
        else
            m_context.push_back(std::make_shared<DictionaryElement<State>>(elementName, attributes, *this));
    }
    void add(const QByteArray &data) override {
        if (!m_context.empty())
            m_context.back()->add(data, *this);
    }
    void add(const QString &text) override {
        if (!m_context.empty())
            m_context.back()->add(text, *this);
    }
    /// Closes the innermost element whatever its name; its value reaches the
    /// parent under the name given here.
    void end(const QString &elementName) override {
        if (m_context.empty())
            return;
        const ElementPointer element = std::move(m_context.back());
        m_context.pop_back();
        if (m_context.empty())
            return;
        if (const std::optional<QVariant> value = element->valueForParser(*this))
            m_context.back()->add(*value, elementName, *this);
    }

    /// Reads a whole document with a fresh element stack under a root element
    /// that drops whatever reaches it. Elements left open are logged once and
    /// stay on the stack; the state keeps what was read.
    void parse(const QByteArray &data, ParserAdaptorType adaptorType) {
        const std::unique_ptr<ParserAdaptor> adaptor = adaptorType(*this);
        m_context.clear();
        m_context.push_back(std::make_shared<Element>(QStringLiteral("root"), MarkupAttributes(), *this));
        adaptor->parse(data);
        if (m_context.size() != 1)
            markupparser::logUnbalancedTags();
    }

private:
    std::vector<ElementPointer> m_context;
    QHash<QString, ElementFactory> m_elementTypes;
    State m_state;
};

} // namespace ondrix

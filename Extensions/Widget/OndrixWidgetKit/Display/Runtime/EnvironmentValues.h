#pragma once
#include "OndrixWidgetKitExport.h"
#include <any>
#include <map>
#include <typeindex>
#include "OndrixWidgetKit/Display/Runtime/ViewStyle.h"
#include "OndrixWidgetKit/Model/WidgetFamily.h"

namespace ondrix::widgetui {

/// What the host tells every view it renders: the family and appearance,
/// and values a widget defines itself through keys. A key is a type with a
/// `Value` type and a static `defaultValue()`; a key never set reads its default.
class ONDRIX_WIDGET_KIT_EXPORT EnvironmentValues {
public:
    WidgetFamily family = WidgetFamily::systemSmall;
    Appearance appearance = Appearance::light;

    template <typename Key>
    [[nodiscard]] typename Key::Value value() const {
        const auto found = m_values.find(std::type_index(typeid(Key)));
        if (found == m_values.end())
            return Key::defaultValue();
        return std::any_cast<typename Key::Value>(found->second);
    }

    template <typename Key>
    void setValue(const typename Key::Value &value) {
        m_values[std::type_index(typeid(Key))] = value;
    }

private:
    std::map<std::type_index, std::any> m_values;
};

} // namespace ondrix::widgetui

/*
 * Builds errors and renders their description as UTF-8.
 */
#include "Platform/Core/Error.h"

namespace platform {

Error::Error(QString domain, int code, QString description)
    : m_domain(std::move(domain)), m_code(code), m_description(std::move(description)) {}

Error::~Error() = default;

const char *Error::what() const noexcept {
    try {
        m_what = description().toStdString();
    } catch (...) {
        // The conversion may throw, but what() is noexcept, so a literal is returned.
        return "platform::Error";
    }
    return m_what.c_str();
}

} // namespace platform

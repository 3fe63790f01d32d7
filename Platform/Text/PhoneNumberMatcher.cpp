#include "Platform/Text/PhoneNumberMatcher.h"

#include "Platform/Core/OptionalModule.h"

namespace platform {

namespace {

/// Never destroyed: a worker thread may still match while the process ends.
OptionalModuleInstallation<PhoneNumberMatcher> &installedPhoneNumberMatcher() {
    static auto *installation =
        new OptionalModuleInstallation<PhoneNumberMatcher>("OndrixPhoneNumbers", "ondrixMakePhoneNumberMatcher");
    return *installation;
}

} // namespace

PhoneNumberMatcher::~PhoneNumberMatcher() = default;

std::shared_ptr<const PhoneNumberMatcher> PhoneNumberMatcher::installed() {
    return installedPhoneNumberMatcher().installed();
}

std::shared_ptr<const PhoneNumberMatcher> PhoneNumberMatcher::install(std::shared_ptr<const PhoneNumberMatcher> matcher) {
    return installedPhoneNumberMatcher().install(std::move(matcher));
}

} // namespace platform

/*
 * Serves a callback-style alert request by running the modal one and handing its result to the
 * handler, all before present() returns.
 */
#include "Core/AlertPresenter.h"

namespace ondrix {

AlertPresenter::~AlertPresenter() = default;

void AlertPresenter::present(const AlertRequest &alert, std::function<void(int chosenButton)> completionHandler) {
    completionHandler(runModal(alert));
}

} // namespace ondrix

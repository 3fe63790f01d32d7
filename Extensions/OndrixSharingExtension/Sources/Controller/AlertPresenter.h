#pragma once
// The share controller's alerts go through the framework's presenter.
#include "Core/AlertPresenter.h"

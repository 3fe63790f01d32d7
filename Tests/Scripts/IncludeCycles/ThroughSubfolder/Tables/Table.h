#pragma once
#include "Tables/Views/TableView.h"

#pragma once
#include "Tables/Table.h"

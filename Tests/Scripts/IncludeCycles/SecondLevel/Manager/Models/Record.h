#pragma once
#include "Manager/Components/Schema.h"

#pragma once
#include "Filter/Filter.h"

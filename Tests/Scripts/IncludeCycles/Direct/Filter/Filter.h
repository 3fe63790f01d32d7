#pragma once
#include "Models/Record.h"

#pragma once
#include "Manager/Components/Store/Store.h"
#include "Manager/Models/Record.h"

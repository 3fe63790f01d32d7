#pragma once
#include "Manager/Models/Record.h"

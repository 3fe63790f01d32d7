#pragma once
#include "Record.h"
struct Sound {};

#pragma once
#include "Record.h"
#include "Inner/Sound.h"
struct Manager {};

#pragma once
// The format families are declared beside the library manager, whose mirror
// service records them too.
#include "LibraryManager/IOComponentType.h"

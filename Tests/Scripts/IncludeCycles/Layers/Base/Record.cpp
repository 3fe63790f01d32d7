#include "Record.h"
#include "Manager.h"

#pragma once
#include "TextTransformation/Attributes.h"
#include "Tables/Table.h"

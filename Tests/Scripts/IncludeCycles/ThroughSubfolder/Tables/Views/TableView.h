#pragma once
#include "Tables/Table.h"
#include "TextTransformation/Editing/Editor.h"

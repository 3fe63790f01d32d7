#pragma once
#include "TextTransformation/Kinds/Bold.h"
#include "Tables/Views/TableView.h"

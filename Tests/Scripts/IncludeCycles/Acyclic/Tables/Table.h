#pragma once
#include "Tables/Views/TableView.h"
#include "TextTransformation/Attributes.h"

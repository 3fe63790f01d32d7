#pragma once
#include "TextTransformation/Attributes.h"

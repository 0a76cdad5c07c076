// A header of a lower layer that reaches up into the editing model: the include check refuses it.
#pragma once

#include "editor/model/ybEditModel.h"
#include "editor/store/ybRange.h"

#pragma once
// Errors the switch model raises with nothing to insert: the code's own text from the message tables.
#include "link/errors/ErrorCode.h"
#include "link/errors/InternalException.h"

InternalException modelError(ErrorCode code);

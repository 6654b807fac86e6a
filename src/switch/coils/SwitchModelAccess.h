#pragma once
// The parts of the switch model that the coil transfer, the relay controller and the parallel I/O
// ports use, reached from the session core of the switch driver object.
#include <cstddef>
#include <deque>

#include "switch/coils/CoilContext.h"

class ImpZeltoInherent;

CoilContext coilContextOf(ImpZeltoInherent* core);
VerifyOutputSelector& verifyOutputOf(ImpZeltoInherent* core);

#pragma once

#include <vector>

#include "platform/Object.h"

// Every class that can stand in a label file, registered once at start-up by
// its class name, so that reading creates each stored object from that name.
const std::vector<const CRuntimeClass*>& SerialClasses();
void RegisterSerialClasses();

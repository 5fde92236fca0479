// The machine layer in one include.
#pragma once
#include "platform/machine/memory.h"
#include "platform/machine/pc.h"
#include "platform/machine/ports.h"
#include "platform/machine/resident.h"
#include "platform/machine/tick.h"

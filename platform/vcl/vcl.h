// The window layer in one include.
#pragma once
#include "canvas.h"
#include "controls.h"
#include "dialogs.h"
#include "forms.h"
#include "grids.h"
#include "keys.h"
#include "printer.h"
#include "qtcanvas.h"

// The run-time layer in one include.
#pragma once
#include "codepage.h"
#include "audit.h"
#include "files.h"
#include "lock.h"
#include "numtext.h"
#include "paths.h"
#include "shortstring.h"

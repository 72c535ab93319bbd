#pragma once
#include "shell/shell_state.h"
#include "support/QtPrinters.h"
#include "support/ScratchIni.h"
#include "support/TempDir.h"

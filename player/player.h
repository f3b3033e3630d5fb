// The player: everything between a drawing file and the frames a front end shows, free of any
// window. It reads the file, applies the target screen's orientation, the pen widths and the
// frame rule, runs one whole decode into a frame table, and converts frames into screen colours.
// The desktop viewer and the command-line tool both drive decodes through it, so both show the
// same frames.
#pragma once

#include "decode.h"
#include "frames.h"

// Authoring: drawings as text. The text form (.kvt) is read into items and printed back; compiling
// turns a text into the bytes of a drawing file through the stream encoder, and decompiling turns
// drawing bytes into a text that compiles back to them. Faults in a text are TextErrors carrying
// the line and column; the records also have a JSON description keyed by their field names. Every
// call takes and returns bytes and text, so a front end never reads or writes the form itself.
#pragma once

#include "drawing_json.h"
#include "drawing_text.h"
#include "stream_writer.h"
#include "text_form.h"

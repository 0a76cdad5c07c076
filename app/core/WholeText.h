// A command's new text for the whole of the editor's text, put in as one undoable change of the lines that
// differ: the lines the two texts share at their start and at their end stay where they are, so that the
// undo record and the store take only what changed.
#pragma once

#include "editor/model/ybEditModel.h"

#include <string>

// Makes the editor's text Text, its lines split as an insertion splits them (a last CR LF of Text is the
// line break the editor keeps after its last line). The lines between the common first and last lines go
// in as one change, nothing when no line differs; the selection mode stays, the caret keeps its column and
// its line as far as the new text reaches, and the view its top line. True when the text changed. The lines
// that go in are cut out of Text in its own room.
bool ReplaceWholeText(TybEditModel& Editor, std::string Text);

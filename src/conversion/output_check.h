// Whether a task whose encoder reported success left what was asked of it: the file this run
// wrote, still at its path, readable and as long as the part of the input it converts.
#pragma once

#include "paths.h"

#include <wx/string.h>

class CProbeStop;
struct CFileInfo;

// The seconds a task's conversion should give: its clip length (a stop given) or the rest of the
// file after its start, neither beyond the end of the file. 0 when the file's duration is not
// known, for then nothing can be compared.
double ExpectedOutputSeconds(int clipLength, int startTime, const CFileInfo* info);

// Why the task is not Completed after all, or an empty text when it is:
// - the open file `claimed` must still be at `path`: not removed (its folder with it) nor put aside
//   for another program's file (when no file could be claimed, any file there will do);
// - a probe of it must read it as media: another program may have written over it;
// - its duration, when the report gives one, may fall short of `expectedSeconds` (when above 0) by
//   no more than a second or a tenth, whichever is more: an input cut short or changed while it
//   was read ends the conversion early without any error.
// A probe stopped through `stop` judges nothing on the file's content (an empty text).
wxString FinishedOutputProblem(const wxString& path, const CHeldFile& claimed, double expectedSeconds,
                               CProbeStop* stop);

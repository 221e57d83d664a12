// Whether a task whose encoder reported success left what was asked of it: the file this run
// wrote, still at its path, readable and as long as the part of the input it converts.
#pragma once

#include "paths.h"

#include <wx/string.h>

class CProbeStop;
struct CFileInfo;

// The part of its input a task converts: the trim and the input's probed information.
struct CInputSpan {
    int clipLength = 0;
    int startTime = 0;
    const CFileInfo* info = nullptr;
};

// The streams an output holds, read from its probe report's "Video:" and "Audio:" lines.
struct CKeptStreams {
    bool video = false;
    bool audio = false;
};
CKeptStreams KeptStreamsOf(const wxString& report);

// The seconds a task's conversion should give: the length of the longest input stream the output
// keeps, from the start on for its clip length (a stop given) or to its end. Where the output
// keeps no stream, or a kept one's length is not known, the input file's duration stands in. 0
// when nothing is known, for then nothing can be compared.
double ExpectedOutputSeconds(const CInputSpan& input, CKeptStreams kept);

// Why the task is not Completed after all, or an empty text when it is:
// - the open file `claimed` must still be at `path`: not removed (its folder with it) nor put aside
//   for another program's file (when no file could be claimed, any file there will do);
// - a probe of it must read it as media: another program may have written over it;
// - its duration, when the report gives one, may fall short of the seconds expected of `input`
//   for the streams it holds (when above 0) by no more than a second or a tenth, whichever is
//   more: an input cut short or changed while it was read ends the conversion early without any
//   error. A stream the profile drops may outlast the ones it keeps (a sound-only output of a
//   clip whose picture runs on): it sets no length.
// A probe stopped through `stop` judges nothing on the file's content (an empty text).
wxString FinishedOutputProblem(const wxString& path, const CHeldFile& claimed, const CInputSpan& input,
                               CProbeStop* stop);

// The picture mode: rewriting the size option among the encoder's option arguments so the source
// picture fits the target size by stretching, cropping or padding.
#pragma once

#include <optional>
#include <vector>
#include <wx/string.h>

// Picture modes, as the "aspect" cell of a profile numbers them.
enum PictureMode {
    kPictureStretch = 1,
    kPictureCrop = 2,
    kPicturePadCentred = 3,
    kPicturePadRight = 4,
    kPicturePadLeft = 5,
    kPicturePadBottom = 6,
    kPicturePadTop = 7,
};

// What one size token becomes: the text that replaces it, and in crop mode the options that go
// before "-s" (each text begins with a blank, or is empty).
struct PictureRewrite {
    wxString sizeText;
    wxString cropText;
};

// The rewrite of the size token `sizeToken` for a source of size text `sourceSize` ("640x480",
// possibly followed by a bracketed aspect note) in picture mode `mode`; nothing when no rule
// applies (no source size, a source shape outside 0.01 to 100, a mode outside 1 to 7, or a
// target size whose width or height is not a positive number).
// Shapes are those shown: a note "[PAR p:q DAR m:n]" of pixels that are not square gives the
// source the display aspect m:n (crops still count stored columns), and `frameAspect` ("4:3",
// "16:9"; empty for square pixels) is the display aspect the target frame is shown at, which the
// "-aspect" option then carries.
std::optional<PictureRewrite> ComputePictureRewrite(const wxString& sourceSize, const wxString& sizeToken,
                                                    int mode, const wxString& frameAspect = {});

// Rewrites options held as separate arguments, the form the encoder is started with, for a task:
// the argument after the last "-s" in option position (never a value that reads "-s") is replaced
// by the arguments of the new size text, and in crop mode the crop options go before "-s".
// Returns `args` as given when no rule applies.
std::vector<wxString> ApplyPictureModeArgs(const wxString& sourceSize, const std::vector<wxString>& args,
                                           int aspectMode, const wxString& frameAspect = {});

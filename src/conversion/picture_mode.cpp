// The picture-mode rewrite of the size option.
#include "picture_mode.h"

#include "utils.h"

#include "trunc_to_int.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <exception>

namespace {

// n + 1 for positive odd numbers, else n. In 64 bits so INT_MAX cannot overflow.
long long Even(long long n) {
    return n % 2 == 1 ? n + 1 : n;
}
long long Half(long long n) {
    return n / 2;
}

// (p + 1, p - 1) for an odd p (first value top or left), else (p, p).
std::pair<long long, long long> Split(long long p) {
    return p % 2 == 1 ? std::make_pair(p + 1, p - 1) : std::make_pair(p, p);
}

// A leading floating-point number; nothing when the text does not start with one.
std::optional<double> LeadingDouble(const wxString& text) {
    std::wstring w = text.ToStdWstring();
    wchar_t* end = nullptr;
    double v = std::wcstod(w.c_str(), &end);
    if (end == w.c_str()) return std::nullopt;
    return v;
}

// A leading integer as _wtoi reads it (0 when there is none), held within 32 bits.
int LeadingInt(const wxString& text) {
    std::wstring w = text.ToStdWstring();
    long long v = std::wcstoll(w.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// An aspect n:d (display or pixel).
using Ratio = std::pair<int, int>;

// "n:d" with both numbers above 0 as a ratio; nothing otherwise.
std::optional<Ratio> ReadRatio(const wxString& text) {
    size_t colon = text.find(':');
    if (colon == wxString::npos) return std::nullopt;
    int n = LeadingInt(text.Left(colon));
    int d = LeadingInt(text.Mid(colon + 1));
    if (n <= 0 || d <= 0) return std::nullopt;
    return std::make_pair(n, d);
}

// The ratio that follows `key` ("PAR ", "DAR ") in a size text's aspect note.
std::optional<Ratio> NoteRatio(const wxString& note, const char* key) {
    size_t at = note.find(key);
    if (at == wxString::npos) return std::nullopt;
    return ReadRatio(note.Mid(at + std::strlen(key)));
}

// The width of a picture `height` lines high shown at display aspect `aspect`.
double WidthAtAspect(double height, Ratio aspect) {
    return height * aspect.first / aspect.second;
}

// A source's width as shown, in units of its lines. Square pixels, and a size text that says
// nothing of its pixels, keep the stored width itself, so their figures stay exactly as they
// were; other pixels take the display aspect of the note (or, without one, the pixel aspect).
double ShownWidth(const wxString& note, double width, double height) {
    std::optional<Ratio> par = NoteRatio(note, "PAR ");
    if (par && par->first == par->second) return width;
    if (std::optional<Ratio> dar = NoteRatio(note, "DAR ")) return WidthAtAspect(height, *dar);
    if (par) return width * par->first / par->second;
    return width;
}

// The target frame's width as shown, in units of its lines: the frame's own width when the
// profile names no display aspect for it (square pixels), else its height times that aspect
// ("4:3", "16:9").
double ShownFrameWidth(const wxString& frameAspect, int width, int height) {
    if (std::optional<Ratio> aspect = ReadRatio(frameAspect)) return WidthAtAspect(height, *aspect);
    return width;
}

// The size text of a picture `w`x`h` shown at `aspect`: "WxH -aspect A.AAA".
wxString SizeText(long long w, long long h, double aspect) {
    return wxString::Format("%lldx%lld -aspect %0.3f", w, h, aspect);
}

bool IsSizeSwitch(const wxString& token) {
    return token.CmpNoCase("-s") == 0;
}

// Switches of the encoder that take no value: every other switch takes the token after it.
bool TakesNoValue(const wxString& token) {
    return token == "-y" || token == "-vn" || token == "-an";
}

// The index of the size token: the token after the last "-s" in option position. A value is
// never a switch, even one that reads "-s" (a title, say); a word in option position that is no
// switch is the rest of a value with blanks and takes nothing after it. Nothing when there is no
// size token or it is empty.
std::optional<size_t> FindSizeToken(const std::vector<wxString>& tokens) {
    std::optional<size_t> found;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const wxString& token = tokens[i];
        if (!token.StartsWith("-") || TakesNoValue(token)) continue;
        if (IsSizeSwitch(token) && i + 1 < tokens.size()) found = i + 1;
        ++i; // the value
    }
    if (found && tokens[*found].empty()) return std::nullopt;
    return found;
}

} // namespace

std::optional<PictureRewrite> ComputePictureRewrite(const wxString& sourceSize, const wxString& sizeToken,
                                                    int mode, const wxString& frameAspect) {
    size_t x = sourceSize.find('x');
    if (x == wxString::npos || x == 0) return std::nullopt;
    wxString widthText = wxString(sourceSize.Left(x)).Trim(false);
    wxString heightText = sourceSize.Mid(x + 1);
    wxString note;
    size_t bracket = sourceSize.find('[');
    if (bracket != wxString::npos && bracket > 0) {
        heightText = bracket > x ? sourceSize.Mid(x + 1, bracket - x - 1) : wxString();
        note = sourceSize.Mid(bracket);
    }
    std::optional<double> storedW = LeadingDouble(widthText);
    std::optional<double> H = LeadingDouble(heightText);
    if (!storedW || !H) return std::nullopt;
    // Shapes are worked out on the picture as shown; crops cut stored columns.
    const double W = ShownWidth(note, *storedW, *H);

    size_t tx = sizeToken.find('x');
    int dW = LeadingInt(wxString(tx == wxString::npos ? wxString() : sizeToken.Left(tx)).Trim(false));
    int dH = LeadingInt(wxString(tx == wxString::npos ? sizeToken : sizeToken.Mid(tx + 1)).Trim(false));

    double a = W / *H;
    // NaN (a height of 0 over a width of 0) fails both comparisons and so is refused here too.
    if (!(a >= 0.01 && a <= 100)) return std::nullopt;
    if (mode < 1 || mode > 7) return std::nullopt;
    // A target without a usable width and height (a named size, "0x480") has no shape to fit.
    if (dW <= 0 || dH <= 0) return std::nullopt;
    // What one shown column is in stored columns, of the source and of the target frame (1 for
    // square pixels).
    const double storedPerShown = *storedW / W;
    const double frameW = ShownFrameWidth(frameAspect, dW, dH);
    const double framePerShown = dW / frameW;
    double b = frameW / dH;

    PictureRewrite out;
    const wxString plain = SizeText(dW, dH, b);
    if (mode == kPictureStretch || a == b) {
        out.sizeText = plain;
        return out;
    }
    const bool wider = a > b;

    if (mode == kPictureCrop) {
        out.sizeText = plain;
        if (wider) {
            auto [left, right] = Split(TruncToInt((W - b * *H) * 0.5 * storedPerShown));
            out.cropText = wxString::Format(" -cropleft %lld -cropright %lld", left, right);
        } else {
            auto [top, bottom] = Split(TruncToInt((*H - W / b) * 0.5));
            out.cropText = wxString::Format(" -croptop %lld -cropbottom %lld", top, bottom);
        }
        return out;
    }

    // Scaled to the target width (source wider) or height (source narrower).
    const long long h = Even(TruncToInt(frameW / W * *H));
    const long long w = Even(TruncToInt(dH / *H * W * framePerShown));
    if (wider) {
        out.sizeText = SizeText(dW, h, b);
        if (mode == kPicturePadBottom) {
            out.sizeText += wxString::Format(" -padbottom %lld ", Even(dH - h));
        } else if (mode == kPicturePadTop) {
            out.sizeText += wxString::Format(" -padtop %lld ", dH - h);
        } else {
            auto [top, bottom] = Split(Half(dH - h));
            out.sizeText += wxString::Format(" -padtop %lld -padbottom %lld", top, bottom);
        }
    } else {
        out.sizeText = SizeText(w, dH, b);
        if (mode == kPicturePadRight) {
            out.sizeText += wxString::Format(" -padright %lld", Even(dW - w));
        } else if (mode == kPicturePadLeft) {
            out.sizeText += wxString::Format(" -padleft %lld", Even(dW - w));
        } else {
            auto [left, right] = Split(Half(dW - w));
            out.sizeText += wxString::Format(" -padleft %lld -padright %lld", left, right);
        }
    }
    return out;
}

std::vector<wxString> ApplyPictureModeArgs(const wxString& sourceSize, const std::vector<wxString>& args,
                                           int aspectMode, const wxString& frameAspect) {
    try {
        std::optional<size_t> sizeIndex = FindSizeToken(args);
        if (!sizeIndex) return args;
        std::optional<PictureRewrite> rewrite =
            ComputePictureRewrite(sourceSize, args[*sizeIndex], aspectMode, frameAspect);
        if (!rewrite) return args;

        // The new texts are ours (numbers and option names), so splitting them at blanks is exact.
        std::vector<wxString> sizeArgs, cropArgs;
        SplitString(rewrite->sizeText, &sizeArgs, " ", false);
        SplitString(rewrite->cropText, &cropArgs, " ", false);
        auto dropEmpty = [](std::vector<wxString>& v) {
            std::erase_if(v, [](const wxString& s) { return s.empty(); });
        };
        dropEmpty(sizeArgs);
        dropEmpty(cropArgs);

        std::vector<wxString> result;
        result.reserve(args.size() + sizeArgs.size() + cropArgs.size());
        for (size_t i = 0; i < args.size(); ++i) {
            if (i + 1 == *sizeIndex) result.insert(result.end(), cropArgs.begin(), cropArgs.end());
            if (i == *sizeIndex)
                result.insert(result.end(), sizeArgs.begin(), sizeArgs.end());
            else
                result.push_back(args[i]);
        }
        return result;
    } catch (const std::exception&) {
        return args;
    }
}

// Test helpers.
#include "test_support.h"

#include "codepage.h"
#include "paths.h"
#include "process.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
// This lives at namespace scope because the handler passed to SetMessageBoxHandler captures
// nothing. Every access takes lock, and next counts the calls so far.
struct AnswererState {
    std::mutex lock;
    std::vector<int> answers;
    size_t next = 0;
    std::vector<wxString> texts;
    std::vector<unsigned> styles;
};
AnswererState g_answerer;
} // namespace

// mkdtemp replaces XXXXXX with a unique name and creates the folder. m_path ends with a slash, so
// a file name can be appended directly, as in dir.Path() + "p.ini".
TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "corvane-test-XXXXXX").string();
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    m_path = FromUtf8Lenient(templ) + "/";
}

// Errors go into ec, so removing the folder never throws from the destructor.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(ToUtf8(m_path), ec);
}

// Output is read until Read returns 0, then the exit code is taken. A watchdog terminates the
// child if this outlasts timeoutSeconds, which ends the read. Setting done under the lock and
// notifying lets the watchdog return at once when the child ends in time.
ProgramRun RunProgram(const std::vector<wxString>& argv, int timeoutSeconds) {
    ProgramRun result;
    CChildProcess child;
    wxString error;
    if (!child.Start(argv, ProcessPriority::Normal, &error)) {
        result.output = "start failed: " + error.ToStdString();
        return result;
    }
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(timeoutSeconds), [&] { return done; })) child.Terminate();
    });
    char buffer[4096];
    for (size_t n; (n = child.Read(buffer, sizeof buffer)) > 0;)
        result.output.append(buffer, n);
    result.exitCode = child.Wait();
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_one();
    watchdog.join();
    return result;
}

// The shell splits and expands line through set --, then prints each word followed by a NUL byte.
// For example, a 'b c' yields {"a", "b c"}. A non-zero shell exit gives nullopt.
std::optional<std::vector<wxString>> ShellWords(const wxString& line) {
    const ProgramRun run = RunProgram({"/bin/sh", "-c", "set -- " + line + "\nprintf '%s\\0' \"$@\""}, 120);
    if (run.exitCode != 0) return std::nullopt;
    std::vector<wxString> words;
    size_t start = 0;
    for (size_t end; (end = run.output.find('\0', start)) != std::string::npos; start = end + 1)
        words.push_back(wxString::FromUTF8(run.output.substr(start, end - start)));
    // Anything after the last word is the shell's complaint, not an argument.
    if (start != run.output.size()) return std::nullopt;
    return words;
}

void WriteBytes(const wxString& path, const std::string& bytes) {
    std::ofstream out(ToUtf8(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const wxString& path) {
    std::ifstream in(ToUtf8(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each unit is written low byte first, e.g. 0x0041 as 0x41 then 0x00.
std::string Utf16Le(const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

// Code points above 0xFFFF become a surrogate pair. For U+1F600, 0x1F600 - 0x10000 = 0xF600; its
// upper ten bits 0x3D give 0xD83D and its lower ten 0x200 give 0xDE00.
std::string Utf16Le(const wxString& text) {
    std::u16string units;
    for (wxUniChar c : text) {
        const wxUint32 value = c.GetValue();
        if (value < 0x10000) {
            units.push_back(static_cast<char16_t>(value));
        } else {
            units.push_back(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
        }
    }
    return Utf16Le(units);
}

// The first two bytes are taken as a byte order mark and skipped unchecked, and a shorter file
// reads as empty.
wxString ReadUtf16File(const wxString& path) {
    const std::string bytes = ReadBytes(path);
    if (bytes.size() < 2) return wxString();
    return wxString(bytes.data() + 2, wxMBConvUTF16LE(), bytes.size() - 2);
}

void WriteScript(const wxString& path, const std::string& body) {
    WriteBytes(path, "#!/bin/sh\n" + body);
    ::chmod(ToUtf8(path).c_str(), 0755);
}

StandInHold::StandInHold(const wxString& path) : m_path(path) {
    if (::mkfifo(ToUtf8(path).c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    // Read and write: opening does not wait for a reader, and no started program inherits it.
    m_fd = ::open(ToUtf8(path).c_str(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0) throw std::runtime_error("cannot open the hold");
}

StandInHold::~StandInHold() { Release(); }

std::string StandInHold::WaitCommand() const {
    std::string quoted = "'";
    for (char c : ToUtf8(m_path)) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return "exec cat " + quoted + "'\n";
}

// This returns at once when already released, so a second call, or the destructor after one, does
// nothing.
void StandInHold::Release() {
    if (m_fd < 0) return;
    // Gone first: a stand-in started from now on finds no pipe and ends at once, where it would
    // wait for a writer that never comes; those already reading see its end when it closes.
    ::unlink(ToUtf8(m_path).c_str());
    ::close(m_fd);
    m_fd = -1;
}

// folder and exeName are joined as they are, so folder needs its own trailing separator. The
// destructor sets the path back to empty.
ScopedAppFolder::ScopedAppFolder(const wxString& folder, const wxString& exeName) {
    SetExecutablePathForTesting(folder + exeName);
}

ScopedAppFolder::~ScopedAppFolder() { SetExecutablePathForTesting(wxString()); }

// Answers are handed out in order and the last one repeats, e.g. {IDYES, IDNO} gives IDYES, IDNO,
// IDNO. The state is global, so a second answerer's Reset also replaces the first one's answers
// and records.
ScopedMessageBoxAnswerer::ScopedMessageBoxAnswerer(std::vector<int> answers) {
    Reset(std::move(answers));
    m_previous = SetMessageBoxHandler([](const wxString& text, const wxString&, unsigned style) {
        std::lock_guard<std::mutex> lock(g_answerer.lock);
        g_answerer.texts.push_back(text);
        g_answerer.styles.push_back(style);
        size_t i = std::min(g_answerer.next++, g_answerer.answers.size() - 1);
        return g_answerer.answers[i];
    });
}

ScopedMessageBoxAnswerer::~ScopedMessageBoxAnswerer() { SetMessageBoxHandler(m_previous); }

void ScopedMessageBoxAnswerer::Reset(std::vector<int> answers) {
    std::lock_guard<std::mutex> lock(g_answerer.lock);
    // An empty list becomes {IDOK}, which keeps answers.size() - 1 in the handler from wrapping
    // round.
    g_answerer.answers = answers.empty() ? std::vector<int>{IDOK} : std::move(answers);
    g_answerer.next = 0;
    g_answerer.texts.clear();
    g_answerer.styles.clear();
}

std::vector<wxString> ScopedMessageBoxAnswerer::Texts() const {
    std::lock_guard<std::mutex> lock(g_answerer.lock);
    return g_answerer.texts;
}

std::vector<unsigned> ScopedMessageBoxAnswerer::Styles() const {
    std::lock_guard<std::mutex> lock(g_answerer.lock);
    return g_answerer.styles;
}

// stat follows links. The result keeps the permission, set-id and sticky bits, and is 0 when the
// path cannot be read.
unsigned FileMode(const wxString& path) {
    struct stat st {};
    return ::stat(path.utf8_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// lstat reports a link itself rather than its target, with the file type bits kept.
unsigned TypeAndMode(const wxString& path) {
    struct stat st {};
    return ::lstat(path.utf8_str(), &st) == 0 ? st.st_mode : 0u;
}

// Counts direct entries only; a folder that cannot be opened counts as 0.
int FilesIn(const wxString& folder) {
    std::error_code error;
    std::filesystem::directory_iterator it(std::filesystem::path(std::string(folder.utf8_str())), error);
    return error ? 0 : static_cast<int>(std::distance(it, std::filesystem::directory_iterator()));
}

bool IsSymbolicLink(const wxString& path) {
    struct stat st {};
    return ::lstat(path.utf8_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// umask returns the mask it replaces, which the destructor restores. The mask applies to the whole
// process while the scope lasts.
ScopedUmask::ScopedUmask(unsigned mask) : m_old(::umask(static_cast<mode_t>(mask))) {}

ScopedUmask::~ScopedUmask() { ::umask(static_cast<mode_t>(m_old)); }

std::optional<std::vector<wxString>> ReadCommandText(const wxString& text) {
    std::vector<wxString> args;
    size_t i = 0;
    const size_t n = text.length();
    auto hex = [&](size_t digits) -> std::optional<wxUint32> {
        // This fails when fewer than digits characters remain or they do not parse as hex, and i
        // moves past them only on success.
        if (i + digits > n) return std::nullopt;
        unsigned long value = 0;
        if (!text.Mid(i, digits).ToULong(&value, 16)) return std::nullopt;
        i += digits;
        return static_cast<wxUint32>(value);
    };
    while (i < n) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        wxString arg;
        if (text[i] != '"') {
            while (i < n && text[i] != ' ') arg += text[i++];
            args.push_back(arg);
            continue;
        }
        ++i;
        for (;;) {
            if (i >= n) return std::nullopt;
            const wxUniChar c = text[i++];
            if (c == '"') break;
            if (c != '\\') {
                arg += c;
                continue;
            }
            if (i >= n) return std::nullopt;
            const wxUniChar e = text[i++];
            std::optional<wxUint32> code;
            switch (e.GetValue()) {
            case '"': case '\\': arg += e; break;
            case 'n': arg += '\n'; break;
            case 'r': arg += '\r'; break;
            case 't': arg += '\t'; break;
            case 'x': code = hex(2); if (!code) return std::nullopt; arg += wxUniChar(*code); break;
            case 'u': code = hex(4); if (!code) return std::nullopt; arg += wxUniChar(*code); break;
            default: return std::nullopt;
            }
        }
        // A closing quote ends the word.
        if (i < n && text[i] != ' ') return std::nullopt;
        args.push_back(arg);
    }
    return args;
}

// Runs the encoder program for the tests and parses its report.
#include "encoder_harness.h"

#include "codepage.h"
#include "file_info.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

// The test's own environment, copied into the child's with LSAN_OPTIONS rewritten.
extern char** environ;

std::string EncoderPath() {
    // CORVANE_APP_DIR is joined to the name as it is, so it has to end with a path separator.
    return std::string(CORVANE_APP_DIR) + "zarvocore.exe";
}

std::string UnsanitizedEncoderPath() {
#ifdef CORVANE_UNSANITIZED_ENCODER
    return CORVANE_UNSANITIZED_ENCODER;
#else
    return EncoderPath();
#endif
}

bool EncoderRun::Succeeded() const {
    // Both parts are needed: a zero exit alone does not count, and the fault tests rely on the
    // statistics marker being absent whenever a run fails.
    return exitCode == 0 && output.find("global headers:") != std::string::npos;
}

// On any failure the returned pid stays -1 and every descriptor opened here has been closed again.
EncoderProcess StartEncoder(const std::vector<std::string>& args, const EncoderStart& how) {
    EncoderProcess process;
    int out[2], in[2];
    // O_CLOEXEC keeps the test's pipe ends out of the child; the dup2 copies made for standard
    // input, output and error do not carry the flag.
    if (pipe2(out, O_CLOEXEC) != 0) return process;
    if (pipe2(in, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return process;
    }
    // The pipe is shrunk to 4096 bytes and filled with newlines through a non-blocking write until
    // it refuses more. Blocking is then restored, so the encoder's first write waits until the
    // test reads. The newlines come first in what the test reads.
    if (how.heldConsole) {
        fcntl(out[0], F_SETPIPE_SZ, 4096);
        fcntl(out[1], F_SETFL, O_NONBLOCK);
        const std::string fill(4096, '\n');
        while (write(out[1], fill.data(), fill.size()) > 0) {
        }
        fcntl(out[1], F_SETFL, 0);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t mask, defaults;
    sigemptyset(&mask);
    // The mask is empty unless asked for, so the child does not inherit signals blocked in the
    // test.
    if (how.blockBrokenPipe) sigaddset(&mask, SIGPIPE);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE); // a test program may ignore it; the encoder must not inherit that
    posix_spawnattr_setsigmask(&attributes, &mask);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string program = how.program.empty() ? EncoderPath() : how.program;
    std::vector<std::string> words;
    if (how.underShell) {
        // The shell passes the arguments on as they are; it stays the encoder's parent.
        words = {"/bin/sh", "-c", "\"$0\" \"$@\" & wait", program};
    } else if (how.addressSpaceMiB > 0) {
        // The shell limits itself and becomes the encoder.
        words = {"/bin/sh", "-c", "ulimit -v " + std::to_string(how.addressSpaceMiB * 1024) + " && exec \"$0\" \"$@\"",
                 program};
    } else {
        words = {program};
    }
    words.insert(words.end(), args.begin(), args.end());
    // argv points into the strings of words, which must stay alive until posix_spawn has run.
    std::vector<char*> argv;
    for (std::string& a : words)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // libx265 keeps one allocation for the life of the process; the child gets its own suppressions.
    std::vector<std::string> env;
    std::string lsan = "LSAN_OPTIONS=";
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "LSAN_OPTIONS=", 13) == 0)
            lsan = *e;
        else
            env.emplace_back(*e);
    }
    // An existing value gets the suppressions after a colon, for example
    // "LSAN_OPTIONS=verbosity=1:suppressions=..."; without one, "LSAN_OPTIONS=" ends in '=' and
    // gets no colon.
    lsan += std::string(lsan.back() == '=' ? "" : ":") + "suppressions=" + CORVANE_SOURCE_DIR +
            "tests/encoder/encoder_lsan.supp";
    env.push_back(lsan);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawn does not search PATH, so program must be a full path, as /bin/sh is.
    int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent must drop the child's ends; an open write end here would keep read from ever
    // seeing end of file.
    close(out[1]);
    close(in[0]);
    if (rc != 0) {
        close(out[0]);
        close(in[1]);
        return process;
    }
    process.pid = pid;
    process.output = out[0];
    process.input = in[1];
    return process;
}

EncoderRun RunEncoder(const std::vector<std::string>& args, int timeoutSeconds, const EncoderStart& how) {
    EncoderRun run;
    const EncoderProcess process = StartEncoder(args, how);
    // A failed start leaves exitCode -1, timedOut false and an empty output.
    if (process.pid < 0) return run;
    const pid_t pid = process.pid;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    char buf[4096];
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd p{process.output, POLLIN, 0};
        // Waits at most one second at a time so the deadline is checked again; an interrupted poll
        // also just loops.
        int n = poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 1000)));
        if (n <= 0) continue;
        ssize_t got = read(process.output, buf, sizeof buf);
        // End of file comes only once every process holding the write end has closed it; a read
        // error also ends the loop.
        if (got <= 0) break;
        run.output.append(buf, static_cast<size_t>(got));
    }
    close(process.output);
    int status = 0;
    waitpid(pid, &status, 0);
    // Standard input is closed only after the child is reaped, so it never sees end of input
    // during the run.
    close(process.input);
    // -1 after a timeout or a death by signal.
    run.exitCode = (!run.timedOut && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string GetInfoValue(const std::string& text, const std::string& key) {
    return ToUtf8(::GetInfoValue(FromUtf8Lenient(text), FromUtf8Lenient(key)));
}

ProbeInfo ParseProbeReport(const std::string& text) {
    CFileInfo file;
    ProbeInfo info;
    info.ok = ParseFileInfo(wxString(), FromUtf8Lenient(text), &file);
    info.bitrate = ToUtf8(file.m_szBitrate);
    info.videoCodec = ToUtf8(file.m_szVideoCodec);
    info.videoBitrate = ToUtf8(file.m_szVideoBitrate);
    info.videoSize = ToUtf8(file.m_szVideoSize);
    info.frameRate = ToUtf8(file.m_szFrameRate);
    info.audioCodec = ToUtf8(file.m_szAudioCodec);
    info.sampleRate = ToUtf8(file.m_szSampleRate);
    info.channels = ToUtf8(file.m_szChannels);
    info.audioBitrate = ToUtf8(file.m_szAudioBitrate);
    info.duration = ToUtf8(file.m_szDuration);
    // For example, 1 h 2 min 3.5 s gives (60 + 2) * 60 + 3.5 = 3723.5.
    info.durationSec = (file.m_nHours * 60 + file.m_nMinutes) * 60 + file.m_fSeconds;
    return info;
}

TempDir::TempDir() {
    std::string base = std::filesystem::temp_directory_path().string() + "/corvane-enc-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy; on
    // failure m_path stays empty and the destructor does nothing.
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) m_path = buf.data();
}

TempDir::~TempDir() {
    if (m_path.empty()) return;
    // The error_code overloads keep the destructor from throwing.
    std::error_code ec;
    // A test may have taken write access away from a folder; give it back before removing.
    for (auto& entry : std::filesystem::recursive_directory_iterator(m_path, ec))
        if (entry.is_directory(ec))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

bool FileExists(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a dangling link counts as absent.
    return stat(path.c_str(), &st) == 0;
}

std::string ReadFile(const std::string& path) {
    // A missing or unreadable file reads as an empty string.
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& content) {
    // An existing file is truncated first; failures are not reported.
    std::ofstream f(path, std::ios::binary);
    f << content;
}

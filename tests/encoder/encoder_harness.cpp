// Runs the encoder program for the tests and parses its report.
#include "encoder_harness.h"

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

extern char** environ;

std::string EncoderPath() {
    return std::string(CORVANE_APP_DIR) + "zarvocore.exe";
}

bool EncoderRun::Succeeded() const {
    return exitCode == 0 && output.find("global headers:") != std::string::npos;
}

EncoderRun RunEncoder(const std::vector<std::string>& args, int timeoutSeconds) {
    EncoderRun run;
    int out[2], in[2];
    if (pipe2(out, O_CLOEXEC) != 0) return run;
    if (pipe2(in, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);

    std::string program = EncoderPath();
    std::vector<char*> argv;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy)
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
    lsan += std::string(lsan.back() == '=' ? "" : ":") + "suppressions=" + CORVANE_SOURCE_DIR +
            "tests/encoder/encoder_lsan.supp";
    env.push_back(lsan);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(in[0]);
    if (rc != 0) {
        close(out[0]);
        close(in[1]);
        return run;
    }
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
        pollfd p{out[0], POLLIN, 0};
        int n = poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 1000)));
        if (n <= 0) continue;
        ssize_t got = read(out[0], buf, sizeof buf);
        if (got <= 0) break;
        run.output.append(buf, static_cast<size_t>(got));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    close(in[1]);
    run.exitCode = (!run.timedOut && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string GetInfoValue(const std::string& text, const std::string& key) {
    size_t pos = text.find(key);
    if (pos == std::string::npos) return {};
    size_t start = pos + key.size() + 1;
    if (start > text.size()) return {};
    // The converter looks no further than 100 characters for the end of the value.
    std::string window = text.substr(start, 100);
    size_t cr = window.find('\r');
    return cr == std::string::npos ? std::string() : window.substr(0, cr);
}

namespace {

std::vector<std::string> SplitKeepEmpty(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        std::string piece =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        while (!piece.empty() && std::isspace(static_cast<unsigned char>(piece.back())))
            piece.pop_back();
        pieces.push_back(piece);
        if (comma == std::string::npos) return pieces;
        start = comma + 1;
    }
}

std::string TrimLeft(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    return s.substr(i);
}

} // namespace

ProbeInfo ParseProbeReport(const std::string& text) {
    ProbeInfo info;
    info.bitrate = GetInfoValue(text, "bitrate:");
    std::string v = GetInfoValue(text, "Video:");
    if (v.empty()) return info;
    std::vector<std::string> vp = SplitKeepEmpty(v);
    if (vp.size() <= 2) return info;
    info.videoCodec = vp[0];
    for (const std::string& p : vp) {
        if (p.find('x') != std::string::npos) info.videoSize = TrimLeft(p);
        if (p.find("kb/s") != std::string::npos) info.videoBitrate = TrimLeft(p);
        if (p.find("tb") != std::string::npos) info.frameRate = TrimLeft(p);
    }
    std::vector<std::string> ap = SplitKeepEmpty(GetInfoValue(text, "Audio:"));
    if (ap.size() <= 2) return info;
    info.audioCodec = TrimLeft(ap[0]);
    info.sampleRate = ap[1];
    info.channels = ap[2];
    if (ap.size() > 3) info.audioBitrate = ap[3];
    std::string d = GetInfoValue(text, "Duration:");
    int hours = d.size() >= 2 ? std::atoi(d.substr(0, 2).c_str()) : 0;
    int minutes = d.size() >= 5 ? std::atoi(d.substr(3, 2).c_str()) : 0;
    float seconds = d.size() >= 7 ? std::strtof(d.substr(6, 4).c_str(), nullptr) : 0;
    info.durationSec = (hours * 60 + minutes) * 60 + seconds;
    size_t comma = d.find(',');
    info.duration = comma == std::string::npos ? std::string() : d.substr(0, comma);
    info.ok = true;
    return info;
}

TempDir::TempDir() {
    std::string base = std::filesystem::temp_directory_path().string() + "/corvane-enc-XXXXXX";
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) m_path = buf.data();
}

TempDir::~TempDir() {
    if (m_path.empty()) return;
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
    return stat(path.c_str(), &st) == 0;
}

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream f(path, std::ios::binary);
    f << content;
}

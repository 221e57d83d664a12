// Running the real encoder program from tests, and reading its report the way the converter does.
#pragma once

#include <string>
#include <vector>

// The encoder in the application folder.
std::string EncoderPath();

struct EncoderRun {
    int exitCode = -1; // -1 when it was killed or did not start
    bool timedOut = false;
    std::string output;     // standard output and error, as one stream
    bool Succeeded() const; // exit 0 and the closing statistics line
};


// An encoder started without waiting: the test reads its output and ends it as it likes.
struct EncoderProcess {
    int pid = -1;    // the encoder, or the shell it runs under
    int output = -1; // read end of its standard output and error
    int input = -1;  // write end of its standard input, never written
};
struct EncoderStart {
    bool blockBrokenPipe = false; // starts it with SIGPIPE blocked, so a broken pipe is a write error
    bool underShell = false;      // its parent is a shell ("sh -c"), which is pid, and not the test
    // Its console pipe is made as small as a pipe gets and filled before it starts, so that it
    // waits in its first write until the test reads (see CStartedEncoder in the early-end tests).
    bool heldConsole = false;
    std::string program;          // another build of the encoder in place of EncoderPath()
    long long addressSpaceMiB = 0; // the process's address space is limited to this (ulimit -v); 0: no limit
};
EncoderProcess StartEncoder(const std::vector<std::string>& args, const EncoderStart& how = {});

// Starts the encoder with an argument vector (no shell, unless `how` asks for one), its standard
// input a pipe that is never written, and collects its output; kills it after timeoutSeconds.
EncoderRun RunEncoder(const std::vector<std::string>& args, int timeoutSeconds = 180, const EncoderStart& how = {});

// The encoder built without the sanitizers when the tests are built with them (their shadow
// memory does not fit under an address-space limit), else the encoder itself.
std::string UnsanitizedEncoderPath();

// A report parsed by the converter's own parser (ParseFileInfo), in plain strings.
struct ProbeInfo {
    bool ok = false; // video and audio descriptions found and the duration read
    std::string bitrate, videoCodec, videoBitrate, videoSize, frameRate;
    std::string audioCodec, sampleRate, channels, audioBitrate;
    std::string duration;
    double durationSec = 0;
};
std::string GetInfoValue(const std::string& text, const std::string& key);
ProbeInfo ParseProbeReport(const std::string& text);

// A folder of its own for one test, removed with everything in it at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
};

bool FileExists(const std::string& path);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

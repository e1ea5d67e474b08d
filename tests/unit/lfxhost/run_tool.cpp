#include "run_tool.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace tooltest {
namespace {

// Runs `command` with the bytes of `path` written to its standard input through a pipe, as a
// program in a shell pipeline gets them (the shell's own file copiers may translate text).
// Runs a command line given as UTF-8; under Windows through the wide call, so that names outside
// the ANSI code page reach the program whole.
int RunCommand(const std::string& command) {
#ifdef _WIN32
    const int length = MultiByteToWideChar(CP_UTF8, 0, command.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, command.c_str(), -1, wide.data(), length);
    return _wsystem(wide.c_str());
#else
    return std::system(command.c_str());
#endif
}

int RunWithPipe(const std::string& command, const std::string& path) {
#ifdef _WIN32
    std::FILE* pipe = _popen(command.c_str(), "wb");
#else
    std::FILE* pipe = popen(command.c_str(), "w");
#endif
    if (pipe == nullptr) return -1;
    std::ifstream file(path, std::ios::binary);
    std::vector<char> block(65536);
    while (file.read(block.data(), static_cast<std::streamsize>(block.size())) || file.gcount() > 0) {
        if (std::fwrite(block.data(), 1, static_cast<std::size_t>(file.gcount()), pipe) !=
            static_cast<std::size_t>(file.gcount())) {
            break;
        }
    }
#ifdef _WIN32
    return _pclose(pipe);
#else
    return pclose(pipe);
#endif
}

}  // namespace

std::string WindowsPath(std::string path) {
#ifdef _WIN32
    // The build names its files by their Unix paths; under Wine the root is drive Z:.
    if (!path.empty() && path[0] == '/') {
        std::replace(path.begin(), path.end(), '/', '\\');
        path = "Z:" + path;
    }
#endif
    return path;
}

std::string Quoted(const std::string& text) {
    std::string quoted(1, '"');
    quoted += text;
    quoted += '"';
    return quoted;
}

std::string ProgramPath() { return WindowsPath(LFXHOST_PATH); }

std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream stream;
    stream << file.rdbuf();
    std::string text = stream.str();
    // Standard output and error are text streams: on Windows their lines end in CR LF.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
}

ToolResult RunTool(const TempFolder& scratch, const std::vector<std::string>& args, const std::string& pipeFrom) {
    const std::string out = scratch.Path("stdout.txt");
    const std::string err = scratch.Path("stderr.txt");
    std::string command = Quoted(ProgramPath());
    for (const std::string& arg : args) command += ' ' + Quoted(arg);
    command += " >\"" + out + "\" 2>\"" + err + "\"";
#ifdef _WIN32
    // cmd.exe drops the first and last quote of a command line that starts with one.
    command = "\"" + command + "\"";
#endif
    ToolResult result;
    const int status = pipeFrom.empty() ? RunCommand(command) : RunWithPipe(command, pipeFrom);
#ifdef _WIN32
    result.status = status;
#else
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    result.out = ReadText(out);
    result.err = ReadText(err);
    return result;
}

}  // namespace tooltest

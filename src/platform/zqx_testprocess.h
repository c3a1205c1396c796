// Child processes for tests: programs run to completion (the logger probe) and background
// programs (the real proxy servers the proxy tests run against). Only tests call these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Starts program with args in the background: standard input from /dev/null, standard output
// and error appended to logFile (NULL: discarded). The child is sent SIGTERM should the test
// process die first. Returns its process id, or -1 when it could not be started.
int ZqxTestStartProcess(const char* program, const std::vector<std::string>& args,
                        const char* logFile);
// true while the process started by ZqxTestStartProcess is running.
bool ZqxTestProcessRunning(int pid);
// Stops that process: SIGTERM, up to waitMs for it to end, then SIGKILL; it is reaped either way.
void ZqxTestStopProcess(int pid, uint32_t waitMs);

// The full path of an installed program, looked up on PATH and in the system directories
// (/usr/sbin, /sbin); empty when it is not installed.
std::string ZqxTestFindProgram(const char* name);
// A new, empty directory under the temporary directory that every user may write to (services
// that drop their privileges keep files there); empty on failure.
std::string ZqxTestMakeTempDir(const char* prefix);
// Raises this process's limit of open files (and so its children's) to at least want, as far
// as the hard limit allows; the limit in force afterwards.
uint32_t ZqxTestRaiseOpenFileLimit(uint32_t want);
// true when the test runs with administrator rights.
bool ZqxTestIsAdministrator();

// Runs program with args in a child process whose module search path is only libraryDir (so
// ZqxLoadModule finds the modules there and nowhere else first), collects its standard output
// into *output and waits for it. Returns its exit status, or -1 when it could not run or did
// not exit normally.
int ZqxTestRunProgram(const char* program, const std::vector<std::string>& args,
                      const char* libraryDir, std::string* output);

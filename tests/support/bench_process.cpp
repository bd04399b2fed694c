/*
 * Runs a program as a child process and hands back its exit status and its two output texts. The
 * three standard streams are files in a scratch directory, not pipes, so parent and child cannot
 * block each other on a full pipe. The parent writes the input before the fork and reads the
 * outputs only after waitpid.
 */
#include "support/bench_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>

namespace {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

BenchRun RunBench(const std::vector<std::string>& arguments, const std::string& stdinText,
                  const std::string& directory, const ChildSetup& setup) {
  ScratchDirectory io;
  std::string inPath = io.Path("stdin");
  std::string outPath = io.Path("stdout");
  std::string errPath = io.Path("stderr");
  {
    std::ofstream in(inPath, std::ios::binary);
    in << stdinText;
  }

  // All strings are in place before their addresses go into argv, since growing storage later
  // would leave those pointers dangling.
  std::vector<std::string> storage{TXPROM_SIM_BINARY};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);

  BenchRun run;
  pid_t child = fork();
  if (child == 0) {
    int in = open(inPath.c_str(), O_RDONLY);
    int out = setup.stdoutFull ? open("/dev/full", O_WRONLY)
                               : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A failed setup step leaves through _exit, so the child never runs the test program's exit
    // handlers. Status 126 means the setup failed, 127 that execv did.
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
      _exit(126);
    }
    // The directory changes before execv, so a relative program path would be looked up from the
    // new directory.
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    if (setup.stdoutClosed) close(1);
    // An ignored signal and a resource limit both survive execv. The limit covers the redirected
    // output files as well as files the program writes itself.
    if (setup.fileSizeLimit >= 0) {
      // A write past the limit then fails with EFBIG instead of ending the child.
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit {
        static_cast<rlim_t>(setup.fileSizeLimit), static_cast<rlim_t>(setup.fileSizeLimit)
      };
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  EXPECT_GT(child, 0) << "fork failed";
  if (child <= 0) return run;
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  // A child ended by a signal leaves status at -1.
  if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  run.out = ReadText(outPath);
  run.err = ReadText(errPath);
  return run;
}

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "txprom-bench-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable, terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  char* made = mkdtemp(name.data());
  EXPECT_NE(made, nullptr) << "cannot make a scratch directory";
  if (made != nullptr) root = made;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // An empty root means the directory was never made. The error_code overload keeps a failed
  // removal from throwing out of the destructor.
  if (!root.empty()) std::filesystem::remove_all(root, ignored);
}

std::string ScratchDirectory::Path(const std::string& name) const { return (root / name).string(); }

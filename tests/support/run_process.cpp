#include "tests/support/run_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support/unprivileged.h"

namespace glyphwash::testing {

namespace {

std::vector<char*> Pointers(const std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (const std::string& text : texts) pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

std::string TakeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unlink(path.c_str());
  return content;
}

std::string TempPath() {
  std::string path = "/tmp/glyphwash-output-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) throw std::runtime_error(std::string("mkstemp: ") + std::strerror(errno));
  close(fd);
  return path;
}

// posix_spawn cannot change the user, so an unprivileged child is forked and
// set up by hand, as the file actions below would set it up.
pid_t ForkUnprivileged(char* const* args, char* const* env, const std::string& out_path,
                       const std::string& err_path, const std::string& folder) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(out_path.c_str(), O_WRONLY | O_TRUNC);
  const int err = open(err_path.c_str(), O_WRONLY | O_TRUNC);
  if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
      chdir(folder.c_str()) != 0) {
    _exit(127);
  }
  if (!BecomeUnprivileged()) _exit(kCannotBecomeUnprivileged);
  execve(args[0], args, env);
  _exit(127);
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment, const std::string& folder,
                         ProcessUser user) {
  const std::string out_path = TempPath();
  const std::string err_path = TempPath();
  std::vector<char*> args = Pointers(argv);
  std::vector<char*> env = Pointers(environment);
  pid_t pid = 0;
  if (user == ProcessUser::Unprivileged) {
    // The child must be able to write its output files.
    chmod(out_path.c_str(), 0666);
    chmod(err_path.c_str(), 0666);
    pid = ForkUnprivileged(args.data(), env.data(), out_path, err_path, folder);
    if (pid < 0) throw std::runtime_error("fork: " + std::string(strerror(errno)));
  } else {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("posix_spawn " + argv[0] + ": " + strerror(spawned));
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ProcessResult result;
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = TakeFile(out_path);
  result.err = TakeFile(err_path);
  return result;
}

std::vector<std::string> StartEnvironment() { return {"PATH=/usr/bin:/bin"}; }

namespace {

void InstallFile(const std::string& built, const std::string& path) {
  if (link(built.c_str(), path.c_str()) == 0) return;
  std::ifstream in(built, std::ios::binary);
  std::ofstream out(path, std::ios::binary);
  out << in.rdbuf();
  out.close();
  if (!in || !out || chmod(path.c_str(), 0755) != 0) {
    throw std::runtime_error("cannot copy " + built + " to " + path);
  }
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

}  // namespace

// The window's module goes beside the program, where the program loads it.
void InstallProgram(const std::string& built, const std::string& path) {
  InstallFile(built, path);
  const std::string module = FolderOf(built) + "window/glyphwash-window.so";
  if (access(module.c_str(), F_OK) != 0) return;
  const std::string folder = FolderOf(path) + "window";
  if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    throw std::runtime_error("cannot make " + folder);
  }
  InstallFile(module, folder + "/glyphwash-window.so");
}

}  // namespace glyphwash::testing

// The floor of the command line's Apply: a bare renameat2 loop, never
// replacing, over the renames `glyphwash list` printed for the folder (one
// "old<TAB>new" line each), with nothing recorded. With --back it renames
// them back. Timed as a whole process, like glyphwash itself.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char* argv[]) {
  const bool back = argc == 4 && std::strcmp(argv[1], "--back") == 0;
  if (argc != 3 && !back) {
    std::fprintf(stderr, "usage: %s [--back] FOLDER RENAMES\n", argv[0]);
    return 2;
  }
  const int folder = open(argv[argc - 2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    std::perror(argv[argc - 2]);
    return 1;
  }
  std::ifstream renames(argv[argc - 1]);
  std::string line;
  while (std::getline(renames, line)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos || line.find('\\') != std::string::npos) {
      std::fprintf(stderr, "not a plain rename line: %s\n", line.c_str());
      return 1;
    }
    std::string from = line.substr(0, tab);
    std::string to = line.substr(tab + 1);
    if (back) from.swap(to);
    if (syscall(SYS_renameat2, folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) != 0) {
      std::fprintf(stderr, "%s -> %s: %s\n", from.c_str(), to.c_str(), std::strerror(errno));
      return 1;
    }
  }
  return 0;
}

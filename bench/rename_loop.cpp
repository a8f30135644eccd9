// The floors of the command line's Apply and Rollback: a bare loop over the
// renames `glyphwash list` printed for the folder (one "old<TAB>new" line
// each), with nothing recorded. With --back it renames them back. Timed as a
// whole process, like glyphwash itself.
//
// With --list the loop also does what the program's listing does before it
// renames: reads the folder and sorts its names ignoring letter case, then
// renames those the lines name, in that order.
//
// With --tree ROOT the lines are what `glyphwash list -r ROOT` printed: a
// line "FOLDER:" before each folder's renames. The folders are done deepest
// first (back: shallowest first), each read and sorted as with --list.
//
// --steps chooses what each rename does:
//   noreplace  renameat2(RENAME_NOREPLACE), never replacing (the default)
//   safe       what a medium without RENAME_NOREPLACE allows and still never
//              replaces: link the new name, then unlink the old one; where the
//              medium refuses hard links (from the first refusal on), check
//              with lstat that the new name is free, then rename
//   plain      rename(), replacing whatever is there: the least a medium does

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

enum class Steps { NoReplace, Safe, Plain };

// 0 or the errno value. links_refused carries the medium's first refusal of
// a hard link on to the renames after it.
int SafeRename(int folder, const char* from, const char* to, bool& links_refused) {
  if (!links_refused) {
    if (linkat(folder, from, folder, to, 0) == 0) return unlinkat(folder, from, 0) == 0 ? 0 : errno;
    if (errno == EEXIST) return EEXIST;
    links_refused = true;
  }
  struct stat status {};
  if (fstatat(folder, to, &status, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return renameat(folder, from, folder, to) == 0 ? 0 : errno;
}

// The folder's names, sorted as the listing sorts them: ASCII letters
// lowered, then by byte.
std::vector<std::string> SortedNames(const char* folder) {
  std::vector<std::pair<std::string, std::string>> keyed;  // lowered, name
  if (DIR* dir = opendir(folder)) {
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      std::string lowered = entry->d_name;
      for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      keyed.emplace_back(std::move(lowered), entry->d_name);
    }
    closedir(dir);
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::string> names;
  names.reserve(keyed.size());
  for (auto& [key, name] : keyed) names.push_back(std::move(name));
  return names;
}

int Fail(const std::string& from, const std::string& to, int error) {
  std::fprintf(stderr, "%s -> %s: %s\n", from.c_str(), to.c_str(), std::strerror(error));
  return 1;
}

using Renames = std::vector<std::pair<std::string, std::string>>;  // from, to

// The renames of `renames` whose old names the folder holds, in its sorted order.
Renames InListedOrder(const char* folder, const Renames& renames) {
  std::unordered_map<std::string, std::string> to_of(renames.begin(), renames.end());
  Renames ordered;
  for (std::string& name : SortedNames(folder)) {
    if (const auto found = to_of.find(name); found != to_of.end()) {
      ordered.emplace_back(std::move(name), std::move(found->second));
    }
  }
  return ordered;
}

int RenameAll(int folder, const Renames& renames, Steps steps) {
  bool links_refused = false;
  for (const auto& [from, to] : renames) {
    const char* old_name = from.c_str();
    const char* new_name = to.c_str();
    switch (steps) {
      case Steps::NoReplace:
        if (syscall(SYS_renameat2, folder, old_name, folder, new_name, RENAME_NOREPLACE) != 0) {
          return Fail(from, to, errno);
        }
        break;
      case Steps::Plain:
        if (renameat(folder, old_name, folder, new_name) != 0) return Fail(from, to, errno);
        break;
      case Steps::Safe:
        if (const int error = SafeRename(folder, old_name, new_name, links_refused); error != 0) {
          return Fail(from, to, error);
        }
        break;
    }
  }
  return 0;
}

// The folders of a `list -r` output with their renames, deepest first (back:
// shallowest first, and each rename turned round).
int RenameTree(std::ifstream& listing, bool back, Steps steps) {
  std::vector<std::pair<std::string, Renames>> folders;
  std::string line;
  while (std::getline(listing, line)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos && line.ends_with(':')) {
      folders.emplace_back(line.substr(0, line.size() - 1), Renames{});
      continue;
    }
    if (tab == std::string::npos || folders.empty() || line.find('\\') != std::string::npos) {
      std::fprintf(stderr, "not a plain rename line: %s\n", line.c_str());
      return 1;
    }
    folders.back().second.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    if (back) folders.back().second.back().first.swap(folders.back().second.back().second);
  }
  const auto depth = [](const std::string& path) {
    return std::count(path.begin(), path.end(), '/');
  };
  std::stable_sort(folders.begin(), folders.end(), [&](const auto& a, const auto& b) {
    return back ? depth(a.first) < depth(b.first) : depth(a.first) > depth(b.first);
  });
  for (const auto& [path, renames] : folders) {
    const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
      std::perror(path.c_str());
      return 1;
    }
    const int failed = RenameAll(folder, InListedOrder(path.c_str(), renames), steps);
    close(folder);
    if (failed != 0) return failed;
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  bool back = false;
  bool list = false;
  bool tree = false;
  Steps steps = Steps::NoReplace;
  int next = 1;
  for (; next < argc && argv[next][0] == '-'; ++next) {
    const std::string option = argv[next];
    if (option == "--back") {
      back = true;
    } else if (option == "--list") {
      list = true;
    } else if (option == "--tree") {
      tree = true;
    } else if (option == "--steps" && next + 1 < argc) {
      const std::string name = argv[++next];
      if (name == "noreplace") {
        steps = Steps::NoReplace;
      } else if (name == "safe") {
        steps = Steps::Safe;
      } else if (name == "plain") {
        steps = Steps::Plain;
      } else {
        next = argc;  // usage
      }
    } else {
      next = argc;
    }
  }
  if (argc - next != 2) {
    std::fprintf(
        stderr,
        "usage: %s [--back] [--list | --tree] [--steps noreplace|safe|plain] FOLDER RENAMES\n",
        argv[0]);
    return 2;
  }
  const int folder = open(argv[next], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    std::perror(argv[next]);
    return 1;
  }
  std::ifstream renames(argv[next + 1]);
  if (tree) {
    close(folder);
    return RenameTree(renames, back, steps);
  }
  Renames pairs;
  std::string line;
  while (std::getline(renames, line)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos || line.find('\\') != std::string::npos) {
      std::fprintf(stderr, "not a plain rename line: %s\n", line.c_str());
      return 1;
    }
    pairs.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    if (back) pairs.back().first.swap(pairs.back().second);
  }
  if (list) pairs = InListedOrder(argv[next], pairs);
  return RenameAll(folder, pairs, steps);
  return 0;
}

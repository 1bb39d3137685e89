/*
 * Resolves upper-cased PC paths on POSIX, matching each missing component case-insensitively
 * within its folder, and reads file write and creation times.
 */
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc_path.h"

namespace pc {

namespace {
bool Exists(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}
}  // namespace

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string FindPath(const std::string& path) {
    if (path.empty() || Exists(path)) return path;
    // A relative path is built from "." so every step can prefix "/", and the "./" is cut off
    // again at the end.
    std::string out = path[0] == '/' ? "" : ".";
    size_t pos = path[0] == '/' ? 1 : 0;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        std::string part = path.substr(pos, next - pos);
        bool last = next == path.size();
        pos = next + 1;
        if (part.empty()) continue;
        std::string exact = out + "/" + part;
        if (Exists(exact)) {
            out = exact;
            continue;
        }
        std::string pick;
        if (DIR* d = opendir(out.empty() ? "/" : out.c_str())) {
            while (dirent* e = readdir(d))
                if (strcasecmp(e->d_name, part.c_str()) == 0) {
                    pick = e->d_name;
                    break;
                }
            closedir(d);
        }
        // A missing last component keeps its spelling under the folders found, e.g. "DATA/NEW.TXT"
        // gives "data/NEW.TXT"; a missing folder returns the input unchanged.
        if (pick.empty()) return last ? exact.substr(path[0] == '/' ? 0 : 2) : path;
        out += "/" + pick;
    }
    return path[0] == '/' ? out : out.substr(2);
}

bool GetFileTimes(const std::string& path, FileTimes* times) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    times->write = static_cast<uint32_t>(st.st_mtime);
    times->create = static_cast<uint32_t>(st.st_mtime);
#ifdef STATX_BTIME
    struct statx sx;
    // statx reports a birth time only where the file system keeps one; otherwise create stays the
    // write time.
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
        times->create = static_cast<uint32_t>(sx.stx_btime.tv_sec);
#endif
    return true;
}

}  // namespace pc

// Files and folders of the simulated terminal, kept below the flash root.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "flashpath.h"
#include "internal.h"
#include "qzlib.h"

struct _dir {
    DIR* host;
    _dirent entry;
};

namespace simos {
namespace {

const int kMaxFiles = 32;
int open_files[kMaxFiles + 1];  // host descriptors by handle; handle 0 is never given
bool writable[kMaxFiles + 1];   // opened for writing: its close counts as a change

bool HostPath(const char* path, std::string* out) {
    if (!flashpath::Resolve(Root(), path, out)) {
        detail::LogEvent(std::string("path refused: ") + (path ? path : "(null)"));
        return false;
    }
    return true;
}

int Fd(int hdl) { return (hdl >= 1 && hdl <= kMaxFiles) ? open_files[hdl] : -1; }

// Reads run ahead of the application by up to a block per file, so that
// the byte-at-a-time reads of a line reader cost no host call each. The
// host descriptor's position then lies past the application's by the bytes
// still ahead; every other operation on the file first gives them back
// (Behind), and every change of the flash does so for all files, since a
// write may change bytes another handle holds.
const uint32 kAhead = 4096;
struct Ahead {
    char bytes[kAhead];
    uint32 pos = 0, len = 0;
    uint32 Left() const { return len - pos; }
};
Ahead ahead[kMaxFiles + 1];

void Behind(int hdl) {
    Ahead& a = ahead[hdl];
    if (a.Left() > 0) lseek(open_files[hdl], -(off_t)a.Left(), SEEK_CUR);
    a.pos = a.len = 0;
}

void AllBehind() {
    for (int h = 1; h <= kMaxFiles; ++h)
        if (open_files[h] >= 0) Behind(h);
}

// ---- faults ----

FileFaults faults;
unsigned long mutations = 0;
bool cut_after_write = false;  // the write being made is the last before a power cut

enum class Mutation { Write, Close, Remove, Rename, MkDir, RmDir };

// Every mutating file operation passes here before it touches the host, so
// that the count of such operations and the faults that use it live in one
// place. `want` is what a write asks to write (1 for the other operations)
// and `growth` how many of those bytes would lie beyond the file's end.
// Returns how much may be done: for a write the bytes that may reach the
// flash, for another operation 1 to go on and 0 to fail.
uint32 Admit(Mutation op, uint32 want, uint32 growth) {
    AllBehind();
    ++mutations;
    // The power-cut switch: the operation does not happen, except that a
    // write puts down its first bytes before the power fails (FwriteR).
    uint32_t reach = want;
    if (detail::MutationCuts(op == Mutation::Write ? &reach : nullptr)) {
        if (op != Mutation::Write) detail::PowerOff();
        cut_after_write = true;
        return reach;
    }
    if (faults.fail_op != 0 && mutations == faults.fail_op) return 0;
    if (op != Mutation::Write) return want;
    uint32 allowed = want;
    if (faults.write_budget >= 0 && (unsigned long)faults.write_budget < allowed)
        allowed = (uint32)faults.write_budget;
    // Bytes that overwrite the file's own bytes take no new space.
    uint32 inside = want - growth;
    if (faults.flash_free >= 0 && allowed > inside &&
        (unsigned long)(allowed - inside) > (unsigned long)faults.flash_free)
        allowed = inside + (uint32)faults.flash_free;
    if (faults.write_budget >= 0) faults.write_budget -= (long)allowed;
    if (faults.flash_free >= 0 && allowed > inside) faults.flash_free -= (long)(allowed - inside);
    return allowed;
}

// Mode "R" opens an existing file for reading; "W" opens for reading and
// writing, creating the file but keeping what it holds (appending is built on
// it). Only the first character counts, in either case.
int FopenR(char* filename, char* mode) {
    std::string path;
    if (!mode || !HostPath(filename, &path)) return -1;
    int flags;
    switch (mode[0]) {
        case 'R':
        case 'r':
            flags = O_RDONLY;
            break;
        case 'W':
        case 'w':
            flags = O_RDWR | O_CREAT;
            break;
        default:
            return -1;
    }
    if (faults.opens_fail) return -1;
    // Creating a file takes space of its own.
    if (flags & O_CREAT && faults.flash_free == 0 && access(path.c_str(), F_OK) != 0) return -1;
    int hdl = 1;
    while (hdl <= kMaxFiles && open_files[hdl] >= 0) ++hdl;
    if (hdl > kMaxFiles) return -1;
    int fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return -1;
    }
    open_files[hdl] = fd;
    writable[hdl] = flags != O_RDONLY;
    ahead[hdl].pos = ahead[hdl].len = 0;
    return hdl;
}

int8 FcloseR(int hdl) {
    int fd = Fd(hdl);
    if (fd < 0) return -1;
    bool refused = writable[hdl] && !Admit(Mutation::Close, 1, 0);
    close(fd);
    open_files[hdl] = -1;
    return refused ? -1 : 0;
}

uint32 FreadR(void* ptr, uint32 size, int hdl) {
    int fd = Fd(hdl);
    if (fd < 0 || !ptr) return 0;
    Ahead& a = ahead[hdl];
    uint32 done = 0;
    while (done < size) {
        if (a.Left() == 0) {
            // A large read goes straight to the caller.
            if (size - done >= kAhead) {
                ssize_t n = read(fd, (char*)ptr + done, size - done);
                if (n <= 0) break;
                done += (uint32)n;
                continue;
            }
            ssize_t n = read(fd, a.bytes, kAhead);
            if (n <= 0) break;
            a.pos = 0;
            a.len = (uint32)n;
        }
        uint32 take = a.Left() < size - done ? a.Left() : size - done;
        memcpy((char*)ptr + done, a.bytes + a.pos, take);
        a.pos += take;
        done += take;
    }
    return done;
}

int32 FwriteR(void* ptr, uint32 size, int hdl) {
    int fd = Fd(hdl);
    if (fd < 0 || !ptr) return -1;
    Behind(hdl);  // the growth counts from where the application stands
    struct stat st;
    off_t pos = lseek(fd, 0, SEEK_CUR);
    uint32 growth = size;
    if (fstat(fd, &st) == 0 && pos >= 0 && pos < st.st_size)
        growth =
            (uint64_t)pos + size > (uint64_t)st.st_size ? (uint32)(pos + size - st.st_size) : 0;
    size = Admit(Mutation::Write, size, growth);
    uint32 done = 0;
    while (done < size) {
        ssize_t n = write(fd, (const char*)ptr + done, size - done);
        if (n <= 0) break;
        done += (uint32)n;
    }
    if (cut_after_write) {
        cut_after_write = false;  // a handler may carry on after a restart
        detail::PowerOff();
    }
    return (int32)done;
}

uint32 LseekR(int hdl, uint32 offset, uint8 fromwhere) {
    int fd = Fd(hdl);
    if (fd < 0 || fromwhere > 2) return 0xFFFFFFFFu;
    Behind(hdl);
    int whence = fromwhere == 0 ? SEEK_SET : fromwhere == 1 ? SEEK_CUR : SEEK_END;
    // The offset is a signed distance from the current position or the end.
    off_t off = fromwhere == 0 ? (off_t)offset : (off_t)(int32)offset;
    off_t pos = lseek(fd, off, whence);
    return pos < 0 ? 0xFFFFFFFFu : (uint32)pos;
}

uint32 FilelenthR(int hdl) {
    struct stat st;
    int fd = Fd(hdl);
    if (fd < 0 || fstat(fd, &st) != 0) return 0;
    return (uint32)st.st_size;
}

uint8 FeofR(int hdl) {
    int fd = Fd(hdl);
    if (fd < 0) return 1;
    if (ahead[hdl].Left() > 0) return 0;
    struct stat st;
    off_t pos = lseek(fd, 0, SEEK_CUR);
    return (fstat(fd, &st) != 0 || pos >= st.st_size) ? 1 : 0;
}

int32 TellR(int8 hdl) {
    int fd = Fd(hdl);
    if (fd < 0) return -1;
    Behind(hdl);
    return (int32)lseek(fd, 0, SEEK_CUR);
}

int RemoveR(char* filename) {
    std::string path;
    if (!HostPath(filename, &path)) return -1;
    if (!Admit(Mutation::Remove, 1, 0)) return -1;
    return unlink(path.c_str()) == 0 ? 0 : -1;
}

// 0 when the path exists (a file or a folder), else -1.
int8 AccessR(const char* filepath, int /*mode*/) {
    std::string path;
    if (!HostPath(filepath, &path)) return -1;
    return access(path.c_str(), F_OK) == 0 ? 0 : -1;
}

int8 MkDirR(const char* p) {
    std::string path;
    if (!HostPath(p, &path)) return -1;
    if (!Admit(Mutation::MkDir, 1, 0)) return -1;
    return mkdir(path.c_str(), 0777) == 0 ? 0 : -1;
}

int8 RmDirR(const char* p) {
    std::string path;
    if (!HostPath(p, &path) || path == Root()) return -1;
    if (!Admit(Mutation::RmDir, 1, 0)) return -1;
    return rmdir(path.c_str()) == 0 ? 0 : -1;
}

int32 GetFreeSpaceR() {
    if (faults.flash_free >= 0)
        return faults.flash_free > 0x7FFFFFFF ? 0x7FFFFFFF : (int32)faults.flash_free;
    struct statvfs vfs;
    if (statvfs(Root().c_str(), &vfs) != 0) return -1;
    unsigned long long bytes = (unsigned long long)vfs.f_bavail * vfs.f_frsize;
    return bytes > 0x7FFFFFFF ? 0x7FFFFFFF : (int32)bytes;
}

_dir* OpenDirR(const char* dirname) {
    std::string path;
    if (!HostPath(dirname, &path)) return nullptr;
    DIR* host = opendir(path.c_str());
    if (!host) return nullptr;
    _dir* d = new _dir;
    d->host = host;
    memset(&d->entry, 0, sizeof d->entry);
    return d;
}

_dirent* ReadDirR(_dir* d) {
    if (!d) return nullptr;
    for (;;) {
        struct dirent* e = readdir(d->host);
        if (!e) return nullptr;
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        d->entry.d_ino = (int)e->d_ino;
        d->entry.d_off = 0;
        snprintf(d->entry.d_name, sizeof d->entry.d_name, "%s", e->d_name);
        d->entry.d_reclen = (unsigned short)strlen(d->entry.d_name);
        return &d->entry;
    }
}

int CloseDirR(_dir* d) {
    if (!d) return -1;
    closedir(d->host);
    delete d;
    return 0;
}

int RenameR(const char* from, const char* to) {
    std::string a, b;
    if (!HostPath(from, &a) || !HostPath(to, &b)) return -1;
    if (!Admit(Mutation::Rename, 1, 0)) return -1;
    return rename(a.c_str(), b.c_str()) == 0 ? 0 : -1;
}

int32 GetFileAttR(const char* p, _stat* out) {
    std::string path;
    struct stat st;
    if (!out || !HostPath(p, &path) || stat(path.c_str(), &st) != 0) return -1;
    memset(out, 0, sizeof *out);
    out->yst_ino = (int)st.st_ino;
    out->yst_mode = st.st_mode;
    out->yst_nlink = (int)st.st_nlink;
    out->yst_size = (int32)st.st_size;
    out->yst_blksize = 512;
    out->yst_blocks = (unsigned)((st.st_size + 511) / 512);
    out->yst_atime = (unsigned)st.st_atime;
    out->yst_mtime = (unsigned)st.st_mtime;
    out->yst_ctime = (unsigned)st.st_ctime;
    return 0;
}

}  // namespace

namespace detail {

void ResetFiles() {
    for (int h = 1; h <= kMaxFiles; ++h) {
        if (open_files[h] > 0) close(open_files[h]);
        open_files[h] = -1;
        writable[h] = false;
        ahead[h].pos = ahead[h].len = 0;
    }
    open_files[0] = -1;
    cut_after_write = false;
    ClearFileFaults();
}

void RegisterFiles() {
    Register(qzsvc::_Fopen, (void*)&FopenR);  // reached through _Fopen's own body
    Impl<qzsvc::_Fclose>(&FcloseR);
    Impl<qzsvc::_Fread>(&FreadR);
    Impl<qzsvc::_Fwrite>(&FwriteR);
    Impl<qzsvc::_Lseek>(&LseekR);
    Impl<qzsvc::_Filelenth>(&FilelenthR);
    Impl<qzsvc::_Feof>(&FeofR);
    Impl<qzsvc::_Remove>(&RemoveR);
    Impl<qzsvc::_Access>(&AccessR);
    Impl<qzsvc::_MkDir>(&MkDirR);
    Impl<qzsvc::_RmDir>(&RmDirR);
    Impl<qzsvc::_GetFreeSpace>(&GetFreeSpaceR);
    Impl<qzsvc::_OpenDir>(&OpenDirR);
    Impl<qzsvc::_ReadDir>(&ReadDirR);
    Impl<qzsvc::_CloseDir>(&CloseDirR);
    Impl<qzsvc::_Rename>(&RenameR);
    Impl<qzsvc::_GetFileAtt>(&GetFileAttR);
    Impl<qzsvc::_Tell>(&TellR);
}

}  // namespace detail

bool MoveToCopy(const std::string& to, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path from = fs::canonical(Root(), ec);
    if (!ec && fs::exists(to, ec)) ec = std::make_error_code(std::errc::file_exists);
    if (!ec) fs::copy(from, to, fs::copy_options::recursive, ec);
    fs::path copy = ec ? fs::path() : fs::canonical(to, ec);
    if (ec) {
        *error = "cannot copy the flash root to " + to + ": " + ec.message();
        return false;
    }
    AllBehind();
    // Each open file by the host path of its descriptor, which follows
    // renames; one removed while open has no place in the copy.
    for (int h = 1; h <= kMaxFiles; ++h) {
        int fd = open_files[h];
        if (fd < 0) continue;
        fs::path path = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
        fs::path rel = ec ? fs::path() : path.lexically_relative(from);
        if (rel.empty() || *rel.begin() == "..") {
            *error = "open file " + path.string() + " is not in the flash root";
            return false;
        }
        int moved = open((copy / rel).c_str(), (writable[h] ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        off_t pos = lseek(fd, 0, SEEK_CUR);
        if (moved < 0 || pos < 0 || lseek(moved, pos, SEEK_SET) != pos || dup2(moved, fd) < 0) {
            *error = "cannot reopen " + (copy / rel).string() + ": " + strerror(errno);
            if (moved >= 0) close(moved);
            return false;
        }
        close(moved);
    }
    detail::SetRoot(copy.string());
    return true;
}

void SetFileFaults(const FileFaults& f) {
    faults = f;
    mutations = 0;
}

void ClearFileFaults() { SetFileFaults(FileFaults()); }

unsigned long MutatingFileOps() { return mutations; }
}  // namespace simos

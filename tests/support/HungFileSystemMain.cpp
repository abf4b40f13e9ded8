// A file system that holds a settings folder whose config.json can be looked
// at but never opened: open() waits forever, as on a network or FUSE mount
// whose server stopped answering. For the tests of what must not wait for it.
//   vellora-test-hung-fs MOUNTPOINT -f
// It serves until it is killed; the kernel then fails every waiting call.
#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int attributes(const char *path, struct stat *status, fuse_file_info *) {
    std::memset(status, 0, sizeof *status);
    status->st_uid = ::getuid();
    status->st_gid = ::getgid();
    if (std::strcmp(path, "/") == 0 || std::strcmp(path, "/Vellora") == 0) {
        status->st_mode = S_IFDIR | 0700;
        status->st_nlink = 2;
        return 0;
    }
    if (std::strcmp(path, "/Vellora/config.json") == 0) {
        status->st_mode = S_IFREG | 0600;
        status->st_nlink = 1;
        status->st_size = 2;
        return 0;
    }
    return -ENOENT;
}

int list(const char *path, void *buffer, fuse_fill_dir_t fill, off_t, fuse_file_info *, fuse_readdir_flags) {
    fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    if (std::strcmp(path, "/") == 0)
        fill(buffer, "Vellora", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    else if (std::strcmp(path, "/Vellora") == 0)
        fill(buffer, "config.json", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int openNever(const char *, fuse_file_info *) {
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char *argv[]) {
    // A test that dies does not leave its callers waiting on this server.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    fuse_operations operations{};
    operations.getattr = attributes;
    operations.readdir = list;
    operations.open = openNever;
    operations.create = [](const char *, mode_t, fuse_file_info *) -> int {
        for (;;)
            ::pause();
    };
    return fuse_main(argc, argv, &operations, nullptr);
}

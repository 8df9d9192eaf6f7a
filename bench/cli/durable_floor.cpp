// What rewriting a file durably costs at the least, as a process of its own:
// the file read into a fresh buffer, a new file written with those bytes and
// synced, renamed over the old one, the folder synced. No Qt, no parsing.
//
//   durable_floor FILE
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int fail(const char *what, const std::string &path)
{
    std::fprintf(stderr, "durable_floor: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: durable_floor FILE\n");
        return 2;
    }
    const std::string path = argv[1];
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (in < 0 || ::fstat(in, &st) != 0)
        return fail("cannot open", path);
    const size_t size = size_t(st.st_size);
    char *buffer = static_cast<char *>(std::malloc(size ? size : 1));
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(in, buffer + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail("cannot read", path);
        got += size_t(n);
    }
    ::close(in);

    const std::string temp = path + ".floor-new";
    const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0)
        return fail("cannot create", temp);
    for (size_t put = 0; put < got;) {
        const ssize_t n = ::write(out, buffer + put, got - put);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail("cannot write", temp);
        put += size_t(n);
    }
    if (::fsync(out) != 0 || ::close(out) != 0)
        return fail("cannot sync", temp);
    if (::rename(temp.c_str(), path.c_str()) != 0)
        return fail("cannot rename", temp);
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0)
        return fail("cannot sync", folder);
    ::close(dir);
    std::free(buffer);
    return 0;
}

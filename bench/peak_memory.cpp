// Runs a command and samples its memory every 200 us until it exits: the
// largest anonymous (private) and file-backed resident sizes seen, in KiB.
// Mapped file pages count as RssFile, the process's own memory as RssAnon.
//
//   peak_memory COMMAND [ARGS...]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long field(const char* text, const char* name) {
    const char* at = std::strstr(text, name);
    return at == nullptr ? 0 : std::strtol(at + std::strlen(name), nullptr, 10);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: peak_memory COMMAND [ARGS...]\n");
        return 2;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    long anon = 0, file = 0;
    for (;;) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        char buf[4096];
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd >= 0) {
            const ssize_t n = read(fd, buf, sizeof buf - 1);
            close(fd);
            if (n > 0) {
                buf[n] = '\0';
                const long a = field(buf, "RssAnon:"), f = field(buf, "RssFile:");
                if (a > anon) anon = a;
                if (f > file) file = f;
            }
        }
        usleep(200);
    }
    std::printf("%ld %ld\n", anon, file);
    return 0;
}

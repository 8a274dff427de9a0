#include "FileDescriptor.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// How long a write waits for a pipe's reader to make room before the save
// fails: the editor waits with it.
constexpr int kStalledPipeMs = 2000;

// Holds SIGPIPE back on this thread while it lives and takes away one raised
// meanwhile, so a write to a pipe with no reader fails with EPIPE.
class CHeldSigpipe
{
public:
    CHeldSigpipe()
    {
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);
        sigset_t pending;
        sigpending(&pending);
        alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    }
    ~CHeldSigpipe()
    {
        if (!alreadyPending)
        {
            const timespec noWait = {};
            sigtimedwait(&pipeSignal, nullptr, &noWait);
        }
        pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    }
    CHeldSigpipe(const CHeldSigpipe&) = delete;
    CHeldSigpipe& operator=(const CHeldSigpipe&) = delete;

private:
    sigset_t pipeSignal;
    sigset_t previousMask;
    bool alreadyPending = false;
};

bool WaitUntilWritable(int fd)
{
    pollfd writable = {fd, POLLOUT, 0};
    return ::poll(&writable, 1, kStalledPipeMs) > 0;
}
} // namespace

CFileDescriptor::CFileDescriptor(const char* path, int flags, mode_t mode)
    : fd(::open(path, flags, mode))
{
}

CFileDescriptor::~CFileDescriptor()
{
    Close();
}

bool CFileDescriptor::WriteAll(const void* data, size_t size)
{
    const CHeldSigpipe held;
    const char* next = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t written = ::write(fd, next, size);
        if (written > 0)
        {
            next += written;
            size -= static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EAGAIN && WaitUntilWritable(fd))
            continue;
        return false;
    }
    return true;
}

bool CFileDescriptor::SetPermissions(mode_t permissions)
{
    return ::fchmod(fd, permissions) == 0;
}

bool CFileDescriptor::Sync()
{
    return ::fsync(fd) == 0;
}

bool CFileDescriptor::Close()
{
    if (fd < 0)
        return false;
    const int result = ::close(fd);
    fd = -1;
    return result == 0;
}

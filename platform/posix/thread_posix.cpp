// POSIX side of the threads. Nothing wakes a main thread here: the tests pump
// RunMainThreadCalls. A drive watch reports the changes directly in the
// mapped folder of the drive (as Wine does), through inotify, in the record
// format of the Windows notifications.
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/drive_map.h"
#include "platform/platform.h"
#include "platform/thread.h"

namespace zq::platform {

namespace detail {
void InitMainThreadSystem() {}
void WakeMainThread() {}
}  // namespace detail

void LowerCurrentThreadPriority() {
    // On Linux a thread's nice value is its own.
    int tid = static_cast<int>(syscall(SYS_gettid));
    errno = 0;
    int now = getpriority(PRIO_PROCESS, tid);
    if (errno == 0) setpriority(PRIO_PROCESS, tid, now + 1);
}

void BeginBackgroundMode() {
    // The idle I/O class: the thread's disk reads wait while others read.
    constexpr int kWhoProcess = 1, kClassIdle = 3, kClassShift = 13;
    int tid = static_cast<int>(syscall(SYS_gettid));
    syscall(SYS_ioprio_set, kWhoProcess, tid, kClassIdle << kClassShift);
}

struct DriveWatch::State {
    int notify = -1;
    int stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ~State() {
        if (notify >= 0) close(notify);
        if (stop >= 0) close(stop);
    }
};

DriveWatch::DriveWatch() : state_(std::make_unique<State>()) {}
DriveWatch::~DriveWatch() = default;

bool DriveWatch::Open(char letter, std::string& error) {
    std::string dir = NativePath(std::string{letter, ':', '\\'});
    int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0 || dir.empty() ||
        inotify_add_watch(fd, dir.c_str(),
                          IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_ACCESS | IN_MOVED_FROM | IN_MOVED_TO) < 0) {
        error = std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    state_->notify = fd;
    return true;
}

DriveWatch::Result DriveWatch::Wait(void* buffer, uint32_t size, uint32_t& bytes) {
    bytes = 0;
    if (state_->notify < 0 || state_->stop < 0) return Result::Failed;
    if (Listening) {
        auto told = std::move(Listening);
        Listening = nullptr;
        told();  // inotify records from the moment the watch was added
    }
    alignas(inotify_event) char raw[16384];
    ssize_t got = 0;
    // Events of the watched folder itself name nothing: wait on past them,
    // so that an empty answer means a lost batch only, as on Windows.
    for (;;) {
        pollfd fds[] = {{state_->notify, POLLIN, 0}, {state_->stop, POLLIN, 0}};
        int n = poll(fds, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Result::Failed;
        if (fds[1].revents) return Result::Stopped;
        got = read(state_->notify, raw, sizeof raw);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (got <= 0) return Result::Failed;
        bool named = false, lost = false;
        for (ssize_t at = 0; at < got;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(raw + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            named |= ev->len != 0;
            lost |= (ev->mask & IN_Q_OVERFLOW) != 0;
        }
        if (lost) {
            std::memset(buffer, 0, size);
            return Result::Changes;
        }
        if (named) break;
    }

    // Turn the events into the chain of records Windows writes.
    struct Record {
        uint32_t action;
        uint32_t cookie;
        std::u16string name;
    };
    std::vector<Record> records;
    for (ssize_t at = 0; at < got;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(raw + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
        if (ev->len == 0) continue;
        uint32_t action = 0;
        if (ev->mask & IN_CREATE) action = 1;
        else if (ev->mask & IN_DELETE) action = 2;
        else if (ev->mask & (IN_MODIFY | IN_ATTRIB | IN_ACCESS)) action = 3;
        else if (ev->mask & IN_MOVED_FROM) action = 4;
        else if (ev->mask & IN_MOVED_TO)
            action = !records.empty() && records.back().action == 4 && records.back().cookie == ev->cookie ? 5 : 1;
        if (action != 0) records.push_back({action, ev->cookie, ToUtf16(ev->name)});
    }
    // A rename's old name without its new one moved out of the folder.
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].action == 4 && (i + 1 == records.size() || records[i + 1].action != 5)) records[i].action = 2;
    }

    char* out = static_cast<char*>(buffer);
    uint32_t used = 0, last = UINT32_MAX;
    for (const Record& r : records) {
        uint32_t nameBytes = static_cast<uint32_t>(r.name.size() * 2);
        uint32_t length = (12 + nameBytes + 3) & ~3u;
        if (used + length > size) {
            std::memset(buffer, 0, size);  // as Windows: overflow, nothing reported
            return Result::Changes;
        }
        if (last != UINT32_MAX) {
            uint32_t next = used - last;
            std::memcpy(out + last, &next, 4);
        }
        uint32_t zero = 0;
        std::memcpy(out + used, &zero, 4);
        std::memcpy(out + used + 4, &r.action, 4);
        std::memcpy(out + used + 8, &nameBytes, 4);
        std::memcpy(out + used + 12, r.name.data(), nameBytes);
        last = used;
        used += length;
    }
    bytes = used;
    return Result::Changes;
}

void DriveWatch::Stop() {
    if (state_->stop >= 0) {
        uint64_t one = 1;
        ssize_t ignored = write(state_->stop, &one, sizeof one);
        (void)ignored;
    }
}

}  // namespace zq::platform

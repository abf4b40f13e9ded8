/*
 * Writes a timestamped line per step to standard error when VELLORA_CAPTURE_TIMING is set, reading
 * that variable once per process.
 */
#include "TimingMarks.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <unistd.h>

namespace TimingMarks {

bool enabled()
{
    static const bool on = qEnvironmentVariableIsSet("VELLORA_CAPTURE_TIMING");
    return on;
}

void mark(const char *step)
{
    if (!enabled())
        return;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char line[256];
    // Milliseconds are seconds times 1000 plus tv_nsec/1000000, and the decimals are the
    // microseconds within them: tv_nsec 123456789 adds 123 and prints .456.
    const int length = std::snprintf(line, sizeof line, "%s%s %lld.%03ld\n", Prefix, step,
                                     static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000,
                                     (now.tv_nsec / 1000) % 1000);
    if (length <= 0)
        return;
    // A mark that cannot be written is lost; nothing depends on it.
    [[maybe_unused]] const ssize_t written =
        ::write(STDERR_FILENO, line, size_t(std::min(length, int(sizeof line) - 1)));
}

} // namespace TimingMarks

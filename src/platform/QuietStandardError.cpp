/*
 * Sends standard error to /dev/null while the object lives, keeping a duplicate of the old
 * descriptor that the destructor puts back.
 */
#include "QuietStandardError.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

QuietStandardError::QuietStandardError() {
    // Flushing first sends already-buffered output to the old target.
    std::fflush(stderr);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere < 0)
        return;
    m_saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (m_saved >= 0)
        ::dup2(nowhere, STDERR_FILENO);
    ::close(nowhere);
}

QuietStandardError::~QuietStandardError() {
    if (m_saved < 0)
        return;
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
}

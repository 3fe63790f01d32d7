#pragma once
// A full disk for one scope: while a FileSizeLimit lives, no write of this
// process reaches past `bytes` into any file (RLIMIT_FSIZE), so writes that
// need more room fail as they would on a full disk. The kernel's SIGXFSZ
// would end the process: it is ignored, and the write fails with EFBIG.
#include <csignal>
#include <sys/resource.h>
#include <gtest/gtest.h>

namespace testsupport {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &m_previous), 0);
        rlimit limited = m_previous;
        limited.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = SIG_DFL;
};

} // namespace testsupport

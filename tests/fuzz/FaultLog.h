// What the library logs while one input runs. Its barriers log a fault that they catch and let the work go on, so a
// target reads the log to make such a fault a finding. The fuzz targets run on Linux alone.
#pragma once

#include "fuzz/Fuzz.h"

#include <string>
#include <sys/mman.h>
#include <unistd.h>

class FaultLog {
public:
    /// Standard output goes into memory from the first of these on, and each starts with an empty log.
    FaultLog()
    {
        static const int sink = Capture();
        m_fd = sink;
        Empty();
    }

    FaultLog(const FaultLog&) = delete;
    FaultLog& operator=(const FaultLog&) = delete;

    /// Makes the input a finding when a caught fault was logged since this object was made. The log then goes to
    /// standard error beside the fuzzer's report.
    void Check() const
    {
        const std::string text = Text();
        if (text.find("exception") == std::string::npos)
            return;
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
        Require(false);
    }

private:
    static int Capture()
    {
        const int fd = memfd_create("log", 0);
        Require(fd >= 0 && dup2(fd, STDOUT_FILENO) == STDOUT_FILENO);
        return fd;
    }

    void Empty() const
    {
        std::fflush(stdout);
        Require(ftruncate(m_fd, 0) == 0 && lseek(m_fd, 0, SEEK_SET) == 0);
    }

    std::string Text() const
    {
        std::fflush(stdout);
        std::string text;
        char buffer[4096];
        for (ssize_t read = 0; (read = pread(m_fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0;)
            text.append(buffer, static_cast<std::size_t>(read));
        return text;
    }

    int m_fd = -1;
};

// What the front-ends take from the desktop system for the machine's host.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "desktop/Desktop.h"
#include "pc/DosFile.h"
#include "pc/Failure.h"
#include "pc/Machine.h"

namespace {

// A limit on the size of files (ulimit -f) must fail a save as a full disk does, so that the
// recovery menu can offer another name; the system's default answer to a write past the
// limit is to kill the program with SIGXFSZ, taking the unsaved map with it. The child
// starts with the signal's default disposition and prepares itself as the front-ends do.
TEST(Desktop, PreparedProcessFailsAWritePastTheFileSizeLimitAsDiskFull) {
    char pattern[] = "/tmp/desktop_test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        Desktop::prepareProcess();
        Machine* pc = new Machine;
        resetMachine(*pc, Host{});
        rlimit small {};
        ::getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &small);
        int code = 0;
        try {
            TextFile save = DosFile::createForWriting(*pc, dir + "/map.c");
            const std::string line(1000, 'x');
            for (int i = 0; i < 10; ++i) DosFile::writeLine(*pc, save, line);
            DosFile::finish(*pc, save);
        } catch (const RuntimeFailure& failure) {
            code = failure.code;
        }
        ::_exit(code == 61 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::system(("rm -rf '" + dir + "'").c_str());
    EXPECT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save did not fail with 61 (Disk full)";
}

}  // namespace

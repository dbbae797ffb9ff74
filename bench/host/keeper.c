// keeper: runs a program and reaps it and every process it leaves behind.
// usage: keeper PID_FILE PROGRAM [ARGS...]
//
// The launcher's web view runs in helper processes that outlive it by a moment; without a
// subreaper they would be handed to PID 1, which here reaps nothing. The keeper becomes their
// subreaper, writes the program's PID to PID_FILE (written to a temporary name and renamed, so
// a reader never sees half a number), waits for the program, then for every orphan, and exits
// with the program's status.
#define _GNU_SOURCE
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "timing.h"

static volatile sig_atomic_t g_program = 0;

// A signal to the keeper goes on to the program: stopping the keeper stops the tree.
static void pass_on(int signal_number) {
    if (g_program > 0) kill((pid_t)g_program, signal_number);
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: keeper PID_FILE PROGRAM [ARGS...]\n");
        return 2;
    }
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        perror("keeper: PR_SET_CHILD_SUBREAPER");
        return 2;
    }
    const pid_t program = fork();
    if (program < 0) {
        perror("keeper: fork");
        return 2;
    }
    if (program == 0) {
        setpgid(0, 0);
        execvp(argv[2], argv + 2);
        perror("keeper: exec");
        _exit(127);
    }
    setpgid(program, program);
    g_program = program;
    on_stop_signals(pass_on);

    char temporary[4096];
    snprintf(temporary, sizeof temporary, "%s.tmp", argv[1]);
    FILE* file = fopen(temporary, "w");
    if (file) {
        fprintf(file, "%d\n", (int)program);
        fclose(file);
        rename(temporary, argv[1]);
    }

    int program_status = 0;
    int program_done = 0;
    // After the program ends, its helpers get a grace period, then its process group is killed.
    double grace_end = 0;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(-1, &status, program_done ? WNOHANG : 0);
        if (done == program) {
            program_status = status;
            program_done = 1;
            grace_end = now_ms() + 5000;
            continue;
        }
        if (done > 0) continue;
        if (done < 0 && errno == EINTR) continue;
        if (done < 0 && errno == ECHILD) break;
        // done == 0: helpers still running.
        if (now_ms() >= grace_end) {
            kill(-program, SIGKILL);
            kill(program, SIGKILL);
            // Anything left is waited for without WNOHANG, once the kill has landed.
            while (waitpid(-1, NULL, 0) > 0 || errno == EINTR) {
            }
            break;
        }
        sleep_ms(10);
    }
    if (WIFEXITED(program_status)) return WEXITSTATUS(program_status);
    return 128 + WTERMSIG(program_status);
}
